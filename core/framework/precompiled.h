// Headers that most of the core's sources read, compiled once per lane build: the standard library's and
// the framework's, which every layer of the core may include.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/node.h"
#include "core/framework/node_class.h"
#include "core/framework/vector_types.h"
#include "core/framework/wavelengths.h"
