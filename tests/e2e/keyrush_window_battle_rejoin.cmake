# A player in the real window (Xvfb + openbox) joins a friend's room by its code, and the game is
# killed with SIGKILL mid-song. Started again on the same data folder, it claims its seat back from
# the Battle tab, plays the rest of the song from where the room is and takes the verdict; the
# friend (headless, the bot at the keys) sees the score from before the kill and after it.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid 1280x1024)
if(display STREQUAL "")
  return()
endif()
start_openbox(${display} "${WORK}" openbox_pid)
set(pids ${openbox_pid} ${xvfb_pid})

# Ends what this test started and fails with `why`.
macro(fail why)
  execute_process(COMMAND kill ${pids} ERROR_QUIET)
  message(FATAL_ERROR "${why}")
endmacro()

# Waits up to `seconds` for `file` to match `regex`; `var` gets the regex's first group (or the whole
# match when it has none), and is empty when the file never matched.
function(wait_for_match file regex seconds var)
  math(EXPR tries "${seconds} * 10")
  foreach(try RANGE ${tries})
    if(EXISTS "${file}")
      file(READ "${file}" text)
      if(text MATCHES "${regex}")
        set(found "${CMAKE_MATCH_0}")
        if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
          set(found "${CMAKE_MATCH_1}")
        endif()
        set(${var} "${found}" PARENT_SCOPE)
        return()
      endif()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  set(${var} "" PARENT_SCOPE)
endfunction()

# Starts the shell command line in the background; `pid_var` gets its process id.
function(start_background command_line pid_var)
  execute_process(COMMAND sh -c "${command_line} & echo $!" OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${pid_var} ${pid} PARENT_SCOPE)
endfunction()

start_background("\"${SERVER}\" --port 0 >\"${WORK}/server.out\" 2>\"${WORK}/server.err\"" server_pid)
list(APPEND pids ${server_pid})
wait_for_match("${WORK}/server.out" "\"listening\":([0-9]+)" 10 port)
if(port STREQUAL "")
  fail("the battle server did not start")
endif()
set(url ws://127.0.0.1:${port})

# The friend makes the room and prints its code.
start_background("\"${KEYRUSH}\" --headless --autoplay --battle ${url} --battle-create --song kr_twinkle \
--data-dir \"${WORK}/friend\" --report \"${WORK}/friend.json\" --log-file \"${WORK}/friend.log\" \
>\"${WORK}/friend.out\" 2>\"${WORK}/friend.err\"" friend_pid)
list(APPEND pids ${friend_pid})
wait_for_match("${WORK}/friend.out" "\"invite\":\"([A-Z0-9]+)\"" 30 code)
if(code STREQUAL "")
  fail("no invitation code from the friend")
endif()

# The player joins in the window, and is killed a few seconds into the song.
set(window_env DISPLAY=:${display} SDL_AUDIODRIVER=dummy)
string(JOIN " " window_env_line ${window_env})
start_background("env ${window_env_line} \"${KEYRUSH}\" --battle ${url} --battle-join ${code} \
--autoplay --ads never --data-dir \"${WORK}/player\" --log-file \"${WORK}/player-killed.log\" \
>/dev/null 2>\"${WORK}/player-killed.err\"" killed_pid)
list(APPEND pids ${killed_pid})
wait_for_match("${WORK}/player-killed.log" "Battle: the run started" 60 started)
if(started STREQUAL "")
  fail("the window's battle did not start")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 5)
execute_process(COMMAND kill -KILL ${killed_pid})
wait_for_exit(${killed_pid} 5 gone)
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)

# Started again as a player would, naming only the server: the seat kept in the data folder is
# claimed from the Battle tab. With a report the window ends once the result has shown.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${window_env}
          "${KEYRUSH}" --battle ${url} --autoplay --ads never --data-dir "${WORK}/player" --report "${WORK}/player.json"
          --screenshot "${WORK}/result.png" --log-file "${WORK}/player.log"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
wait_for_exit(${friend_pid} 60 friend_done)
execute_process(COMMAND kill ${server_pid} ${openbox_pid} ${xvfb_pid})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the game started again exited with ${code}\n${out}\n${err}")
endif()
if(NOT friend_done)
  message(FATAL_ERROR "the friend's game did not end")
endif()
file(READ "${WORK}/player.log" log)
if(NOT log MATCHES "Battle: claiming back the seat.*Battle: rejoined room.*Battle: the run started.*Battle: the verdict: lost")
  message(FATAL_ERROR "the seat was not claimed back and played to the verdict:\n${log}")
endif()

file(READ "${WORK}/player.json" mine)
file(READ "${WORK}/friend.json" theirs)
string(JSON rejoined GET "${mine}" battle rejoined)
string(JSON won GET "${mine}" battle won)
string(JSON all_hit GET "${mine}" allTilesHit)
string(JSON played GET "${mine}" score)
string(JSON friend_won GET "${theirs}" battle won)
string(JSON friend_score GET "${theirs}" score)
string(JSON friend_updates GET "${theirs}" battle liveUpdates)
if(NOT rejoined OR won OR NOT all_hit OR NOT friend_won OR friend_updates LESS 100)
  message(FATAL_ERROR "rejoined ${rejoined}, won ${won}, all tiles hit ${all_hit}; the friend won ${friend_won} "
                      "with ${friend_updates} live updates\n${mine}\n${theirs}")
endif()
# The friend's view of the end holds the player's whole score: what it had before the kill and what
# it played after coming back.
string(JSON players GET "${theirs}" battle players)
string(JSON count LENGTH "${players}")
set(player_final -1)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON score GET "${players}" ${i} score)
  if(NOT score EQUAL friend_score)
    set(player_final ${score})
  endif()
endforeach()
if(count LESS 2 OR NOT played GREATER 0 OR NOT player_final GREATER played)
  message(FATAL_ERROR "the friend saw the player end on ${player_final}, the run after the rejoin scored ${played}\n${theirs}")
endif()
# The run after the rejoin kept the room's clock: its song's time zero is the friend's.
string(JSON zero GET "${mine}" battle startedAtUnixMs)
string(JSON friend_zero GET "${theirs}" battle startedAtUnixMs)
math(EXPR apart "${zero} - ${friend_zero}")
if(apart LESS -20 OR apart GREATER 20)
  message(FATAL_ERROR "the song's time zero after the rejoin was ${apart} ms from the friend's")
endif()
if(NOT EXISTS "${WORK}/result.png")
  message(FATAL_ERROR "no picture of the result")
endif()
