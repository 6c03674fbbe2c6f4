# A MIDI file dropped on the game's window by the XDND protocol, as a file manager drops it, on a
# virtual display (Xvfb): the game imports it into a song with its tiles and backing.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid)
if(display STREQUAL "")
  return()
endif()

# The window closes a second after the script's last line, time enough for the import.
file(WRITE "${WORK}/script.txt" "20.00 wheel 0\n")
execute_process(
  COMMAND sh -c "DISPLAY=:${display} SDL_AUDIODRIVER=dummy \"${KEYRUSH}\" --offline --verbose --input-script \"${WORK}/script.txt\" --data-dir \"${WORK}/data\" >\"${WORK}/out.txt\" 2>\"${WORK}/err.txt\" & echo $!"
  OUTPUT_VARIABLE game_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} "${DROP}" "Key Rush" "${MIDI}"
                RESULT_VARIABLE drop_code OUTPUT_VARIABLE drop_out ERROR_VARIABLE drop_err TIMEOUT 40)
wait_for_exit(${game_pid} 60 exited)
execute_process(COMMAND kill ${xvfb_pid})
file(READ "${WORK}/err.txt" err)
if(NOT drop_code EQUAL 0)
  message(FATAL_ERROR "the drop did not go through (${drop_code}): ${drop_out}${drop_err}\n${err}")
endif()
if(NOT exited)
  message(FATAL_ERROR "the game did not close after its script\n${err}")
endif()
string(REGEX MATCH "Imported [^\n]* as (my_[0-9a-f]+)" imported "${err}")
if(NOT imported)
  message(FATAL_ERROR "the dropped file was not imported:\n${err}")
endif()
set(id "${CMAKE_MATCH_1}")
foreach(made "imported/${id}.ogg" "imported/${id}.full.ogg" "${id}.deru")
  if(NOT EXISTS "${WORK}/data/${made}")
    message(FATAL_ERROR "the imported song lacks ${made}")
  endif()
endforeach()
