# The real SDL window on a virtual display (Xvfb), driven by an input script: Space pauses the run
# and Escape resumes it after the 3-2-1, F11 goes fullscreen; the state printed at exit says so.
# Without Xvfb (a machine the test set-up did not prepare) the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
find_program(XVFB Xvfb)
if(NOT XVFB)
  message("SKIP: no Xvfb")
  return()
endif()

# Xvfb picks a free display and writes its number to the pipe's file.
execute_process(COMMAND sh -c "\"${XVFB}\" -displayfd 1 -screen 0 1024x1024x24 -nolisten tcp >\"${WORK}/display\" 2>\"${WORK}/xvfb.log\" & echo $!"
                OUTPUT_VARIABLE xvfb_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(display "")
foreach(try RANGE 100)
  file(READ "${WORK}/display" display)
  string(STRIP "${display}" display)
  if(NOT display STREQUAL "")
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
endforeach()
if(display STREQUAL "")
  execute_process(COMMAND kill ${xvfb_pid})
  message(FATAL_ERROR "Xvfb did not start")
endif()

file(WRITE "${WORK}/script.txt" [=[
# paused with Space, resumed with Escape (the 3-2-1 runs to about 9 s)
5.00 key down Space
5.05 key up Space
6.00 key down Escape
6.05 key up Escape
9.60 key down F11
9.65 key up F11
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
if(NOT err MATCHES "Run paused: kr_twinkle" OR NOT err MATCHES "Run resumed: kr_twinkle")
  message(FATAL_ERROR "the run was not paused and resumed:\n${err}")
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
