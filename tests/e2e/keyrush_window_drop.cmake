# A MIDI file dropped on the game's window by the XDND protocol, as a file manager drops it, on a
# virtual display (Xvfb): the game imports it into a song with its tiles and backing, and closes
# cleanly when told to quit.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid)
if(display STREQUAL "")
  return()
endif()

start_game(${display} "${WORK}" game game_pid --offline --verbose --data-dir "${WORK}/data")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} "${DROP}" "Key Rush" "${MIDI}"
                RESULT_VARIABLE drop_code OUTPUT_VARIABLE drop_out ERROR_VARIABLE drop_err TIMEOUT 150)
# The import runs after the drop: the window is closed once the game says it is done.
if(drop_code EQUAL 0)
  wait_for_text("${WORK}/game.err" "Imported [^\n]* as my_|Could not import " 120 told ${game_pid})
endif()
end_game("${WORK}" game ${game_pid} code)
execute_process(COMMAND kill ${xvfb_pid})
file(READ "${WORK}/game.err" err)
if(NOT drop_code EQUAL 0)
  message(FATAL_ERROR "the drop did not go through (${drop_code}): ${drop_out}${drop_err}\n${err}")
endif()
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the game did not close cleanly when asked (${code})\n${err}")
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
