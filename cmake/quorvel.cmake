# Helpers shared by every folder: tests, benchmarks and fuzz targets.

# Processors for the tests. Through the list of processors written here (ctest_resources.json), which
# scripts/test.sh hands to ctest as its resource file, every test runs on processors of its own: one,
# unless it declares more (a test that renders or starts the program, or whose threads must really run at
# once). The test is held to just those (ctest_cpus.cpp, run_under_xvfb.sh) and its thread pools are sized
# to them, so the tests running side by side never ask for more processors than the machine has.
if(QUORVEL_TESTS)
  # the processors this process may run on ("0-3,8-11"), else all of them
  set(allowed)
  if(EXISTS /proc/self/status)
    file(STRINGS /proc/self/status allowed REGEX "^Cpus_allowed_list:")
    string(REGEX REPLACE "^Cpus_allowed_list:[ \t]*" "" allowed "${allowed}")
  endif()
  if(NOT allowed MATCHES "^[0-9,-]+$")
    cmake_host_system_information(RESULT count QUERY NUMBER_OF_LOGICAL_CORES)
    math(EXPR last "${count} - 1")
    set(allowed "0-${last}")
  endif()
  set(cpus)
  set(quorvel_processor_count 0)
  string(REPLACE "," ";" ranges "${allowed}")
  foreach(range IN LISTS ranges)
    string(REPLACE "-" ";" ends "${range}")
    list(GET ends 0 first)
    list(GET ends -1 last)
    foreach(cpu RANGE ${first} ${last})
      list(APPEND cpus "{\"id\": \"${cpu}\", \"slots\": 1}")
      math(EXPR quorvel_processor_count "${quorvel_processor_count} + 1")
    endforeach()
  endforeach()
  list(JOIN cpus ", " cpus)
  file(WRITE ${PROJECT_BINARY_DIR}/ctest_resources.json
       "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"cpus\": [${cpus}]}]}\n")
  add_library(quorvel_ctest_cpus OBJECT ${CMAKE_CURRENT_LIST_DIR}/ctest_cpus.cpp)
  # a ThreadSanitizer report fails the case during which it was made (tsan_reports.cpp)
  add_library(quorvel_tsan_reports OBJECT ${CMAKE_CURRENT_LIST_DIR}/tsan_reports.cpp)
  target_link_libraries(quorvel_tsan_reports PRIVATE GTest::gtest)
endif()

# What every program of a ThreadSanitizer tree links, the test programs and the program itself, so that a
# program run by hand reports what the tests do: the task scheduler runs every task on the thread that waits
# for it (tsan_serial_tasks.cpp), and the reports' frames are symbolized in libraries opened late, the core
# among them (tsan_symbolizer.cpp, which runs inside the sanitizer and is not instrumented itself).
if(QUORVEL_SANITIZE STREQUAL "thread")
  find_package(TBB REQUIRED)
  add_library(quorvel_tsan_serial_tasks OBJECT ${CMAKE_CURRENT_LIST_DIR}/tsan_serial_tasks.cpp
              ${CMAKE_CURRENT_LIST_DIR}/tsan_symbolizer.cpp)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tsan_symbolizer.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=thread)
  target_link_libraries(quorvel_tsan_serial_tasks PUBLIC TBB::tbb)
endif()

# The properties of a test that runs on `count` processors of its own (at most the machine's).
function(quorvel_processor_properties out count)
  if(count GREATER quorvel_processor_count)
    set(count ${quorvel_processor_count})
  endif()
  set(${out} PROCESSORS ${count} RESOURCE_GROUPS "${count},cpus:1" PARENT_SCOPE)
endfunction()

