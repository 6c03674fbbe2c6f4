# Helpers for the window tests. Their waits are bounded by time, not by a count of tries, and are
# generous: a slow two-core machine under load may take seconds to start a server or show a window.

# seconds_now(VAR): the current time in whole seconds.
function(seconds_now var)
  string(TIMESTAMP now "%s" UTC)
  set(${var} ${now} PARENT_SCOPE)
endfunction()

# reap_with_this_test(PID...): ends the processes when this test's script ends, however it ends
# (a failed check stops the script at once; ctest ends it at its time-out), so that a failure
# leaves no server behind on the machine.
function(reap_with_this_test)
  # The shell's parent is this script's cmake.
  execute_process(COMMAND sh -c "echo $PPID" OUTPUT_VARIABLE test_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Each process is known by its start time too, so that a number used again is left alone.
  set(ends "")
  foreach(pid ${ARGN})
    execute_process(COMMAND cut -d " " -f 22 /proc/${pid}/stat OUTPUT_VARIABLE started
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(APPEND ends "[ \"$(cut -d ' ' -f 22 /proc/${pid}/stat 2>/dev/null)\" = '${started}' ] && kill ${pid}; ")
  endforeach()
  execute_process(COMMAND sh -c "(while kill -0 ${test_pid} 2>/dev/null; do sleep 0.5; done; ${ends}) >/dev/null 2>&1 &")
endfunction()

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
  reap_with_this_test(${xvfb_pid})
  # Xvfb writes the number once it takes connections.
  set(display "")
  seconds_now(start)
  math(EXPR deadline "${start} + 30")
  foreach(poll RANGE 1000000)
    file(READ "${work}/display" display)
    string(STRIP "${display}" display)
    seconds_now(now)
    if(NOT display STREQUAL "" OR now GREATER deadline)
      break()
    endif()
    execute_process(COMMAND kill -0 ${xvfb_pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
    if(NOT alive EQUAL 0)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endforeach()
  if(display STREQUAL "")
    file(READ "${work}/xvfb.log" log)
    message(FATAL_ERROR "Xvfb did not start:\n${log}")
  endif()
  set(${display_var} "${display}" PARENT_SCOPE)
  set(${pid_var} "${xvfb_pid}" PARENT_SCOPE)
endfunction()

# display_state(WORK PID VAR): whether the Xvfb with that PID still runs, and its log, for a failure
# message (a game that lost its display says only "XIO: fatal IO error").
function(display_state work pid var)
  execute_process(COMMAND kill -0 ${pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
  set(state "Xvfb has ended")
  if(alive EQUAL 0)
    set(state "Xvfb still runs")
  endif()
  file(READ "${work}/xvfb.log" log)
  set(${var} "${state}; its log:\n${log}" PARENT_SCOPE)
endfunction()

# start_openbox(DISPLAY WORK PID_VAR): the openbox window manager on that display, so windows get a
# title bar and are placed as on a desktop. Waits until it has taken the display; one that gave up
# on a display busy in its first moments is started again.
function(start_openbox display work pid_var)
  find_program(OPENBOX openbox)
  if(NOT OPENBOX)
    message(FATAL_ERROR "openbox is not installed (scripts/install-deps.sh installs it)")
  endif()
  seconds_now(start)
  math(EXPR deadline "${start} + 60")
  set(openbox_pid "")
  set(check "")
  foreach(attempt RANGE 1 3)
    execute_process(COMMAND sh -c "DISPLAY=:${display} \"${OPENBOX}\" --sm-disable >>\"${work}/openbox.log\" 2>&1 & echo $!"
                    OUTPUT_VARIABLE openbox_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
    reap_with_this_test(${openbox_pid})
    # A window manager marks the root window with _NET_SUPPORTING_WM_CHECK once it runs.
    foreach(poll RANGE 1000000)
      # A bounded wait: xprop can block while the window manager holds the server during its start.
      execute_process(COMMAND xprop -display :${display} -root _NET_SUPPORTING_WM_CHECK
                      OUTPUT_VARIABLE check ERROR_QUIET TIMEOUT 10)
      seconds_now(now)
      if(check MATCHES "window id" OR now GREATER deadline)
        break()
      endif()
      execute_process(COMMAND kill -0 ${openbox_pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
      if(NOT alive EQUAL 0)
        break()
      endif()
      execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
    endforeach()
    if(check MATCHES "window id" OR now GREATER deadline)
      break()
    endif()
  endforeach()
  if(NOT check MATCHES "window id")
    file(READ "${work}/openbox.log" log)
    message(FATAL_ERROR "openbox did not take the display:\n${log}")
  endif()
  set(${pid_var} "${openbox_pid}" PARENT_SCOPE)
endfunction()

# wait_for_exit(PID SECONDS EXITED_VAR): waits up to SECONDS for the process to end; one still
# running then is ended, and EXITED_VAR is false.
function(wait_for_exit pid seconds exited_var)
  seconds_now(start)
  math(EXPR deadline "${start} + ${seconds}")
  foreach(poll RANGE 1000000)
    execute_process(COMMAND kill -0 ${pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
    if(NOT alive EQUAL 0)
      set(${exited_var} TRUE PARENT_SCOPE)
      return()
    endif()
    seconds_now(now)
    if(now GREATER deadline)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  execute_process(COMMAND kill ${pid})
  set(${exited_var} FALSE PARENT_SCOPE)
endfunction()

# wait_for_text(FILE REGEX SECONDS FOUND_VAR [PID]): waits up to SECONDS until FILE (a log a process
# writes) matches REGEX; given the writer's PID, no longer than it runs.
function(wait_for_text file regex seconds found_var)
  seconds_now(start)
  math(EXPR deadline "${start} + ${seconds}")
  foreach(poll RANGE 1000000)
    set(writer_ended FALSE)
    if(ARGC GREATER 4)
      execute_process(COMMAND kill -0 ${ARGV4} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
      if(NOT alive EQUAL 0)
        set(writer_ended TRUE)
      endif()
    endif()
    if(EXISTS "${file}")
      file(READ "${file}" text)
      if(text MATCHES "${regex}")
        set(${found_var} TRUE PARENT_SCOPE)
        return()
      endif()
    endif()
    seconds_now(now)
    if(now GREATER deadline OR writer_ended)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
  set(${found_var} FALSE PARENT_SCOPE)
endfunction()

# find_game_window(DISPLAY ID_VAR): the game's window (titled "Key Rush <version>") on that display,
# waited for up to a minute; empty when it never shows.
function(find_game_window display id_var)
  set(id "")
  seconds_now(start)
  math(EXPR deadline "${start} + 60")
  foreach(poll RANGE 1000000)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:${display} xdotool search --name "^Key Rush( |$)"
                    OUTPUT_VARIABLE ids ERROR_QUIET TIMEOUT 10)
    string(REGEX MATCH "[0-9]+" id "${ids}")
    seconds_now(now)
    if(NOT id STREQUAL "" OR now GREATER deadline)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endforeach()
  set(${id_var} "${id}" PARENT_SCOPE)
endfunction()

# start_game(DISPLAY WORK NAME PID_VAR ARGS...): the game (KEYRUSH) with ARGS on that display, left
# running: its standard output goes to WORK/NAME.out, its errors to WORK/NAME.err, and its exit
# code to WORK/NAME.code once it ends. Ended with end_game.
function(start_game display work name pid_var)
  set(args "")
  foreach(arg ${ARGN})
    string(APPEND args " \"${arg}\"")
  endforeach()
  file(REMOVE "${work}/${name}.pid" "${work}/${name}.code")
  execute_process(COMMAND sh -c "(DISPLAY=:${display} SDL_AUDIODRIVER=dummy \"${KEYRUSH}\"${args} >\"${work}/${name}.out\" 2>\"${work}/${name}.err\" & echo $! >\"${work}/${name}.pid\"; wait $!; echo $? >\"${work}/${name}.code\") >/dev/null 2>&1 &")
  wait_for_text("${work}/${name}.pid" "[0-9]" 30 started)
  if(NOT started)
    message(FATAL_ERROR "${name}: the game did not start")
  endif()
  file(READ "${work}/${name}.pid" pid)
  string(STRIP "${pid}" pid)
  reap_with_this_test(${pid})
  set(${pid_var} "${pid}" PARENT_SCOPE)
endfunction()

# end_game(WORK NAME PID CODE_VAR): closes the game as its window's close button does (SDL takes
# SIGTERM for a quit) and waits for it; CODE_VAR is its exit code, or "none" when it did not end.
function(end_game work name pid code_var)
  execute_process(COMMAND kill -TERM ${pid} OUTPUT_QUIET ERROR_QUIET)
  wait_for_exit(${pid} 60 exited)
  set(code none)
  if(exited)
    wait_for_text("${work}/${name}.code" "[0-9]" 10 written)
    if(written)
      file(READ "${work}/${name}.code" code)
      string(STRIP "${code}" code)
    endif()
  endif()
  set(${code_var} "${code}" PARENT_SCOPE)
endfunction()
