# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers that give every target of ours the same compiler settings:
# warnings are errors in our own code, never in headers of other projects.

set(PROJECT_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)

# project_library(NAME <target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(project_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# project_program(NAME <executable> SOURCES ... [DEPS ...])
function(project_program)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
endfunction()

# project_test(NAME <executable> SOURCES ... [DEPS ...] LABEL unit|media|gui|e2e|cli [ENVIRONMENT ...])
# In the ThreadSanitizer build a program of PELORIN_THREADED_TESTS is labelled
# "threads" instead, the one label that build runs.
# The test program is registered with CTest case by case. GUI tests run on
# Qt's offscreen platform; every test gets a private HOME and machine registry
# folder so that nothing touches the settings of the user who runs the suite, nor
# /var/lib when the suite runs as root.
function(project_test)
  cmake_parse_arguments(ARG "" "NAME;LABEL" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${ARG_NAME} PRIVATE ${PROJECT_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(env "HOME=${CMAKE_BINARY_DIR}/test-home" "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/.config"
          "LXREG_MACHINE_DIR=${CMAKE_BINARY_DIR}/test-home/lxreg-machine"
          "PROJECT_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "PROJECT_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND env ${ARG_ENVIRONMENT})
  if(PELORIN_SANITIZE_THREAD AND ARG_NAME IN_LIST PELORIN_THREADED_TESTS)
    set(ARG_LABEL threads)
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)
  # gtest_discover_tests flattens list-valued properties, so the environment
  # travels through a launcher instead: discovery and every test run go
  # through "env VAR=value ... test-program".
  set_target_properties(${ARG_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300)
endfunction()
