# Builds TARGET in BUILD_DIR and passes when the build fails with EXPECTED in its output.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE failed)
string(FIND "${out}${err}" "${EXPECTED}" at)
if(NOT failed)
  message(FATAL_ERROR "${TARGET} was built: nothing refused it")
elseif(at EQUAL -1)
  message(FATAL_ERROR "${TARGET} failed, but not with \"${EXPECTED}\":\n${out}${err}")
endif()
