# Run after a test executable links: lists its GoogleTest suites and writes one CTest test per
# suite. A process per test case would pay the start of Qt (QApplication, plugins, fonts) about
# 1,500 times per run, several CPU-minutes in all; a suite shares one process and keeps its
# fixtures' own set-up per case, so nothing a case relies on changes.
#
# Inputs: EXE (the executable), TARGET (its name, the tests' prefix), OUT (the file to write),
# WORKDIR (where the tests run), TIMEOUT (discovery time limit in seconds).
execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT ${TIMEOUT})
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${out}\n${err}")
endif()
string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a typed or parameterised suite
  # adds "  # TypeParam = ..." after it); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    # A suite of several workstations saving at once runs four processes of its own: it takes
    # four of the run's slots, so that the machine is not loaded past what its waits allow.
    set(slots "")
    if(suite MATCHES "Concorrentes$")
      set(slots " PROCESSORS 4")
    endif()
    string(APPEND script
      "add_test([=[${TARGET}.${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${TARGET}.${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen${slots})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
