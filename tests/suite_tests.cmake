# Run after a test program is built (cmake -P): asks the program for its
# tests (--gtest_list_tests) once and writes the CTest tests that run them,
# one process per GoogleTest suite (and engine), so that a process start
# (the sanitizers, Qt, the ODBC drivers) is paid once per suite instead of
# once per test. A suite of more than SPLIT tests is cut into parts of
# about equal size, so that one long process does not become the tail of a
# parallel run. Each test still gets its own database (the fixtures copy a
# template per test).
#
# Names: <engine>.<Suite> for a suite (<Suite> alone without a database),
# <engine>.<Suite>.<n> for the parts of a cut suite. COST orders a run that
# has no timings of its own yet (a fresh clone), so that the long processes
# start first: the seconds COSTS_FILE gives for the name, measured on an
# earlier run, else the number of tests times the engine's weight.
#
# Input: TEST_EXECUTABLE, CTEST_FILE, WORKING_DIR, ENGINES (comma-separated,
# empty for a program without a database), SPLIT, TIMEOUT, DISCOVERY_TIMEOUT,
# COSTS_FILE (lines "<name> <seconds>"; # starts a comment).

cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list the tests of ${TEST_EXECUTABLE} (${result}):\n${output}")
endif()

# The suites in the program's order, each with its tests. Test and suite
# names are C++ identifiers with '/' and digits for the instantiated ones;
# a value printed after '#' is a comment of gtest's and is dropped.
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite})
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

if(ENGINES STREQUAL "")
  set(engines "-")
else()
  string(REPLACE "," ";" engines "${ENGINES}")
endif()
set(weight_sqlite 1)
set(weight_mariadb 2)
set(weight_postgresql 3)
set(weight_- 1)

if(COSTS_FILE AND EXISTS "${COSTS_FILE}")
  file(STRINGS "${COSTS_FILE}" cost_lines REGEX "^[^#]")
  foreach(line IN LISTS cost_lines)
    if(line MATCHES "^([^ ]+) +([0-9]+)")
      set("measured_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endif()

set(script "")
macro(add_suite_test name filter count)
  foreach(engine IN LISTS engines)
    if(engine STREQUAL "-")
      set(test_name "${name}")
      string(CONCAT properties "ENVIRONMENT_MODIFICATION [==[QT_QPA_PLATFORM=set:offscreen]==]"
                               " FIXTURES_REQUIRED templates_sqlite")
    else()
      set(test_name "${engine}.${name}")
      string(CONCAT properties "ENVIRONMENT [==[RETAIL_TEST_ENGINE=${engine}]==]"
                               " ENVIRONMENT_MODIFICATION [==[QT_QPA_PLATFORM=set:offscreen]==]"
                               " LABELS ${engine} FIXTURES_REQUIRED templates_${engine}")
    endif()
    if(DEFINED "measured_${test_name}")
      set(cost "${measured_${test_name}}")
    else()
      math(EXPR cost "${count} * ${weight_${engine}}")
    endif()
    string(APPEND script
      "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]"
      " TIMEOUT ${TIMEOUT} COST ${cost} ${properties})\n")
  endforeach()
endmacro()

foreach(suite IN LISTS suites)
  set(tests ${tests_${suite}})
  list(LENGTH tests count)
  if(count EQUAL 0)
    continue()
  endif()
  if(count LESS_EQUAL SPLIT)
    add_suite_test("${suite}" "${suite}.*" ${count})
    continue()
  endif()
  # Parts of about equal size, in the program's order.
  math(EXPR parts "(${count} + ${SPLIT} - 1) / ${SPLIT}")
  set(first 0)
  foreach(part RANGE 1 ${parts})
    math(EXPR last "(${count} * ${part}) / ${parts} - 1")
    set(filter "")
    foreach(index RANGE ${first} ${last})
      list(GET tests ${index} test)
      if(filter STREQUAL "")
        set(filter "${suite}.${test}")
      else()
        string(APPEND filter ":${suite}.${test}")
      endif()
    endforeach()
    math(EXPR size "${last} - ${first} + 1")
    add_suite_test("${suite}.${part}" "${filter}" ${size})
    math(EXPR first "${last} + 1")
  endforeach()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
