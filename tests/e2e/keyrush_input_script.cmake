# keyrush --headless --song kr_twinkle --input-script s.txt --print-state: Space at 5 s pauses the
# run under the pause popup; Escape a second later resumes it, and after the 3-2-1 it plays on.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/paused.txt" "5.00 key down Space\n5.05 key up Space\n")
file(WRITE "${WORK}/resumed.txt" "5.00 key down Space\n5.05 key up Space\n6.00 key down Escape\n6.05 key up Escape\n")
foreach(run paused resumed)
  # The resumed run goes on past its 3-2-1.
  set(frames)
  if(run STREQUAL "resumed")
    set(frames --frames 660)
  endif()
  execute_process(
    COMMAND "${KEYRUSH}" --headless --offline --song kr_twinkle --input-script "${WORK}/${run}.txt" --print-state
            --data-dir "${WORK}/${run}" ${frames}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "keyrush exited with ${code}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "{\"screen\".*" state "${out}")
  string(JSON screen_${run} GET "${state}" screen)
  string(JSON ended_${run} GET "${state}" run ended)
  string(JSON paused_${run} GET "${state}" run paused)
  string(JSON song_${run} GET "${state}" run song)
endforeach()
if(NOT screen_paused STREQUAL "Pause" OR NOT paused_paused OR ended_paused OR NOT song_paused STREQUAL "kr_twinkle")
  message(FATAL_ERROR "Space at 5 s: expected the pause popup over a paused run of kr_twinkle, got screen "
                      "${screen_paused}, paused ${paused_paused}, ended ${ended_paused}, song ${song_paused}")
endif()
if(NOT screen_resumed STREQUAL "OnManager" OR paused_resumed OR ended_resumed)
  message(FATAL_ERROR "Escape at 6 s: expected the run playing again, got screen ${screen_resumed}, "
                      "paused ${paused_resumed}, ended ${ended_resumed}")
endif()

# Escape before the first tap pauses; Resume (the first Enter shows the focus, the second presses
# it) brings the run back at once, with no 3-2-1 for a song not yet begun.
file(WRITE "${WORK}/early.txt" [=[
4.00 key down Escape
4.05 key up Escape
5.00 key down Return
5.05 key up Return
5.30 key down Return
5.35 key up Return
]=])
execute_process(
  COMMAND "${KEYRUSH}" --headless --offline --song kr_twinkle --input-script "${WORK}/early.txt" --print-state
          --data-dir "${WORK}/early" --frames 360 --verbose
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "{\"screen\".*" state "${out}")
string(JSON screen GET "${state}" screen)
string(JSON paused GET "${state}" run paused)
string(JSON started GET "${state}" run started)
if(NOT code EQUAL 0 OR NOT err MATCHES "Run paused: kr_twinkle.*Run resumed: kr_twinkle" OR NOT screen STREQUAL "OnManager"
   OR paused OR started)
  message(FATAL_ERROR "Escape before the first tap and Resume: expected the run back at once, waiting for its "
                      "first tap, got screen ${screen}, paused ${paused}, started ${started}\n${err}")
endif()

# A line the reader cannot take is a usage error naming the line.
file(WRITE "${WORK}/bad.txt" "1.0 key down Space\n0.5 key up Space\n")
execute_process(COMMAND "${KEYRUSH}" --headless --input-script "${WORK}/bad.txt" --data-dir "${WORK}/bad"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT err MATCHES "bad.txt: line 2: the time goes back")
  message(FATAL_ERROR "a bad script should exit 2 naming its line, got ${code}: ${err}")
endif()
