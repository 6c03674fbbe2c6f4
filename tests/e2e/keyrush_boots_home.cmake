# A fresh data folder boots through the splash into the home screen; a second run reads the
# profile the first wrote, and a corrupt profile is kept aside while the game still boots.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_game out_var)
  execute_process(
    COMMAND "${KEYRUSH}" --headless --offline --frames 120 --print-state --data-dir "${WORK}/data"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "keyrush exited with ${code}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_home state)
  # A fresh day's reward opens its popup over the home screen.
  string(JSON screen GET "${state}" screen)
  if(NOT screen STREQUAL "Music_" AND NOT screen STREQUAL "Reward_")
    message(FATAL_ERROR "expected the home screen, got '${screen}'\n${state}")
  endif()
  foreach(stage GameStarted GameVersions GameConfigs GameLocalization UserData GameStates GameStoreData)
    string(JSON done GET "${state}" stages ${stage})
    if(NOT done)
      message(FATAL_ERROR "stage ${stage} not done\n${state}")
    endif()
  endforeach()
endfunction()

run_game(first)
expect_home("${first}")
if(NOT EXISTS "${WORK}/data/userdata")
  message(FATAL_ERROR "no profile written by the first run")
endif()
file(READ "${WORK}/data/userdata" profile_after_first)

run_game(second)
expect_home("${second}")
string(JSON launches GET "${second}" analytics engine 6 parameters times)
if(NOT launches EQUAL 2)
  message(FATAL_ERROR "the second run should count launch 2, got ${launches}\n${second}")
endif()

file(WRITE "${WORK}/data/userdata" "this is not a profile")
run_game(third)
expect_home("${third}")
file(GLOB kept "${WORK}/data/userdata.corrupt-*")
if(NOT kept)
  message(FATAL_ERROR "the unreadable profile was not kept aside")
endif()
