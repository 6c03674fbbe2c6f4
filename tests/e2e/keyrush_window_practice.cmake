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
# The practice run paused by the keyboard once it is set up.
22.00 key down Space
22.05 key up Space
23.00 wheel 0
]=])
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} SDL_AUDIODRIVER=dummy
          "${KEYRUSH}" --offline --input-script "${WORK}/script.txt" --print-state --verbose --data-dir "${WORK}/data"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
execute_process(COMMAND kill ${openbox_pid} ${xvfb_pid})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "keyrush in the window exited with ${code}\n${out}\n${err}")
endif()
file(READ "${WORK}/data/prefs.json" prefs)
string(JSON visual ERROR_VARIABLE missing GET "${prefs}" VisualOffsetMs)
if(NOT visual EQUAL 15)
  message(FATAL_ERROR "the visual offset should be +15 ms after two steps and one in its calibration: ${prefs}")
endif()
if(NOT err MATCHES "Practice: kr_ode_to_joy at 70%.*Run paused: kr_ode_to_joy")
  message(FATAL_ERROR "the first row's Practice should start Ode to Joy at 70 % and Space pause it:\n${err}")
endif()
string(REGEX MATCH "{\"screen\".*" state "${out}")
string(JSON screen GET "${state}" screen)
string(JSON paused GET "${state}" run paused)
if(NOT screen STREQUAL "Pause" OR NOT paused)
  message(FATAL_ERROR "expected the practice run paused under the pause popup: ${state}")
endif()
