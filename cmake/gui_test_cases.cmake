# Lists the cases of a GUI test program that its filter picks, for quorvel_add_gui_test: run by ctest at its
# start when the program is newer than the list, it writes OUTPUT, a CMake file that sets quorvel_gui_cases
# to their names ("Suite.Case", the names that --gtest_filter takes). The listing needs no display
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
  if(faults)
    message(FATAL_ERROR "${faults}")
  endif()
  return()
endif()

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
