# The real window under a window manager (openbox) on a virtual display, driven by an input script
# as a player would: in Settings the visual offset is stepped up twice and then once more in its
# calibration popup, whose Use this keeps it; on the song list the first row's Practice opens the
# speed picker, one step slower starts the song at 70 %, and Space pauses the practice run.
# Without Xvfb the test is skipped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/StartXvfb.cmake")
start_xvfb("${WORK}" display xvfb_pid)
if(display STREQUAL "")
  return()
endif()
start_openbox("${display}" "${WORK}" openbox_pid)

# Canvas points (1080 x 1920, from the top left).
file(WRITE "${WORK}/script.txt" [=[
# The daily reward's Claim, then the Settings tab.
5.00 touch down 0 320 1428
5.05 touch up 0
6.50 touch down 0 900 1800
6.55 touch up 0
# The visual offset's + twice, then its Calibrate; + once in the popup and Use this.
8.00 touch down 0 730 792
8.05 touch up 0
8.50 touch down 0 730 792
8.55 touch up 0
9.50 touch down 0 895 792
9.55 touch up 0
11.50 touch down 0 890 1200
11.55 touch up 0
12.20 touch down 0 340 1360
12.25 touch up 0
# The Songs tab, the first row's Practice, one step slower, Start practice.
13.50 touch down 0 540 1800
13.55 touch up 0
15.00 touch down 0 802 733
15.05 touch up 0
16.50 touch down 0 290 795
16.55 touch up 0
17.20 touch down 0 540 1305
17.25 touch up 0
# The game closes a second after its script's last line: this one keeps it open until it is told.
600.00 wheel 0
]=])
start_game(${display} "${WORK}" game game_pid --offline --input-script "${WORK}/script.txt" --print-state --verbose
           --data-dir "${WORK}/data")
# The practice run paused by the keyboard (a real key press) once it is set up, however long the
# set-up takes.
wait_for_text("${WORK}/game.err" "Run ready: kr_ode_to_joy" 120 ready ${game_pid})
if(ready)
  find_game_window(${display} id)
  foreach(xdo "windowactivate --sync ${id}" "windowfocus --sync ${id}" "key --delay 50 space")
    separate_arguments(xdo UNIX_COMMAND "${xdo}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} xdotool ${xdo} OUTPUT_QUIET ERROR_QUIET TIMEOUT 10)
  endforeach()
  wait_for_text("${WORK}/game.err" "Run ready: kr_ode_to_joy.*Run paused: kr_ode_to_joy" 60 paused ${game_pid})
endif()
end_game("${WORK}" game ${game_pid} code)
execute_process(COMMAND kill ${openbox_pid} ${xvfb_pid})
file(READ "${WORK}/game.out" out)
file(READ "${WORK}/game.err" err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "keyrush in the window exited with ${code}\n${out}\n${err}")
endif()
file(READ "${WORK}/data/prefs.json" prefs)
string(JSON visual ERROR_VARIABLE missing GET "${prefs}" VisualOffsetMs)
if(NOT visual EQUAL 15)
  message(FATAL_ERROR "the visual offset should be +15 ms after two steps and one in its calibration: ${prefs}")
endif()
if(NOT err MATCHES "Practice: kr_ode_to_joy at 70%.*Run ready: kr_ode_to_joy.*Run paused: kr_ode_to_joy")
  message(FATAL_ERROR "the first row's Practice should start Ode to Joy at 70 % and Space pause it:\n${err}")
endif()
string(REGEX MATCH "{\"screen\".*" state "${out}")
string(JSON screen GET "${state}" screen)
string(JSON paused GET "${state}" run paused)
if(NOT screen STREQUAL "Pause" OR NOT paused)
  message(FATAL_ERROR "expected the practice run paused under the pause popup: ${state}")
endif()
