# Real key presses (xdotool, through the X server) into the game's window under a window manager
# (openbox) on a virtual display: punctuation and keypad keys chosen as lane keys reach their lanes,
# and the start tile takes its key while another lane key is held (once holding the first lane's
# key, once the last's, so that one of the two holds a key that is not the start tile's); a quick
# Alt+Enter on a focused song's heart goes fullscreen and favourites nothing, where Enter alone does.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid 1366x768)
if(display STREQUAL "")
  return()
endif()
start_openbox("${display}" "${WORK}" openbox_pid)

function(xdo)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} xdotool ${ARGN} OUTPUT_VARIABLE out ERROR_QUIET TIMEOUT 10)
  set(xdo_out "${out}" PARENT_SCOPE)
endfunction()

# Runs the game with ARGN for SECONDS (an input script with nothing but its end), with the lane keys
# ; , keypad-1 and keypad-2; once its window has the keyboard, waits WAIT seconds and sends KEYS
# (xdotool arguments, one command). The state it printed at exit goes to STATE_VAR.
function(play name seconds wait keys state_var)
  file(MAKE_DIRECTORY "${WORK}/${name}")
  file(WRITE "${WORK}/${name}/prefs.json" "{\"LaneKeys\": \";,Comma,Keypad1,Keypad2\"}\n")
  file(WRITE "${WORK}/${name}.txt" "${seconds} wheel 0\n")
  string(JOIN " " args ${ARGN})
  execute_process(
    COMMAND sh -c "DISPLAY=:${display} SDL_AUDIODRIVER=dummy \"${KEYRUSH}\" --offline ${args} --input-script \"${WORK}/${name}.txt\" --print-state --verbose --data-dir \"${WORK}/${name}\" >\"${WORK}/${name}.out\" 2>\"${WORK}/${name}.err\" & echo $!"
    OUTPUT_VARIABLE game_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  find_game_window(${display} id)
  if(id STREQUAL "")
    execute_process(COMMAND kill ${game_pid})
    message(FATAL_ERROR "${name}: no game window")
  endif()
  xdo(windowactivate --sync ${id})
  xdo(windowfocus --sync ${id})
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep ${wait})
  separate_arguments(keys UNIX_COMMAND "${keys}")
  xdo(${keys})
  math(EXPR limit "${seconds} + 30")
  wait_for_exit(${game_pid} ${limit} exited)
  file(READ "${WORK}/${name}.out" out)
  file(READ "${WORK}/${name}.err" err)
  if(NOT exited)
    message(FATAL_ERROR "${name}: the game did not end\n${err}")
  endif()
  string(REGEX MATCH "{\"screen\".*" state "${out}")
  if(state STREQUAL "")
    message(FATAL_ERROR "${name}: no state printed\n${out}\n${err}")
  endif()
  set(${state_var} "${state}" PARENT_SCOPE)
endfunction()

# The run waits on its start tile (the game is at the start tile a few seconds after its window
# shows); one lane key is held down while the others are pressed in turn.
foreach(held semicolon KP_2)
  set(others semicolon comma KP_1 KP_2)
  list(REMOVE_ITEM others ${held})
  set(keys "keydown ${held} sleep 0.3")
  foreach(key ${others})
    string(APPEND keys " key --delay 80 ${key} sleep 0.2")
  endforeach()
  string(APPEND keys " keyup ${held}")
  play(start-${held} 14 8 "${keys}" state --song kr_ode_to_joy)
  string(JSON started GET "${state}" run started)
  if(NOT started)
    message(FATAL_ERROR "holding ${held}, the lane keys ; , keypad-1 and keypad-2 did not start the run: ${state}")
  endif()
endforeach()

# Home: Escape closes the daily reward, nine Tabs reach the first song's heart, a quick Alt+Enter
# (Alt let go before Enter) goes fullscreen, then Enter alone favourites the song.
set(keys "key --delay 120 Escape sleep 1")
foreach(tab RANGE 1 9)
  string(APPEND keys " key --delay 60 Tab sleep 0.15")
endforeach()
string(APPEND keys " sleep 0.5 keydown alt keydown Return keyup alt keyup Return sleep 1.5 key --delay 80 Return")
play(alt-enter 18 7 "${keys}" state)
execute_process(COMMAND kill ${openbox_pid})
execute_process(COMMAND kill ${xvfb_pid})
string(JSON fullscreen GET "${state}" window fullscreen)
string(JSON favourites GET "${state}" songs favoriteSongs)
if(NOT fullscreen)
  message(FATAL_ERROR "the quick Alt+Enter did not go fullscreen: ${state}")
endif()
if(NOT favourites MATCHES "^\\[ *\"kr_ode_to_joy\" *\\]$")
  message(FATAL_ERROR "expected only Enter to favourite the first song (the ninth Tab on its heart), not Alt+Enter: "
                      "favourites ${favourites}")
endif()
