# keyrush --headless --frames 30 --screenshot: exits 0 and leaves a PNG.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${KEYRUSH}" --headless --frames 30 --screenshot "${WORK}/out.png" --data-dir "${WORK}/data"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "keyrush exited with ${code}\n${out}\n${err}")
endif()
if(NOT EXISTS "${WORK}/out.png")
  message(FATAL_ERROR "no screenshot at ${WORK}/out.png\n${out}\n${err}")
endif()
file(READ "${WORK}/out.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${WORK}/out.png is not a PNG file (starts with ${signature})")
endif()
if(NOT IS_DIRECTORY "${WORK}/data")
  message(FATAL_ERROR "the data folder ${WORK}/data was not made")
endif()
