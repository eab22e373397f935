# Runs kit_rc on folders this script makes, each holding what is no resource
# set, and checks that it refuses every one with its message:
#   cmake -DKIT_RC=<kit_rc> -DWORK=<scratch folder> -P kit_rc_refusals.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/comments ${WORK}/empty_file ${WORK}/folder/named.kres ${WORK}/nothing)
file(WRITE ${WORK}/comments/only.kres "# a comment\n\n   # another\n")
file(WRITE ${WORK}/empty_file/empty.kres "")

# folder name, the start of the message expected
set(cases
  "comments|only.kres: holds no statement"
  "empty_file|empty.kres: holds no statement"
  "folder|named.kres: not a file"
  "nothing|holds no resource file (*.kres)")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 dir)
  list(GET parts 1 want)
  execute_process(COMMAND ${KIT_RC} p f ${WORK}/${dir}.cpp ${WORK}/${dir}
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
  if(status EQUAL 0)
    message(FATAL_ERROR "kit_rc accepted ${dir}")
  endif()
  string(FIND "${err}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "kit_rc on ${dir}: expected \"${want}\", got \"${err}\"")
  endif()
  if(EXISTS ${WORK}/${dir}.cpp)
    message(FATAL_ERROR "kit_rc wrote ${dir}.cpp for a refused folder")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
message(STATUS "kit_rc refused ${WORK}: every case")
