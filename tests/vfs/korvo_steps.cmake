# korvo_steps.cmake -- what the `korvo` end-to-end scripts share: run the binary, check what it printed.
# Needs KORVO (the korvo binary); KORVO_EMULATOR, when given, runs it (Wine).

# run(STATUS OUT_VAR ARGS...): runs korvo with ARGS, fails the script unless
# it exits with STATUS (a signal is never a status); OUT_VAR receives
# standard output and error. A caller may set korvo_launcher to a command
# that korvo runs under (an environment, a resource limit).
function(run expect_rc out_var)
  execute_process(COMMAND ${korvo_launcher} ${KORVO_EMULATOR} "${KORVO}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expect_rc)
    message(FATAL_ERROR "korvo ${ARGN}: status ${rc}, wanted ${expect_rc}\n${out}${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# expect(TEXT PATTERN): fails the script unless TEXT matches PATTERN.
function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "wanted /${pattern}/ in:\n${text}")
  endif()
endfunction()

# check(STATUS PATTERN ARGS...): one row of a table of cases: korvo ARGS
# exits with STATUS and prints something matching PATTERN.
function(check expect_rc pattern)
  run(${expect_rc} out ${ARGN})
  expect("${out}" "${pattern}")
endfunction()
