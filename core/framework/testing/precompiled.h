// Headers that nearly every test of the core reads (the core's own and the test framework's), compiled once
// per test program and lane build.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/framework/precompiled.h"
#include "core/values/evaluation.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"
#include "core/values/value_node.h"
#include "object_model/basic_serializer.h"
#include "object_model/streams.h"
#include "object_model/test_bytes.h"
