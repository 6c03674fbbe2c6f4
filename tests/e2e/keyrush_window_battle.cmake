# The Battle tab in the real window (Xvfb + openbox), against a battle server started on a free
# loopback port: the player taps Find a match, meets the server's bot, plays the room's song (the
# bot at the keys) and sees the verdict over the result; the report carries the battle.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid 1280x1024)
if(display STREQUAL "")
  return()
endif()
start_openbox(${display} "${WORK}" openbox_pid)

execute_process(COMMAND sh -c "\"${SERVER}\" --port 0 --bot-after 1 >\"${WORK}/server.out\" 2>\"${WORK}/server.err\" & echo $!"
                OUTPUT_VARIABLE server_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(port "")
foreach(try RANGE 100)
  file(READ "${WORK}/server.out" listening)
  if(listening MATCHES "\"listening\":([0-9]+)")
    set(port ${CMAKE_MATCH_1})
    break()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
endforeach()
if(port STREQUAL "")
  execute_process(COMMAND kill ${server_pid} ${openbox_pid} ${xvfb_pid})
  message(FATAL_ERROR "the battle server did not start")
endif()

# Canvas points (1080 x 1920, from the top left): the daily reward's Claim, the Battle tab in the
# bar, then the online card's Find a match. The last line keeps the run going (a run with a script
# lasts until a second after its last line); the report ends it once the result has shown.
file(WRITE "${WORK}/script.txt" [=[
3.00 touch down 0 320 1428
3.05 touch up 0
4.00 touch down 0 180 1800
4.05 touch up 0
5.00 touch down 0 780 1522
5.05 touch up 0
140.00 pointer 540 960
]=])
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} SDL_AUDIODRIVER=dummy
          "${KEYRUSH}" --battle ws://127.0.0.1:${port} --autoplay --ads never --input-script "${WORK}/script.txt"
          --report "${WORK}/report.json" --screenshot "${WORK}/result.png" --verbose --data-dir "${WORK}/data"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 170)
execute_process(COMMAND kill ${server_pid} ${openbox_pid} ${xvfb_pid})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "keyrush in the window exited with ${code}\n${out}\n${err}")
endif()
if(NOT err MATCHES "Battle: connecting to ws://127.0.0.1:${port}.*Battle: the run started.*Battle: the verdict: won")
  message(FATAL_ERROR "no battle found, played and won from the Battle tab:\n${err}")
endif()
file(READ "${WORK}/report.json" report)
string(JSON won GET "${report}" battle won)
string(JSON players LENGTH "${report}" battle players)
string(JSON updates GET "${report}" battle liveUpdates)
string(JSON rating GET "${report}" battle ratingAfter)
string(JSON tiles GET "${report}" allTilesHit)
if(NOT won OR NOT players EQUAL 2 OR updates LESS 20 OR NOT rating GREATER 1000 OR NOT tiles)
  message(FATAL_ERROR "the report's battle: won ${won}, ${players} players, ${updates} live updates, rating ${rating}, "
                      "all tiles hit ${tiles}\n${report}")
endif()
if(NOT EXISTS "${WORK}/result.png")
  message(FATAL_ERROR "no picture of the result")
endif()
