# Test helpers shared by every test directory.
#
# ze_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [SANITIZE] [BY_FILE]
#             [RESOURCE_LOCK <name>] [PROCESSORS <slots>])
#   A GoogleTest executable registered with CTest. The host's programs (label "host"), whose tests
#   start processes of their own and wait on them, are a CTest test per test in every build. The
#   others: the release build runs each source file's tests together in a process of their own, as
#   a test named "<program>.<file>"; the sanitizer build (ZE_SANITIZE) runs each program whole, or
#   with BY_FILE each file's tests by file as the release build does;
#   SANITIZE marks a reader of outside data (label "sanitize", target sanitize_tests), the quick
#   set to run there by hand. A test linked with the engine (Drevna) compiles with
#   the engine tests' shared precompiled header, Tests/TestPrecompiled.h (ZE_TEST_PCH).

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

if(NOT TARGET sanitize_tests)
  add_custom_target(sanitize_tests)
endif()

set(ZE_TEST_DIR ${CMAKE_BINARY_DIR}/Tests)

# The tests of the sanitizer build leave out the leaks of third-party libraries they reach.
set(ZE_SANITIZER_ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/Tests/LeakSuppressions.txt:print_suppressions=0")

# Test programs are compiled without optimisation, with line tables only: a failure's stack still
# names files and lines, and the test files, heavy with the test framework's templates, compile in
# half the time of -O1 (a quarter of -O2 with full debug information). The code under test keeps
# its own options, and the tests spend their time there.
set(ZE_TEST_OPTIONS -O0 -g1)

# One precompiled header for every test program linked with the engine: the test files spent a
# third of their compile parsing the same headers. It is built by a program of its own, with the
# flags every such test has, and reused by each of them.
option(ZE_TEST_PCH "Compile the engine's test programs with one shared precompiled header" ON)
function(ze_use_test_pch name)
  if(NOT ZE_TEST_PCH)
    return()
  endif()
  if(NOT TARGET ZeTestPrecompiled)
    add_executable(ZeTestPrecompiled ${CMAKE_SOURCE_DIR}/Tests/TestPrecompiled.cpp)
    target_link_libraries(ZeTestPrecompiled PRIVATE GTest::gtest Drevna)
    target_compile_options(ZeTestPrecompiled PRIVATE ${ZE_TEST_OPTIONS})
    target_precompile_headers(ZeTestPrecompiled PRIVATE ${CMAKE_SOURCE_DIR}/Tests/TestPrecompiled.h)
    # Never from a compiler cache: a precompiled header names its headers by absolute path, and a
    # cache shared by several checkouts would hand one checkout another's.
    set_target_properties(ZeTestPrecompiled PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/TestPrecompiled
                          CXX_COMPILER_LAUNCHER "")
  endif()
  target_precompile_headers(${name} REUSE_FROM ZeTestPrecompiled)
endfunction()

# Every test program names the test that crashed it, with the stack and its captured stderr.
function(ze_use_crash_report name)
  if(NOT TARGET ZeTestCrashReport)
    add_library(ZeTestCrashReport OBJECT ${CMAKE_SOURCE_DIR}/Tests/CrashReport.cpp)
    target_link_libraries(ZeTestCrashReport PRIVATE GTest::gtest)
    target_compile_options(ZeTestCrashReport PRIVATE ${ZE_TEST_OPTIONS})
  endif()
  target_sources(${name} PRIVATE $<TARGET_OBJECTS:ZeTestCrashReport>)
endfunction()

# The recording fake of OpenGL (Tests/Engine/Graphics/FakeGL.h): its entry points, one template
# instance each, are compiled once here instead of in every test file that includes the header.
# A static library, so a program takes it only when it uses the fake.
function(ze_use_fake_gl name)
  if(NOT TARGET ZeFakeGL)
    add_library(ZeFakeGL STATIC ${CMAKE_SOURCE_DIR}/Tests/Engine/Graphics/FakeGL.cpp)
    target_link_libraries(ZeFakeGL PUBLIC Drevna)
    target_compile_options(ZeFakeGL PRIVATE ${ZE_TEST_OPTIONS})
  endif()
  target_link_libraries(${name} PRIVATE ZeFakeGL)
endfunction()

# The files of a test program compile together, in unity batches of up to ZE_TEST_UNITY_BATCH
# files each: a test file spends most of its compile on what every test file has (the test
# framework's and the engine's headers, their templates and inline functions), which a batch
# compiles once. So the names in the anonymous namespaces of one program's files are unique
# within the program; a file that is compiled apart on purpose sets SKIP_UNITY_BUILD_INCLUSION.
option(ZE_TEST_UNITY "Compile each test program's files together, in unity batches" ON)
set(ZE_TEST_UNITY_BATCH 8 CACHE STRING "Test files in one unity batch")

function(ze_add_test name)
  cmake_parse_arguments(T "SANITIZE;BY_FILE" "RESOURCE_LOCK;PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(ZE_TEST_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZE_TEST_UNITY_BATCH})
  endif()
  ze_use_crash_report(${name})
  target_compile_options(${name} PRIVATE ${ZE_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZE_TEST_DIR})
  if("Drevna" IN_LIST T_LIBS)
    ze_use_test_pch(${name})
    ze_use_fake_gl(${name})
  endif()
  set(labels ${T_LABELS})
  if(T_SANITIZE)
    list(APPEND labels sanitize)
    add_dependencies(sanitize_tests ${name})
  endif()
  set(properties)
  if(labels)
    # gtest_discover_tests flattens a list of labels into separate properties: join them into
    # one label, which "ctest -L <regex>" still finds by any of its parts
    list(JOIN labels "+" labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  if(ZE_SANITIZE)
    list(APPEND properties ENVIRONMENT "${ZE_SANITIZER_ENVIRONMENT}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  # Slots of "ctest -j": a test that computes takes two, one of the host's, which mostly wait on
  # the processes they started and on the game's clock, takes one. Scripts/test.sh runs twice as
  # many slots as there are cores, so the waiting tests run beside the computing ones.
  # They start first (a cost higher than any other test's, before a run has measured them), so
  # that the run does not end waiting on them alone.
  if(NOT T_PROCESSORS)
    if("host" IN_LIST T_LABELS)
      set(T_PROCESSORS 1)
    else()
      set(T_PROCESSORS 2)
    endif()
  endif()
  list(APPEND properties PROCESSORS ${T_PROCESSORS})
  if("host" IN_LIST T_LABELS)
    list(APPEND properties COST 1000)
  endif()
  if("host" IN_LIST T_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${ZE_TEST_DIR}
                         PROPERTIES ${properties})
  elseif(ZE_SANITIZE AND NOT T_BY_FILE)
    # An instrumented process takes about a second to start and end, more than most of its tests.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${ZE_TEST_DIR} ${properties})
  else()
    # A process a file: starting one (the engine, the game's installation laid out) costs more
    # than most tests. The files' tests are listed once the program is built (cmake/FileTests.cmake).
    set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_file_tests.cmake)
    add_custom_command(TARGET ${name} POST_BUILD BYPRODUCTS ${tests_file}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DWORKING_DIRECTORY=${ZE_TEST_DIR}
              -DCTEST_FILE=${tests_file} "-DPROPERTIES=${properties}"
              "-DENVIRONMENT=${ZE_SANITIZER_ENVIRONMENT}" -P ${CMAKE_SOURCE_DIR}/cmake/FileTests.cmake
      VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_file_tests_include.cmake)
    file(WRITE ${include_file} "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\n"
                               "else()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  endif()
endfunction()

# Fuzz targets: every Tests/**/Fuzz/<Name>Fuzz.cpp of the engine is a libFuzzer target, built
# only with ZE_FUZZ=ON (clang; Scripts/fuzz-engine.sh builds and runs them). A <Name>Seeds.cpp
# beside it is a plain program "<Name>Seeds <dir>" that writes the seed corpus with the engine's
# own writers; it links the target's libraries unless NO_SEEDER_LIBS is given. The build lists
# the targets, one a line, in Fuzz/targets.txt, but for those marked UNLISTED, which a script of
# their own runs.
option(ZE_FUZZ "Build the engine's libFuzzer targets (clang only)" OFF)
if(ZE_FUZZ)
  # -O1 and line tables, as in the sanitizer build: findings keep their stacks, the build takes half the time
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -O1 -g1)
  # The runtime is linked into each executable (shared in the sanitizer tree); the engine library
  # takes its symbols from there.
  add_link_options(-fsanitize=address,undefined)
  if(ZE_SANITIZE)
    # The sanitizer tree takes the shared sanitizer runtime, which must come first among a
    # program's libraries; -fsanitize=fuzzer would put the C++ library before it, so libFuzzer's
    # archive is linked last instead.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.fuzzer-x86_64.a
                    OUTPUT_VARIABLE ZE_FUZZER_ARCHIVE OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
set(ZE_FUZZ_DIR ${CMAKE_BINARY_DIR}/Fuzz)

function(ze_add_fuzz_target name)
  cmake_parse_arguments(F "NO_SEEDER_LIBS;UNLISTED" "" "SOURCES;SEEDER;LIBS" ${ARGN})
  if(NOT ZE_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(ZE_FUZZER_ARCHIVE)
    target_link_libraries(${name} PRIVATE ${ZE_FUZZER_ARCHIVE})
  else()
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZE_FUZZ_DIR})
  add_dependencies(fuzz_targets ${name})
  if(F_SEEDER)
    add_executable(${name}Seeds ${F_SEEDER})
    if(NOT F_NO_SEEDER_LIBS)
      target_link_libraries(${name}Seeds PRIVATE ${F_LIBS})
    endif()
    set_target_properties(${name}Seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZE_FUZZ_DIR})
    add_dependencies(fuzz_targets ${name}Seeds)
  endif()
  if(NOT F_UNLISTED)
    set_property(GLOBAL APPEND PROPERTY ZE_FUZZ_TARGETS ${name})
  endif()
endfunction()
