# Checks that no unit reaches the interprocess library's queues and locks other than through
# integration/link_protocol.h, which refuses a unit built without the integration_link target's definitions
# that make the queue's lock a timed one. Those definitions change the library's inline code, so a unit that
# included the queue without them would break the rule that one definition holds in the whole program.
# Headers that hold no lock (shared memory objects, mappings, offset pointers, atomics, the spin back-off,
# errors) may be included anywhere.
#
#   cmake -DSOURCE_DIR=<tree> -P check_queue_units.cmake
#       fails naming every include of a locking header outside link_protocol.h.
#   cmake -DSELF_TEST=<scratch folder> -P check_queue_units.cmake
#       runs the check over two small trees made in the scratch folder: one that keeps the rule must pass,
#       one whose units include the queue and a mutex themselves must fail and name both.

if(SELF_TEST)
  file(REMOVE_RECURSE "${SELF_TEST}")
  foreach(tree IN ITEMS sound broken)
    file(WRITE "${SELF_TEST}/${tree}/integration/link_protocol.h"
         "#include <boost/interprocess/ipc/message_queue.hpp>\n")
    file(WRITE "${SELF_TEST}/${tree}/app/peer.cpp"
         "#include <boost/interprocess/mapped_region.hpp>\n#include \"integration/link_protocol.h\"\n")
    file(WRITE "${SELF_TEST}/${tree}/build/generated.cpp" "#include <boost/interprocess/ipc/message_queue.hpp>\n")
  endforeach()
  file(WRITE "${SELF_TEST}/broken/app/bench_queue.cpp" "  #  include <boost/interprocess/ipc/message_queue.hpp>\n")
  file(WRITE "${SELF_TEST}/broken/integration/lock.h" "#include \"boost/interprocess/sync/interprocess_mutex.hpp\"\n")

  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SELF_TEST}/sound -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE sound_result OUTPUT_VARIABLE sound_out ERROR_VARIABLE sound_out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SELF_TEST}/broken -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE broken_result OUTPUT_VARIABLE broken_out ERROR_VARIABLE broken_out)
  set(faults "")
  if(NOT sound_result EQUAL 0)
    string(APPEND faults "a tree that keeps the rule was refused:\n${sound_out}\n")
  endif()
  if(broken_result EQUAL 0)
    string(APPEND faults "a tree whose units include the queue themselves passed\n")
  endif()
  foreach(expected IN ITEMS "app/bench_queue.cpp includes boost/interprocess/ipc/message_queue.hpp"
                            "integration/lock.h includes boost/interprocess/sync/interprocess_mutex.hpp")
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

set(lock_free_headers mapped_region.hpp shared_memory_object.hpp offset_ptr.hpp permissions.hpp
    creation_tags.hpp exceptions.hpp errors.hpp detail/atomic.hpp sync/spin/wait.hpp)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp"
     "${SOURCE_DIR}/*.cc")
set(violations "")
foreach(file IN LISTS files)
  # build trees hold only what the build made
  if(file MATCHES "^build[^/]*/" OR file STREQUAL "integration/link_protocol.h")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]boost/interprocess/")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "boost/interprocess/([^>\"]*)" _ "${line}")
    list(FIND lock_free_headers "${CMAKE_MATCH_1}" at)
    if(at EQUAL -1)
      string(APPEND violations "  ${file} includes boost/interprocess/${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "units reach the interprocess queues or locks other than through "
                      "integration/link_protocol.h:\n${violations}")
endif()
