# Compiles the gfortran reference program, runs it in WORK, then runs the
# checker on what it wrote. A missing gfortran fails the test.
#   cmake -DGFORTRAN=<path> -DSOURCE=<.f90> -DWORK=<dir> -DCHECK=<checker> -P fortran_oracle.cmake
if(NOT GFORTRAN OR NOT EXISTS "${GFORTRAN}")
  message(FATAL_ERROR "gfortran was not found (GFORTRAN='${GFORTRAN}'): the Fortran oracle cannot run")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GFORTRAN}" -O0 -o "${WORK}/fortran_oracle" "${SOURCE}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gfortran could not compile ${SOURCE}:\n${err}")
endif()
execute_process(COMMAND "${WORK}/fortran_oracle" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Fortran oracle program failed (${rc})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "FORTRAN_ORACLE_DIR=${WORK}" "${CHECK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the library's output differs from gfortran's")
endif()
