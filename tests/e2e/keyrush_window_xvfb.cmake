# The real SDL window on a virtual display (Xvfb), driven by an input script: Space pauses the run
# and the pause popup is walked by keys to Restart; P pauses the new run and Enter resumes it after
# the 3-2-1; F11 goes fullscreen. The log and the state printed at exit say so.
# Without Xvfb (a machine the test set-up did not prepare) the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid)
if(display STREQUAL "")
  return()
endif()

file(WRITE "${WORK}/script.txt" [=[
# The focus starts on Resume; Down goes to Restart.
4.00 key down Space
4.05 key up Space
4.60 key down Down
4.65 key up Down
5.00 key down Return
5.05 key up Return
# The new run paused with P and resumed with Enter on Resume (the 3-2-1 runs to about 10.3 s; real time, so a slow machine has a second to spare).
6.80 key down P
6.85 key up P
7.30 key down Return
7.35 key up Return
11.50 key down F11
11.55 key up F11
]=])
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} SDL_AUDIODRIVER=dummy
          "${KEYRUSH}" --offline --song kr_twinkle --input-script "${WORK}/script.txt" --print-state --verbose
          --data-dir "${WORK}/data"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
execute_process(COMMAND kill ${xvfb_pid})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "keyrush in the window exited with ${code}\n${out}\n${err}")
endif()
string(REGEX MATCH "{\"screen\".*" state "${out}")
string(JSON screen GET "${state}" screen)
string(JSON paused GET "${state}" run paused)
string(JSON ended GET "${state}" run ended)
string(JSON fullscreen GET "${state}" window fullscreen)
if(NOT err MATCHES "Run paused: kr_twinkle.*Run restarted: kr_twinkle.*Run paused: kr_twinkle.*Run resumed: kr_twinkle")
  message(FATAL_ERROR "the run was not paused, restarted from the popup, paused and resumed:\n${err}")
endif()
if(NOT screen STREQUAL "OnManager" OR paused OR ended OR NOT fullscreen)
  message(FATAL_ERROR "expected the run going on, fullscreen: screen ${screen}, paused ${paused}, ended ${ended}, "
                      "fullscreen ${fullscreen}")
endif()
file(READ "${WORK}/data/prefs.json" prefs)
string(JSON remembered GET "${prefs}" WindowFullscreen)
if(NOT remembered EQUAL 1)
  message(FATAL_ERROR "fullscreen should be remembered for the next launch: ${prefs}")
endif()
