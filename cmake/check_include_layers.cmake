# Checks that includes point down the layers that README.md lists: a source includes headers of its own
# layer and of the layers below it only. Tests, benchmarks, fuzz targets and test helpers are exempt: they
# are built into programs that link everything.
#
#   cmake -DSOURCE_DIR=<tree> -P check_include_layers.cmake
#       fails naming every include that points up.
#   cmake -DSELF_TEST=<scratch folder> -P check_include_layers.cmake
#       runs the check over two small trees made in the scratch folder: one that keeps the layers must pass,
#       one whose lower folder includes a higher one must fail and name that include.

if(SELF_TEST)
  set(readme "# Fixture\n\n    folder layers: base | top\n\n    core layers: low | mid high | upper\n")
  file(REMOVE_RECURSE "${SELF_TEST}")
  foreach(tree IN ITEMS sound broken)
    file(WRITE "${SELF_TEST}/${tree}/README.md" "${readme}")
    file(WRITE "${SELF_TEST}/${tree}/base/b.h" "#pragma once\n")
    file(WRITE "${SELF_TEST}/${tree}/top/t.cpp" "#include \"base/b.h\"\n#include \"core/upper/u.h\"\n")
    file(WRITE "${SELF_TEST}/${tree}/core/low/l.h" "#include \"base/b.h\"\n")
    file(WRITE "${SELF_TEST}/${tree}/core/mid/m.cpp" "#include \"core/high/h.h\"\n#include \"core/low/l.h\"\n")
    file(WRITE "${SELF_TEST}/${tree}/core/high/h.h" "#include \"core/mid/m.h\"\n")
    # a test may reach any layer
    file(WRITE "${SELF_TEST}/${tree}/core/low/l_test.cpp" "#include \"core/upper/u.h\"\n")
    file(WRITE "${SELF_TEST}/${tree}/core/upper/u.h" "#include \"core/high/h.h\"\n")
  endforeach()
  file(WRITE "${SELF_TEST}/broken/core/low/pulls_up.cpp" "#include \"core/low/l.h\"\n#include \"core/mid/m.h\"\n")
  file(WRITE "${SELF_TEST}/broken/base/pulls_up.h" "  #  include \"top/t.h\"\n")
  file(WRITE "${SELF_TEST}/broken/core/stray/s.h" "#pragma once\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SELF_TEST}/sound -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE sound_result OUTPUT_VARIABLE sound_out ERROR_VARIABLE sound_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SELF_TEST}/broken -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE broken_result OUTPUT_VARIABLE broken_out ERROR_VARIABLE broken_out)
  set(faults "")
  if(NOT sound_result EQUAL 0)
    string(APPEND faults "a tree that keeps its layers was refused:\n${sound_out}\n")
  endif()
  if(broken_result EQUAL 0)
    string(APPEND faults "a tree whose lower folders include higher ones passed\n")
  endif()
  foreach(expected IN ITEMS "core/low/pulls_up.cpp includes core/mid/m.h"
                            "base/pulls_up.h includes top/t.h" "core/stray is in no layer")
    string(FIND "${broken_out}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND faults "the report does not name \"${expected}\":\n${broken_out}\n")
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "${faults}")
  endif()
  return()
endif()

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<tree> or -DSELF_TEST=<scratch folder>")
endif()

# "<name> layers: a | b c | d" in the README: the folders of each layer, lowest first.
file(STRINGS "${SOURCE_DIR}/README.md" layer_lines REGEX "^ *(folder|core) layers: ")
set(core_layers "")
set(folder_layers "")
foreach(line IN LISTS layer_lines)
  string(REGEX MATCH "^ *(folder|core) layers: (.*)$" _ "${line}")
  set(${CMAKE_MATCH_1}_layers "${CMAKE_MATCH_2}")
endforeach()
if(NOT core_layers OR NOT folder_layers)
  message(FATAL_ERROR "README.md lists no \"folder layers:\" or \"core layers:\" line")
endif()

# Sets layer_of_<prefix><folder> to the folder's layer number; returns the folders in `out`.
function(read_layers text prefix out)
  string(REPLACE "|" ";" layers "${text}")
  set(folders "")
  set(number 0)
  foreach(layer IN LISTS layers)
    string(REGEX MATCHALL "[A-Za-z0-9_]+" names "${layer}")
    foreach(name IN LISTS names)
      set(layer_of_${prefix}${name} ${number} PARENT_SCOPE)
      list(APPEND folders ${name})
    endforeach()
    math(EXPR number "${number} + 1")
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()
read_layers("${folder_layers}" "top_" top_folders)
read_layers("${core_layers}" "core_" core_folders)

set(violations "")
# Checks the files under `folder` (relative to the tree) against `layer`: an include "<prefix path>name/..."
# of a listed folder whose layer is higher is a violation.
function(check_folder folder layer include_prefix prefix)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.cpp")
  set(found "")
  foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(name MATCHES "_test\\.cpp$|^test_.*\\.cpp$|_benchmark\\.cpp$|^fuzz_.*\\.cpp$|_testing\\.h$|_fakes\\.h$"
       OR file MATCHES "/testing/")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"${include_prefix}([A-Za-z0-9_]+)/[^\"]*\"" _ "${line}")
      if(NOT CMAKE_MATCH_1)
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(DEFINED layer_of_${prefix}${target} AND layer_of_${prefix}${target} GREATER layer)
        string(REGEX MATCH "\"([^\"]*)\"" _ "${line}")
        string(APPEND found "  ${file} includes ${CMAKE_MATCH_1}\n")
      endif()
      unset(CMAKE_MATCH_1)
    endforeach()
  endforeach()
  set(violations "${violations}${found}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS top_folders)
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    check_folder("${folder}" ${layer_of_top_${folder}} "" "top_")
  endif()
endforeach()
foreach(folder IN LISTS core_folders)
  if(IS_DIRECTORY "${SOURCE_DIR}/core/${folder}")
    check_folder("core/${folder}" ${layer_of_core_${folder}} "core/" "core_")
  endif()
endforeach()
# a new folder of the core takes its place in the list before it is built
file(GLOB core_children LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}/core" "${SOURCE_DIR}/core/*")
foreach(child IN LISTS core_children)
  if(IS_DIRECTORY "${SOURCE_DIR}/core/${child}" AND NOT DEFINED layer_of_core_${child})
    string(APPEND violations "  core/${child} is in no layer\n")
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "the layers of README.md are not kept:\n${violations}")
endif()
