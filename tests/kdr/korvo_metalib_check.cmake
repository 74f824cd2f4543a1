# Runs `korvo metalib` with ARGS (a |-separated list) and checks its exit status, a pattern on
# standard output or standard error, and optionally standard output against
# a file byte for byte. Used by the `korvo metalib` tests.
#   cmake -DKORVO=... [-DKORVO_EMULATOR=...] -DARGS=... -DSTATUS=n [-DSTDOUT_RE=...] [-DSTDERR_RE=...]
#         [-DSTDOUT_FILE=...] -P korvo_metalib_check.cmake
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${KORVO_EMULATOR} ${KORVO} metalib ${args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "korvo metalib ${args}: exit status ${status}, expected ${STATUS}\nstderr: ${err}")
endif()
if(DEFINED STDOUT_RE AND NOT out MATCHES "${STDOUT_RE}")
  message(FATAL_ERROR "korvo metalib ${args}: standard output does not match '${STDOUT_RE}':\n${out}")
endif()
if(DEFINED STDERR_RE AND NOT err MATCHES "${STDERR_RE}")
  message(FATAL_ERROR "korvo metalib ${args}: standard error does not match '${STDERR_RE}':\n${err}")
endif()
if(DEFINED STDOUT_FILE)
  # Compared through a file: the output holds GBK bytes that must stay as they are.
  execute_process(COMMAND ${KORVO_EMULATOR} ${KORVO} metalib ${args} OUTPUT_FILE ${STDOUT_FILE}.out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${STDOUT_FILE}.out ${STDOUT_FILE_EXPECTED}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "korvo metalib ${args}: output differs from ${STDOUT_FILE_EXPECTED}")
  endif()
endif()
