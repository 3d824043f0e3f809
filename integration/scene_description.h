// Everything a producer or reader of scene descriptions includes: the interfaces, the eleven classes and
// the family's registry.
#pragma once

#include "integration/environment_classes.h"
#include "integration/geometry_classes.h"
#include "integration/interfaces.h"
#include "integration/object_factory.h"
#include "integration/scene_classes.h"
