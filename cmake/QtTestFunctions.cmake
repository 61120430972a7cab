# Writes the tests of one Qt Test program, one for each of its test
# functions, so that CTest runs them side by side and gives each the
# suite's time limit. Run after the program is built:
#
#   cmake -D EXE=<program> -D NAME=<test prefix> -D DIR=<working folder>
#         -D OUT=<file CTest includes> -P QtTestFunctions.cmake
#
# The names are "<NAME>.<function>"; "<program> <function>" runs one
# (initTestCase and cleanupTestCase run with each).
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "${EXE}" -functions
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} -functions failed (${status}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listed}")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(test "${NAME}.${CMAKE_MATCH_1}")
    string(APPEND text "add_test([=[${test}]=] [=[${EXE}]=] [=[${CMAKE_MATCH_1}]=])\n"
                       "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${DIR}]=] "
                       "ENVIRONMENT QT_QPA_PLATFORM=offscreen SKIP_REGULAR_EXPRESSION [=[^SKIP   :]=])\n")
  endif()
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "${EXE} lists no test functions")
endif()
file(WRITE "${OUT}" "${text}")
