# Run after a test program is built (cmake -P): lists its tests with the source file of each and
# writes a CTest script with one test per source file, named "<program>.<file>", that runs the
# program on that file's tests alone (--gtest_filter of their full names).
#   -DPROGRAM=<executable> -DWORKING_DIRECTORY=<dir> -DCTEST_FILE=<script to write>
#   -DPROPERTIES=<test properties, ";"-separated> -DENVIRONMENT=<VAR=VALUE...> (for the listing)
# Each file's tests run in a process of their own, as when every file was a program.
cmake_minimum_required(VERSION 3.20)   # string(JSON), if(IN_LIST) in a script

foreach(variable ${ENVIRONMENT})
  # a value may hold "=" itself: the name ends at the first
  string(FIND "${variable}" "=" equals)
  string(SUBSTRING "${variable}" 0 ${equals} name)
  math(EXPR equals "${equals} + 1")
  string(SUBSTRING "${variable}" ${equals} -1 value)
  set(ENV{${name}} "${value}")
endforeach()
set(list_file "${CTEST_FILE}.json")
file(REMOVE "${list_file}")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_output=json:${list_file}"
                WORKING_DIRECTORY "${WORKING_DIRECTORY}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT EXISTS "${list_file}")
  message(FATAL_ERROR "${PROGRAM} did not list its tests (${result}):\n${output}")
endif()
file(READ "${list_file}" json)
file(REMOVE "${list_file}")

set(files)
string(JSON ct_suites LENGTH "${json}" testsuites)
math(EXPR last_suite "${ct_suites} - 1")
foreach(i RANGE ${last_suite})
  string(JSON suite GET "${json}" testsuites ${i} name)
  string(JSON ct_tests LENGTH "${json}" testsuites ${i} testsuite)
  math(EXPR last_test "${ct_tests} - 1")
  foreach(j RANGE ${last_test})
    string(JSON test GET "${json}" testsuites ${i} testsuite ${j} name)
    string(JSON file GET "${json}" testsuites ${i} testsuite ${j} file)
    get_filename_component(file "${file}" NAME_WE)
    if(NOT file IN_LIST files)
      list(APPEND files ${file})
      set(filter_${file} "${suite}.${test}")
    else()
      string(APPEND filter_${file} ":${suite}.${test}")
    endif()
  endforeach()
endforeach()

get_filename_component(program_name "${PROGRAM}" NAME)
set(script "")
foreach(file ${files})
  string(APPEND script "add_test([==[${program_name}.${file}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter_${file}}]==])\n"
                       "set_tests_properties([==[${program_name}.${file}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  foreach(property ${PROPERTIES})
    string(APPEND script " [==[${property}]==]")
  endforeach()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
