# Test helpers shared by every test directory.
#
# ze_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [SANITIZE])
#   A GoogleTest executable registered with CTest. SANITIZE also puts it in the
#   sanitizer build that CI runs (target sanitize_tests, label "sanitize").

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

if(NOT TARGET sanitize_tests)
  add_custom_target(sanitize_tests)
endif()

set(ZE_TEST_DIR ${CMAKE_BINARY_DIR}/Tests)

function(ze_add_test name)
  cmake_parse_arguments(T "SANITIZE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZE_TEST_DIR})
  set(labels ${T_LABELS})
  if(T_SANITIZE)
    list(APPEND labels sanitize)
    add_dependencies(sanitize_tests ${name})
  endif()
  if(labels)
    # gtest_discover_tests flattens a list of labels into separate properties: join them into
    # one label, which "ctest -L <regex>" still finds by any of its parts
    list(JOIN labels "+" labels)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${ZE_TEST_DIR}
                         PROPERTIES LABELS "${labels}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${ZE_TEST_DIR})
  endif()
endfunction()
