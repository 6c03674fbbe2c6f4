# The real window under a window manager (openbox) on a virtual display of SIZE (WxH): a first
# start opens the window with its title bar and frame wholly on the screen, the 9:16 shape kept and
# as big as the screen allows; a remembered place partly off the screen (the last session ran on a
# bigger one) is moved, and shrunk, back on. The window manager cannot shrink it below its minimum.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid "${SIZE}")
if(display STREQUAL "")
  return()
endif()
start_openbox("${display}" "${WORK}" openbox_pid)
string(REPLACE "x" ";" screen "${SIZE}")
list(GET screen 0 screen_w)
list(GET screen 1 screen_h)

# Runs the game until its script ends; the window it had then is in `window_var`.
function(run_window name script window_var)
  file(WRITE "${WORK}/${name}.txt" "${script}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} SDL_AUDIODRIVER=dummy
            "${KEYRUSH}" --offline --input-script "${WORK}/${name}.txt" --print-state --verbose --data-dir "${WORK}/data"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: keyrush exited with ${code}\n${out}\n${err}")
  endif()
  string(REGEX MATCH "{\"screen\".*" state "${out}")
  string(JSON window GET "${state}" window)
  set(${window_var} "${window}" PARENT_SCOPE)
endfunction()

# The window with its frame inside the screen, with a title bar, at 9:16 (within a pixel).
function(expect_on_screen name window)
  string(JSON x GET "${window}" x)
  string(JSON y GET "${window}" y)
  string(JSON w GET "${window}" width)
  string(JSON h GET "${window}" height)
  string(JSON top GET "${window}" frame 0)
  string(JSON left GET "${window}" frame 1)
  string(JSON bottom GET "${window}" frame 2)
  string(JSON right GET "${window}" frame 3)
  math(EXPR frame_x "${x} - ${left}")
  math(EXPR frame_y "${y} - ${top}")
  math(EXPR frame_r "${x} + ${w} + ${right}")
  math(EXPR frame_b "${y} + ${h} + ${bottom}")
  math(EXPR shape "${w} * 16 - ${h} * 9")
  if(top LESS 10)
    message(FATAL_ERROR "${name}: no title bar from the window manager: ${window}")
  endif()
  if(frame_x LESS 0 OR frame_y LESS 0 OR frame_r GREATER screen_w OR frame_b GREATER screen_h)
    message(FATAL_ERROR "${name}: the framed window is not wholly on the ${SIZE} screen: ${window}")
  endif()
  if(shape LESS -16 OR shape GREATER 16)
    message(FATAL_ERROR "${name}: the window lost its 9:16 shape: ${window}")
  endif()
  set(height ${h} PARENT_SCOPE)
endfunction()

# A first start. A screen taller than the window's own 960 pixels shows it as it is; a shorter
# one gets the tallest window that fits.
run_window(first "3.00 wheel 0\n" window)
expect_on_screen(first "${window}")
math(EXPR room "${screen_h} - 60")
if(screen_h GREATER 1100)
  if(NOT height EQUAL 960)
    message(FATAL_ERROR "first: the window shrank on a screen it fits: ${window}")
  endif()
elseif(height LESS room)
  message(FATAL_ERROR "first: the window is smaller than the screen allows (${room}): ${window}")
endif()

# The last session left the window low and right on a bigger screen, and larger than this one.
file(READ "${WORK}/data/prefs.json" prefs)
math(EXPR off_x "${screen_w} - 300")
math(EXPR off_y "${screen_h} - 400")
string(JSON prefs SET "${prefs}" WindowX "${off_x}")
string(JSON prefs SET "${prefs}" WindowY "${off_y}")
string(JSON prefs SET "${prefs}" WindowWidth "675")
string(JSON prefs SET "${prefs}" WindowHeight "1200")
file(WRITE "${WORK}/data/prefs.json" "${prefs}")
run_window(remembered "3.00 wheel 0\n" window)
expect_on_screen(remembered "${window}")

# The window manager asked to make the window tiny keeps it at the game's minimum, 360x640.
file(WRITE "${WORK}/shrink.txt" "4.00 wheel 0\n")
execute_process(
  COMMAND sh -c "DISPLAY=:${display} SDL_AUDIODRIVER=dummy \"${KEYRUSH}\" --offline --input-script \"${WORK}/shrink.txt\" --print-state --data-dir \"${WORK}/data\" >\"${WORK}/shrink.out\" 2>\"${WORK}/shrink.err\" & echo $!"
  OUTPUT_VARIABLE game_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_game_window(${display} id)
if(id STREQUAL "")
  execute_process(COMMAND kill ${game_pid})
  message(FATAL_ERROR "the game's window was not found (its title is \"Key Rush <version>\")")
endif()
# Past the moment the game hears of its frame and tells the window manager its minimum.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2.5)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} xdotool windowsize "${id}" 200 300 TIMEOUT 10)
wait_for_exit(${game_pid} 20 exited)
execute_process(COMMAND kill ${openbox_pid})
execute_process(COMMAND kill ${xvfb_pid})
file(READ "${WORK}/shrink.out" out)
string(REGEX MATCH "{\"screen\".*" state "${out}")
string(JSON w GET "${state}" window width)
string(JSON h GET "${state}" window height)
if(w LESS 360 OR h LESS 640)
  message(FATAL_ERROR "the window manager shrank the window below its minimum: ${w}x${h}")
endif()
