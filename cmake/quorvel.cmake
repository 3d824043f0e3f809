# Helpers shared by every folder: tests, benchmarks and fuzz targets.

# quorvel_add_test(name SOURCES ... LIBRARIES ...): one GoogleTest program, its cases registered with CTest.
function(quorvel_add_test name)
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY} DISCOVERY_TIMEOUT 60
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()

# quorvel_add_benchmark(name SOURCES ... LIBRARIES ...)
function(quorvel_add_benchmark name)
  if(NOT QUORVEL_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark)
endfunction()

# quorvel_add_fuzzer(name SOURCES ... LIBRARIES ...): a libFuzzer target, built with QUORVEL_FUZZ only.
function(quorvel_add_fuzzer name)
  if(NOT QUORVEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# GUI tests run each on an X server of its own (run_under_xvfb.sh picks a free display atomically), so any
# number of them run side by side under ctest -j.
find_program(QUORVEL_XVFB Xvfb)
find_program(QUORVEL_OPENBOX openbox)
set(QUORVEL_RUN_UNDER_XVFB ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh)

# quorvel_add_gui_test(name COMMAND program [args...] [WINDOW_MANAGER] [TIMEOUT seconds]
#                      [WORKING_DIRECTORY dir] [ENVIRONMENT var=value...] [PROPERTIES prop value...])
# One CTest test running the command under Xvfb (1280x1024x24), with openbox when WINDOW_MANAGER is given
# (what needs a window manager: activation, iconising, raising, close requests). The command ends a little
# before the test's time limit (180 s unless given) so that the server goes with it. The toolkit's own
# allocations outlive the program, so leak checks are off; the tests carry the label "gui".
function(quorvel_add_gui_test name)
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "TIMEOUT;WORKING_DIRECTORY" "COMMAND;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT ARG_COMMAND)
    message(FATAL_ERROR "quorvel_add_gui_test(${name}): no COMMAND")
  endif()
  if(NOT QUORVEL_XVFB OR (ARG_WINDOW_MANAGER AND NOT QUORVEL_OPENBOX))
    message(WARNING "${name} is left out: Xvfb or openbox is missing (scripts/install-deps.sh installs them)")
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()
  math(EXPR command_limit "${ARG_TIMEOUT} - 15")
  set(wrapper ${QUORVEL_RUN_UNDER_XVFB} --timeout ${command_limit})
  if(ARG_WINDOW_MANAGER)
    list(APPEND wrapper --window-manager)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(environment ASAN_OPTIONS=detect_leaks=0 ${ARG_ENVIRONMENT})
  add_test(NAME ${name} COMMAND ${wrapper} -- ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS gui ENVIRONMENT "${environment}"
                       ${ARG_PROPERTIES})
endfunction()
