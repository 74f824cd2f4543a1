# check_reach.cmake -- builds each probe target and expects it to fail with
# the given message. Run as: cmake -DBUILD_DIR=... "-DPROBES=target=regex;..." -P check_reach.cmake
foreach(probe IN LISTS PROBES)
  string(FIND "${probe}" "=" eq)
  string(SUBSTRING "${probe}" 0 ${eq} target)
  math(EXPR start "${eq} + 1")
  string(SUBSTRING "${probe}" ${start} -1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${target}: built, but it reaches another library's internals")
  endif()
  if(NOT "${out}${err}" MATCHES "${expected}")
    message(FATAL_ERROR "${target}: failed, but not with '${expected}':\n${out}${err}")
  endif()
  message(STATUS "${target}: refused as it should be")
endforeach()
message(STATUS "layers: every reach refused")
