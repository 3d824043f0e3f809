# Lists the cases of a GUI test program that its filter picks, for quorvel_add_gui_test: run by the build once
# the program is linked, and when the registration's filter changed, it writes OUTPUT, a CMake file that sets
# quorvel_gui_cases to their names ("Suite.Case", the names that --gtest_filter takes), which ctest reads. The listing needs no display
# (gui_test_main.cpp starts the toolkit only to run cases). A filter that picks no case is an error: a
# registration that runs nothing is a mistake.
#
# cmake -D PROGRAM=path -D FILTER=pattern -D OUTPUT=file -P gui_test_cases.cmake
# cmake -D SELF_TEST=<scratch folder> -P gui_test_cases.cmake
#     lists the cases of small stand-in programs made in the scratch folder: typed and value-parameterised
#     names, disabled cases and the filter passed on; a program without cases and one that fails are refused.

if(SELF_TEST)
  file(REMOVE_RECURSE "${SELF_TEST}")
  # a program that writes its arguments beside it and prints the listing given
  function(stand_in name listing status)
    file(WRITE "${SELF_TEST}/${name}" "#!/bin/sh\necho \"$*\" >\"$0.arguments\"\ncat <<'END'\n${listing}END\nexit ${status}\n")
    file(CHMOD "${SELF_TEST}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endfunction()
  stand_in(program [==[plain.
  First
  DISABLED_Second
  Third
typed/0.  # TypeParam = int
  Works
chunks/values.
  EachWorks/0  # GetParam() = 0
  EachWorks/1  # GetParam() = 1
DISABLED_left_out.
  Anything
]==] 0)
  stand_in(empty "" 0)
  stand_in(failing "plain.\n  First\n" 1)
  set(faults "")
  execute_process(COMMAND ${CMAKE_COMMAND} -D PROGRAM=${SELF_TEST}/program "-DFILTER=-slow.*:other.*"
                          -D OUTPUT=${SELF_TEST}/cases.cmake -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(APPEND faults "the program's cases were not listed:\n${out}\n")
  else()
    include(${SELF_TEST}/cases.cmake)
    set(expected plain.First plain.Third typed/0.Works chunks/values.EachWorks/0 chunks/values.EachWorks/1)
    if(NOT quorvel_gui_cases STREQUAL expected)
      string(APPEND faults "listed \"${quorvel_gui_cases}\", not \"${expected}\"\n")
    endif()
    file(READ ${SELF_TEST}/program.arguments arguments)
    if(NOT arguments STREQUAL "--gtest_list_tests --gtest_filter=-slow.*:other.*\n")
      string(APPEND faults "the program was run with \"${arguments}\"\n")
    endif()
  endif()
  foreach(refused IN ITEMS empty failing)
    execute_process(COMMAND ${CMAKE_COMMAND} -D PROGRAM=${SELF_TEST}/${refused} -D OUTPUT=${SELF_TEST}/${refused}.cmake
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(result EQUAL 0 OR EXISTS ${SELF_TEST}/${refused}.cmake)
      string(APPEND faults "the ${refused} program's listing was taken\n")
    endif()
  endforeach()

  # The lists that quorvel_add_gui_test keeps, in a small project of one GoogleTest program (given
  # GENERATOR and CXX, the tree's own): the build lists the cases its filter picks, and lists them again
  # when the filter changes though the program is not linked again; ctest -N reads, and neither runs the
  # program (which counts its runs beside it) nor writes into the tree, before the build or after.
  if(GENERATOR)
    set(project ${SELF_TEST}/project)
    set(tree ${SELF_TEST}/tree)
    file(WRITE ${project}/cases.cpp [==[
#include <gtest/gtest.h>
#include <fstream>
#include <string>
TEST(first, one) {}
TEST(first, two) {}
TEST(second, three) {}
int main(int argc, char** argv)
{
    std::ofstream(std::string(argv[0]) + ".runs", std::ios::app) << "run\n";
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
]==])
    file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(gui_test_lists CXX)
enable_testing()
find_package(GTest REQUIRED)
set(QUORVEL_TESTS ON)
include([==[${CMAKE_CURRENT_LIST_DIR}/quorvel.cmake]==])
add_executable(cases cases.cpp)
target_link_libraries(cases PRIVATE GTest::gtest)
quorvel_add_gui_test(listed COMMAND $<TARGET_FILE:cases> \"--gtest_filter=\${FILTER}\")
")
    # runs a step; a step that fails ends the self-test with its output
    function(step)
      execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "${faults}\"${ARGN}\" failed (${result}):\n${out}")
      endif()
      set(out "${out}" PARENT_SCOPE)
    endfunction()
    # every file of the tree with its contents' hash and time, the program's count of runs among them; but
    # the log that ctest keeps of every run of its own
    function(snapshot out)
      file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
      list(REMOVE_ITEM files Testing/Temporary/LastTest.log)
      list(SORT files)
      set(lines)
      foreach(file IN LISTS files)
        file(MD5 ${tree}/${file} hash)
        file(TIMESTAMP ${tree}/${file} time "%s")
        list(APPEND lines "${file} ${hash} ${time}")
      endforeach()
      set(${out} "${lines}" PARENT_SCOPE)
    endfunction()
    # the tests that ctest -N lists; and the tree must be as it was
    function(listed tests_variable)
      snapshot(before)
      step(${CMAKE_CTEST_COMMAND} --test-dir ${tree} -N)
      string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${out}")
      list(TRANSFORM tests REPLACE "^Test +#[0-9]+: " "")
      snapshot(after)
      if(NOT after STREQUAL before)
        set(changed ${after})
        list(REMOVE_ITEM changed ${before})
        set(gone ${before})
        list(REMOVE_ITEM gone ${after})
        list(JOIN changed "\n  " changed)
        list(JOIN gone "\n  " gone)
        string(APPEND faults "ctest -N (${ARGN}) changed the tree; it wrote\n  ${changed}\nover\n  ${gone}\n")
      endif()
      set(${tests_variable} "${tests}" PARENT_SCOPE)
      set(faults "${faults}" PARENT_SCOPE)
    endfunction()
    function(expect what tests)
      if(NOT tests STREQUAL ARGN)
        string(APPEND faults "${what}: ctest lists \"${tests}\", not \"${ARGN}\"\n")
      endif()
      set(faults "${faults}" PARENT_SCOPE)
    endfunction()
    set(configure ${CMAKE_COMMAND} -S ${project} -B ${tree} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX})
    set(build ${CMAKE_COMMAND} --build ${tree})

    step(${configure} -DFILTER=first.*)
    listed(tests "configured, not built")
    expect("configured, not built" "${tests}" listed_NOT_BUILT)
    step(${build})
    listed(tests "built")
    expect("built with the filter first.*" "${tests}" listed.first.one listed.first.two)
    file(TIMESTAMP ${tree}/cases linked "%s")
    file(STRINGS ${tree}/cases.runs runs)
    step(${configure} -DFILTER=first.*)
    listed(tests "configured again with the same filter")
    expect("configured again with the same filter" "${tests}" listed.first.one listed.first.two)

    step(${configure} -DFILTER=second.*)
    listed(tests "the filter changed, not built")
    expect("the filter changed, not built" "${tests}" listed_NOT_BUILT)
    # a second later, so that a program linked again shows in its time
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
    step(${build})
    listed(tests "the filter changed, built")
    expect("the filter changed to second.*, built" "${tests}" listed.second.three)
    file(TIMESTAMP ${tree}/cases relinked "%s")
    if(NOT relinked STREQUAL linked)
      string(APPEND faults "the program was linked again for a new filter: the list's rebuild is not shown\n")
    endif()
    file(STRINGS ${tree}/cases.runs runs_after)
    list(LENGTH runs runs)
    list(LENGTH runs_after runs_after)
    math(EXPR listings "${runs_after} - ${runs}")
    if(NOT listings EQUAL 1)
      string(APPEND faults "the build for the new filter ran the program ${listings} times, not once\n")
    endif()

    # a program linked after its list (a build of the program alone)
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
    file(TOUCH ${tree}/cases)
    listed(tests "the program newer than its list")
    expect("the program newer than its list" "${tests}" listed_NOT_BUILT)
  endif()

  if(faults)
    message(FATAL_ERROR "${faults}")
  endif()
  return()
endif()

# a listing that fails leaves no list behind, so that ctest never reads the cases of an older one
file(REMOVE ${OUTPUT})
set(filter)
if(FILTER)
  set(filter "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND ${PROGRAM} --gtest_list_tests ${filter} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests ${filter} failed (${result}):\n${listing}${errors}")
endif()

# A suite's line ends in its dot, its cases follow indented by two spaces; typed and value-parameterised
# names carry a comment after "#".
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite)
set(cases)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t]*#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    set(case ${CMAKE_MATCH_1})
    # as when the whole program runs: disabled cases are left out
    if(NOT suite MATCHES "(^|/)DISABLED_" AND NOT case MATCHES "^DISABLED_")
      list(APPEND cases "${suite}.${case}")
    endif()
  endif()
endforeach()
if(NOT cases)
  message(FATAL_ERROR "${PROGRAM} has no case that ${filter} picks")
endif()

set(text "set(quorvel_gui_cases\n")
foreach(case IN LISTS cases)
  string(APPEND text "  [==[${case}]==]\n")
endforeach()
string(APPEND text ")\n")
file(WRITE ${OUTPUT} "${text}")
