# korvo_steps.cmake -- what the `korvo` end-to-end scripts share: run the binary, check what it printed.
# Needs KORVO (the korvo binary).

# run(STATUS OUT_VAR ARGS...): runs korvo with ARGS, fails the script unless
# it exits with STATUS; OUT_VAR receives standard output and error.
function(run expect_rc out_var)
  execute_process(COMMAND "${KORVO}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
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
