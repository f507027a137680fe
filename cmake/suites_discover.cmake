# Run after a test executable links: lists its GoogleTest suites and writes CTest tests that
# each run a few whole suites in one process. A process per test case would pay the start of Qt
# (QApplication, plugins, fonts) and of the executable about 1,500 times per run, and even a
# process per suite pays it some 350 times, several CPU-minutes in all; a few suites share one
# process and keep their fixtures' own set-up per case, so nothing a case relies on changes (the
# whole executable also passes in one process). A failing test names its suites, and
# `build/test_x --gtest_filter=Suite.*` runs one of them alone.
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
# How many suites, and test cases, one process runs at most.
set(max_suites 8)
set(max_cases 16)
set(batch "")
set(batch_cases 0)
function(write_batch)
  if(NOT batch)
    return()
  endif()
  list(JOIN batch "+" name)
  list(TRANSFORM batch APPEND ".*")
  list(JOIN batch ":" filter)
  string(APPEND script
    "add_test([=[${TARGET}.${name}]=] [=[${EXE}]=] [=[--gtest_filter=${filter}]=])\n"
    "set_tests_properties([=[${TARGET}.${name}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]"
    " ENVIRONMENT QT_QPA_PLATFORM=offscreen${ARGV0})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()
set(suites "")
set(cases "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a typed or parameterised suite
  # adds "  # TypeParam = ..." after it); case lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
      continue()
    endif()
    list(APPEND suites "${suite}")
    list(APPEND cases 0)
  elseif(line MATCHES "^  [^ ]" AND suite AND NOT line MATCHES "^  DISABLED_")
    list(LENGTH cases n)
    math(EXPR last "${n} - 1")
    list(GET cases ${last} c)
    math(EXPR c "${c} + 1")
    list(REMOVE_AT cases ${last})
    list(APPEND cases ${c})
  endif()
endforeach()
list(LENGTH suites n)
if(n GREATER 0)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    list(GET suites ${i} suite)
    list(GET cases ${i} c)
    # A suite of several workstations saving at once runs four processes of its own: it runs
    # alone and takes four of the run's slots, so that the machine is not loaded past what its
    # waits allow.
    if(suite MATCHES "Concorrentes$")
      write_batch()
      set(batch "${suite}")
      write_batch(" PROCESSORS 4")
      set(batch "")
      set(batch_cases 0)
      continue()
    endif()
    list(LENGTH batch nb)
    math(EXPR together "${batch_cases} + ${c}")
    if(nb GREATER 0 AND (nb GREATER_EQUAL max_suites OR together GREATER max_cases))
      write_batch()
      set(batch "")
      set(batch_cases 0)
    endif()
    list(APPEND batch "${suite}")
    math(EXPR batch_cases "${batch_cases} + ${c}")
  endforeach()
  write_batch()
endif()
file(WRITE "${OUT}" "${script}")
