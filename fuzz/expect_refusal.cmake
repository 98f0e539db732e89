# cmake -DREPLAY=<target> -DINPUT=<path> -DREASON=<regex> -P expect_refusal.cmake: passes only
# when the replay of INPUT ends with a failure whose message matches REASON.
execute_process(COMMAND "${REPLAY}" "${INPUT}" RESULT_VARIABLE status ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "${REASON}")
  message(FATAL_ERROR "Expected the replay of ${INPUT} to fail saying '${REASON}'; "
                      "it ended with '${status}' and said: ${said}")
endif()