# quorvel_test_properties(program MATCHING pattern... [PROCESSORS count] [COST cost] [LABELS label...]): the
# discovered cases of a test program whose names match one of the patterns (regular expressions over
# "Suite.Case") each run on `count` processors of their own; a cost makes ctest start them before cheaper tests,
# so that the slowest do not begin last. At most one call gives a case its processors, and one its labels (the
# label "threads" marks the cases that start threads, which scripts/tsan.sh runs under ThreadSanitizer).
function(quorvel_test_properties program)
  if(NOT QUORVEL_TESTS OR NOT TARGET ${program})
    return()
  endif()
  cmake_parse_arguments(ARG "" "PROCESSORS;COST" "MATCHING;LABELS" ${ARGN})
  list(JOIN ARG_MATCHING "|" pattern)
  # the program's cases carry its prefix (quorvel_add_test's TEST_PREFIX), taken literally
  get_target_property(prefix ${program} QUORVEL_TEST_PREFIX)
  if(NOT prefix)
    set(prefix "")
  endif()
  string(REGEX REPLACE "([][.*+?^$()|\\{}])" "\\\\\\1" prefix "${prefix}")
  set(properties)
  if(ARG_PROCESSORS)
    quorvel_processor_properties(processors ${ARG_PROCESSORS})
    list(GET processors 1 count)
    # ctest adds the groups set here to the one processor every case has already
    math(EXPR more "${count} - 1")
    set(properties "PROCESSORS ${count}")
    if(more GREATER 0)
      string(APPEND properties " RESOURCE_GROUPS \"${more},cpus:1\"")
    endif()
  endif()
  if(ARG_COST)
    string(APPEND properties " COST ${ARG_COST}")
  endif()
  if(ARG_LABELS)
    list(JOIN ARG_LABELS ";" labels)
    string(APPEND properties " LABELS \"${labels}\"")
  endif()
  string(MD5 key "${pattern}${properties}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${program}_properties_${key}.cmake)
  file(WRITE ${file} "foreach(test IN LISTS ${program}_TESTS)\n"
                     "  if(test MATCHES [==[^${prefix}(${pattern})$]==])\n"
                     "    set_tests_properties(\"\${test}\" PROPERTIES ${properties})\n"
                     "  endif()\n"
                     "endforeach()\n")
  # read after the program's own list of cases, which sets ${program}_TESTS
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# quorvel_add_test(name SOURCES ... LIBRARIES ...): one GoogleTest program, its cases registered with CTest.
function(quorvel_add_test name)
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;TEST_PREFIX" "SOURCES;LIBRARIES;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main quorvel_ctest_cpus)
  if(QUORVEL_SANITIZE STREQUAL "thread")
    target_link_libraries(${name} PRIVATE quorvel_tsan_reports quorvel_tsan_serial_tasks)
  endif()
  # the tests' own sources need no more than -O1 in an optimised tree: what they test is compiled as shipped
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # Every case runs on one processor of its own unless quorvel_test_properties gives it more. Programs that
  # hold the same cases (the core's tests for each lane) name them apart with TEST_PREFIX: ctest sets a
  # property on every test of a name, and adds resource groups to those a test already has.
  set_target_properties(${name} PROPERTIES QUORVEL_TEST_PREFIX "${ARG_TEST_PREFIX}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY} DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${ARG_TEST_PREFIX}" PROPERTIES RESOURCE_GROUPS "1,cpus:1" ${ARG_PROPERTIES})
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
  # the fuzz tree builds these and what they need, nothing else
  if(NOT TARGET quorvel_fuzzers)
    add_custom_target(quorvel_fuzzers)
  endif()
  add_dependencies(quorvel_fuzzers ${name})
endfunction()

# GUI tests run each on an X server of its own (run_under_xvfb.sh picks a free display atomically), so any
# number of them run side by side under ctest -j.
find_program(QUORVEL_XVFB Xvfb)
find_program(QUORVEL_OPENBOX openbox)
set(QUORVEL_RUN_UNDER_XVFB ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh)
set(QUORVEL_GUI_TEST_CASES ${CMAKE_CURRENT_LIST_DIR}/gui_test_cases.cmake)

