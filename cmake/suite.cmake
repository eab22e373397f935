# Helpers shared by every folder of the suite.

# suite_library(<name> SOURCES <files...> [DEPS <targets...>])
# One static library per folder: target talvanor_<name>, alias talvanor::<name>.
# Headers are included as "<folder>/<header>.h" from library/ or the top level.
function(suite_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(talvanor_${name} STATIC ${ARG_SOURCES})
  add_library(talvanor::${name} ALIAS talvanor_${name})
  target_include_directories(talvanor_${name} PUBLIC ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(talvanor_${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# suite_tests(<name> SOURCES <files...> DEPS <targets...>)
# One GoogleTest executable per folder; each test case is its own CTest test.
function(suite_tests name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name}_tests ${ARG_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SUITE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests")
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES LABELS ${name})
endfunction()

# suite_oracle_test(<test-name> <script> [args...])
# A Python check against an independent library of the field, run with the
# system interpreter (where Debian's python3-cctbx, -gemmi, -spglib, -numpy and
# -scipy import). A missing oracle fails the test.
function(suite_oracle_test name script)
  if(NOT SUITE_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${SYSTEM_PYTHON} ${script} ${ARGN})
  # The oracle scripts are the long tests: a parallel run starts them first
  # (CTest runs the higher cost first), so that none begins near the end.
  set_tests_properties(${name} PROPERTIES LABELS oracle COST 10)
endfunction()

# The measured files of other projects (pattern files, CIFs) are read in place
# from shared/data beside the project root; a clone of the project alone has
# none of them. SUITE_SHARED_DATA in the environment at configure time names
# another copy of the folder (the tests read it at run time too).
if(DEFINED ENV{SUITE_SHARED_DATA})
  set(SUITE_SHARED_DATA $ENV{SUITE_SHARED_DATA})
else()
  get_filename_component(SUITE_SHARED_DATA ${PROJECT_SOURCE_DIR}/../shared/data ABSOLUTE)
endif()

# suite_shared_data_command(<variable> <folder of shared/data, or a full path>)
# The start of a test's command that needs shared/data/<folder>: the command
# after it runs when the folder is there, and the test is skipped, naming the
# folder, when it is absent (a failure with SUITE_REQUIRE_SHARED_DATA=1).
# Mark the test with suite_shared_data_tests().
function(suite_shared_data_command variable folder)
  if(NOT IS_ABSOLUTE ${folder})
    set(folder ${SUITE_SHARED_DATA}/${folder})
  endif()
  set(${variable} ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tools/shared_data_test.py ${folder} PARENT_SCOPE)
endfunction()

# suite_shared_data_tests(<test-names...>)
# Tests started through suite_shared_data_command(): their exit status 77 is a
# skip, and they carry the label shared_data.
function(suite_shared_data_tests)
  if(SUITE_TESTS)
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS shared_data)
  endif()
endfunction()

# suite_shared_data_oracle_test(<test-name> <folder of shared/data> <script> [args...])
# An oracle test (as suite_oracle_test) that reads shared/data/<folder>:
# skipped, naming the folder, when it is absent.
function(suite_shared_data_oracle_test name folder script)
  if(NOT SUITE_TESTS)
    return()
  endif()
  suite_shared_data_command(gate ${folder})
  add_test(NAME ${name} COMMAND ${gate} ${SYSTEM_PYTHON} ${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS oracle COST 10)
  suite_shared_data_tests(${name})
endfunction()

# suite_long_tests(<test-names...>)
# Tests of a minute or more: a parallel run starts them before every other.
function(suite_long_tests)
  if(SUITE_TESTS)
    set_tests_properties(${ARGN} PROPERTIES COST 100)
  endif()
endfunction()

# suite_golden_listing(<test-name> PROGRAM <target> EXAMPLE <folder> LISTING <file>
#                      GOLDEN <file> [MASK <regex>...] [ARGS <args>...])
# Runs the program on a copy of its example and compares the whole listing with
# the golden copy, lines matching a MASK (dates, times, folders) left out.
# SUITE_WRITE_GOLDEN=1 in the environment rewrites the golden copy.
function(suite_golden_listing name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "PROGRAM;EXAMPLE;LISTING;GOLDEN" "MASK;ARGS" ${ARGN})
  set(masks)
  foreach(m ${ARG_MASK})
    list(APPEND masks --mask ${m})
  endforeach()
  add_test(NAME ${name}
           COMMAND ${SYSTEM_PYTHON} ${PROJECT_SOURCE_DIR}/tools/golden_listing.py --program $<TARGET_FILE:${ARG_PROGRAM}>
                   --example ${ARG_EXAMPLE} --listing ${ARG_LISTING} --golden ${ARG_GOLDEN} ${masks} -- ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS "golden;${ARG_PROGRAM}")
endfunction()

# suite_program(<name> SOURCES <files...> DEPS <targets...>)
function(suite_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  # `programs` builds every program and nothing else (the demo's build).
  if(NOT TARGET programs)
    add_custom_target(programs)
  endif()
  add_dependencies(programs ${name})
endfunction()

# suite_oracle_dump(<name> DUMP <source> DEPS <targets...> SCRIPT <script> MODES <modes...>)
# A small program <name>_dump that answers an oracle script, and one oracle test
# <name>_oracle_<mode> per mode, each running the script on the program.
function(suite_oracle_dump name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DUMP;SCRIPT" "DEPS;MODES" ${ARGN})
  add_executable(${name}_dump ${ARG_DUMP})
  target_link_libraries(${name}_dump PRIVATE ${ARG_DEPS})
  foreach(mode ${ARG_MODES})
    suite_oracle_test(${name}_oracle_${mode} ${ARG_SCRIPT} $<TARGET_FILE:${name}_dump> ${mode})
  endforeach()
endfunction()

# suite_finish_test_programs(): called once, after every folder. Every test
# program on GoogleTest (the suite_tests executables and the others linking
# GTest::gtest_main) gets the test programs' precompiled headers: GoogleTest and
# the standard headers the cases use most, parsed once. In the sanitizer build
# their own sources are compiled unoptimised: a third of the -O2 time under the
# sanitizers, and the code they check keeps its level.
function(suite_finish_test_programs)
  if(NOT SUITE_TESTS)
    return()
  endif()
  set(programs)
  set(executables)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(libs ${t} LINK_LIBRARIES)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND executables ${t})
        if("GTest::gtest_main" IN_LIST libs)
          list(APPEND programs ${t})
        endif()
      endif()
    endforeach()
  endwhile()
  if(SUITE_SANITIZE AND NOT SUITE_FUZZ)
    # Every checked executable carries the sanitizers' defaults of this build
    # (cmake/sanitizer_defaults.cpp), whatever ASAN_OPTIONS a test sets.
    add_library(suite_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
    foreach(t ${executables})
      target_link_libraries(${t} PRIVATE suite_sanitizer_defaults)
    endforeach()
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/suite_tests_pch.cpp "// The precompiled headers of the test programs.\n")
  add_library(suite_tests_pch OBJECT ${PROJECT_BINARY_DIR}/suite_tests_pch.cpp)
  target_link_libraries(suite_tests_pch PRIVATE GTest::gtest_main GTest::gmock)
  target_precompile_headers(suite_tests_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cmath>
                            <filesystem> <fstream> <functional> <sstream> <string> <vector>)
  foreach(t suite_tests_pch ${programs})
    # Position-independent code throughout, as Qt asks of its users: one
    # precompiled header fits the programs on Qt and the others.
    target_compile_options(${t} PRIVATE -fPIC)
    if(SUITE_SANITIZE AND NOT SUITE_FUZZ)
      target_compile_options(${t} PRIVATE -O0)
    endif()
    if(NOT t STREQUAL "suite_tests_pch")
      target_precompile_headers(${t} REUSE_FROM suite_tests_pch)
    endif()
  endforeach()
endfunction()
