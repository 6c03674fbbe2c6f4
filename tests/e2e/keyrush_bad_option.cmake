# A bad option value is a usage error: exit code 2 and a message naming the option.
file(MAKE_DIRECTORY "${WORK}")
foreach(args "--frames;abc" "--window;wide" "--no-such-option")
  execute_process(COMMAND "${KEYRUSH}" ${args} --headless --data-dir "${WORK}/data"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 2)
    message(FATAL_ERROR "keyrush ${args} exited with ${code}, not 2\n${out}\n${err}")
  endif()
  list(GET args 0 option)
  string(FIND "${err}" "${option}" where)
  if(where EQUAL -1)
    message(FATAL_ERROR "keyrush ${args}: the message does not name ${option}:\n${err}")
  endif()
endforeach()