# quorvel_add_gui_test(name COMMAND program [args...] [WINDOW_MANAGER] [TIMEOUT seconds] [PROCESSORS count]
#                      [COST cost] [SCREEN WxHxD] [WORKING_DIRECTORY dir] [ENVIRONMENT var=value...]
#                      [LABELS label...] [PROPERTIES prop value...])
# The command runs under Xvfb (1280x1024x24 unless SCREEN says otherwise), with openbox when WINDOW_MANAGER is given (what needs a window
# manager: activation, iconising, raising, close requests). A GoogleTest program as the command
# ($<TARGET_FILE:program> [--gtest_filter=...] [args...]) gives a CTest test for each of its cases that the
# filter picks, "name.Suite.Case", each on an X server of its own (its cases listed by the build once the
# program links, and when the filter changes, gui_test_cases.cmake); any other command is one test, "name".
# The command ends a little before the test's time limit (180 s unless given; a program's limit holds for each
# case) so that the server goes with it. The toolkit's own allocations outlive the program, so leak checks are off; the tests carry the label
# "gui" and any LABELS given beside it ("threads" for scripts/tsan.sh, as quorvel_test_properties gives it).
# PROCESSORS gives each test that many processors of its own (a test that renders or starts the program);
# the software OpenGL rasterises with as many threads; a cost makes ctest start a slow test early.
function(quorvel_add_gui_test name)
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WINDOW_MANAGER" "TIMEOUT;WORKING_DIRECTORY;PROCESSORS;COST;SCREEN"
                        "COMMAND;ENVIRONMENT;LABELS;PROPERTIES" ${ARGN})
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
  if(ARG_SCREEN)
    list(APPEND wrapper --screen ${ARG_SCREEN})
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  quorvel_processor_properties(processor_properties ${ARG_PROCESSORS})
  list(GET processor_properties 1 ARG_PROCESSORS)
  if(ARG_COST)
    list(APPEND processor_properties COST ${ARG_COST})
  endif()
  # QUORVEL_GUI_FAILURES: where a failed end-to-end run keeps the program's output and crash report
  set(environment ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=${ARG_PROCESSORS}
                  QUORVEL_GUI_FAILURES=${PROJECT_BINARY_DIR}/gui_failures ${ARG_ENVIRONMENT})
  set(labels gui ${ARG_LABELS})
  # a GoogleTest program of this project: one test a case
  set(program)
  list(GET ARG_COMMAND 0 executable)
  if(executable MATCHES "^\\$<TARGET_FILE:([^>]+)>$")
    set(program ${CMAKE_MATCH_1})
  endif()
  if(program AND TARGET ${program})
    get_target_property(libraries ${program} LINK_LIBRARIES)
    if(NOT libraries MATCHES "(^|;)(app_gui_test_main|GTest::gtest|GTest::gtest_main)(;|$)")
      set(program)
    endif()
  else()
    set(program)
  endif()
  if(NOT program)
    add_test(NAME ${name} COMMAND ${wrapper} -- ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}" ENVIRONMENT "${environment}"
                         ${processor_properties} ${ARG_PROPERTIES})
    return()
  endif()
  # The program's filter picks the cases; each case runs with the other arguments under a filter of its own.
  set(filter)
  set(arguments)
  set(rest ${ARG_COMMAND})
  list(REMOVE_AT rest 0)
  foreach(argument IN LISTS rest)
    if(argument MATCHES "^--gtest_filter=(.*)$")
      set(filter "${CMAKE_MATCH_1}")
    else()
      list(APPEND arguments "${argument}")
    endif()
  endforeach()
  set(cases ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake)
  set(quoted)
  foreach(item IN LISTS wrapper ITEMS --)
    string(APPEND quoted " [==[${item}]==]")
  endforeach()
  string(APPEND quoted " [==[${executable}]==] \"--gtest_filter=\${case}\"")
  foreach(item IN LISTS arguments)
    string(APPEND quoted " [==[${item}]==]")
  endforeach()
  set(quoted_properties " WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]")
  # a case that GoogleTest skips is reported as skipped
  string(APPEND quoted_properties " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  # the lists in brackets, which ctest takes whole
  string(APPEND quoted_properties " TIMEOUT ${ARG_TIMEOUT} LABELS [==[${labels}]==] ENVIRONMENT [==[${environment}]==]")
  foreach(item IN LISTS processor_properties ARG_PROPERTIES)
    string(APPEND quoted_properties " [==[${item}]==]")
  endforeach()
  # The build lists the program's cases once it is linked, and again when the filter changes: the list
  # depends on the program and on a file holding the filter, which a configure rewrites only when the filter
  # differs. ctest only reads the list, so that a listing (ctest -N) neither runs a program nor writes into
  # the tree. A list older than its program or its filter, or none, makes one failing test of the
  # registration's name, which says what to build: the cases of an old list may be ones the filter left out.
  set(filter_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_filter.txt)
  file(CONFIGURE OUTPUT ${filter_file} CONTENT "${filter}\n" @ONLY)
  add_custom_command(OUTPUT ${cases}
                     COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DFILTER=${filter} -DOUTPUT=${cases}
                             -P ${QUORVEL_GUI_TEST_CASES}
                     DEPENDS ${program} ${filter_file} ${QUORVEL_GUI_TEST_CASES}
                     COMMENT "Listing the cases of ${name}" VERBATIM)
  add_custom_target(${name}_case_list ALL DEPENDS ${cases})
  # every list of a program's cases, for a build of a few programs (scripts/tsan.sh)
  if(NOT TARGET ${program}_cases)
    add_custom_target(${program}_cases)
  endif()
  add_dependencies(${program}_cases ${name}_case_list)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake CONTENT
"set(quorvel_gui_program [==[$<TARGET_FILE:${program}>]==])
set(quorvel_gui_list [==[${cases}]==])
set(quorvel_gui_filter [==[${filter_file}]==])
set(quorvel_gui_cases)
if(EXISTS \"\${quorvel_gui_list}\" AND EXISTS \"\${quorvel_gui_program}\"
   AND NOT \"\${quorvel_gui_program}\" IS_NEWER_THAN \"\${quorvel_gui_list}\"
   AND NOT \"\${quorvel_gui_filter}\" IS_NEWER_THAN \"\${quorvel_gui_list}\")
  include(\"\${quorvel_gui_list}\")
  foreach(case IN LISTS quorvel_gui_cases)
    add_test(\"${name}.\${case}\"${quoted})
    set_tests_properties(\"${name}.\${case}\" PROPERTIES${quoted_properties})
  endforeach()
else()
  add_test(${name}_NOT_BUILT sh -c [==[echo \"the cases of ${name} are not listed for its program and filter as they stand: build the tree, or its target ${program}_cases\" >&2; exit 1]==])
  set_tests_properties(${name}_NOT_BUILT PROPERTIES LABELS [==[${labels}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
endfunction()

# quorvel_link_programs_position_dependent(directory EXCEPT target...): every executable made under the
# directory links with -no-pie, but the ones named.
function(quorvel_link_programs_position_dependent directory)
  cmake_parse_arguments(ARG "" "" "EXCEPT" ${ARGN})
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT target IN_LIST ARG_EXCEPT)
      target_link_options(${target} PRIVATE -no-pie)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    quorvel_link_programs_position_dependent(${subdirectory} EXCEPT ${ARG_EXCEPT})
  endforeach()
endfunction()
