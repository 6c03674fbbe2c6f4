# start_xvfb(WORK DISPLAY_VAR PID_VAR [WxH]): a virtual display for a window test (1024x1024 unless
# a size is given). Xvfb picks a free display and writes its number to WORK/display. Without Xvfb
# the calling test is skipped.
function(start_xvfb work display_var pid_var)
  set(size 1024x1024)
  if(ARGC GREATER 3)
    set(size "${ARGV3}")
  endif()
  find_program(XVFB Xvfb)
  if(NOT XVFB)
    message("SKIP: no Xvfb")
    set(${display_var} "" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND sh -c "\"${XVFB}\" -displayfd 1 -screen 0 ${size}x24 -nolisten tcp >\"${work}/display\" 2>\"${work}/xvfb.log\" & echo $!"
                  OUTPUT_VARIABLE xvfb_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(display "")
  foreach(try RANGE 100)
    file(READ "${work}/display" display)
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
  set(${display_var} "${display}" PARENT_SCOPE)
  set(${pid_var} "${xvfb_pid}" PARENT_SCOPE)
endfunction()

# start_openbox(DISPLAY WORK PID_VAR): the openbox window manager on that display, so windows get a
# title bar and are placed as on a desktop. Waits until it has taken the display.
function(start_openbox display work pid_var)
  find_program(OPENBOX openbox)
  if(NOT OPENBOX)
    message(FATAL_ERROR "openbox is not installed (scripts/install-deps.sh installs it)")
  endif()
  execute_process(COMMAND sh -c "DISPLAY=:${display} \"${OPENBOX}\" --sm-disable >\"${work}/openbox.log\" 2>&1 & echo $!"
                  OUTPUT_VARIABLE openbox_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  # A window manager marks the root window with _NET_SUPPORTING_WM_CHECK once it runs.
  foreach(try RANGE 100)
    # A bounded wait: xprop can block while the window manager holds the server during its start.
    execute_process(COMMAND xprop -display :${display} -root _NET_SUPPORTING_WM_CHECK
                    OUTPUT_VARIABLE check ERROR_QUIET TIMEOUT 5)
    if(check MATCHES "window id")
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endforeach()
  if(NOT check MATCHES "window id")
    execute_process(COMMAND kill ${openbox_pid})
    message(FATAL_ERROR "openbox did not take the display")
  endif()
  set(${pid_var} "${openbox_pid}" PARENT_SCOPE)
endfunction()

# wait_for_exit(PID SECONDS EXITED_VAR): waits up to SECONDS for the process to end; one still
# running then is ended, and EXITED_VAR is false.
function(wait_for_exit pid seconds exited_var)
  math(EXPR tries "${seconds} * 10")
  foreach(try RANGE ${tries})
    execute_process(COMMAND kill -0 ${pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
    if(NOT alive EQUAL 0)
      set(${exited_var} TRUE PARENT_SCOPE)
      return()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  execute_process(COMMAND kill ${pid})
  set(${exited_var} FALSE PARENT_SCOPE)
endfunction()

# find_game_window(DISPLAY ID_VAR): the game's window (titled "Key Rush <version>") on that display,
# waited for up to ten seconds; empty when it never shows.
function(find_game_window display id_var)
  set(id "")
  foreach(try RANGE 200)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} xdotool search --name "^Key Rush( |$)"
                    OUTPUT_VARIABLE ids ERROR_QUIET TIMEOUT 5)
    string(REGEX MATCH "[0-9]+" id "${ids}")
    if(NOT id STREQUAL "")
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endforeach()
  set(${id_var} "${id}" PARENT_SCOPE)
endfunction()
