# keyrush --console "gem 1000" --print-state: the command runs once the home screen shows and the
# state printed at exit has 1000 more diamonds than a fresh profile's.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(run plain console)
  set(extra)
  if(run STREQUAL "console")
    set(extra --console "gem 1000")
  endif()
  execute_process(
    COMMAND "${KEYRUSH}" --headless --offline --frames 120 --print-state --data-dir "${WORK}/${run}" ${extra}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "keyrush exited with ${code}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "{\"screen\".*" state "${out}")
  string(JSON diamonds_${run} GET "${state}" diamonds)
endforeach()
math(EXPR expected "${diamonds_plain} + 1000")
if(NOT diamonds_console EQUAL expected)
  message(FATAL_ERROR "gem 1000 should give ${expected} diamonds, the state says ${diamonds_console}")
endif()
