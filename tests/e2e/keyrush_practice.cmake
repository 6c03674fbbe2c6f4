# keyrush --practice-speed S --autoplay --song ID --report: the bot finishes every tile at half,
# three quarters and full speed on the music rendered at that speed; the report says practice and
# the speed, pays nothing and keeps the best score of the real run before it. A speed off the 5 %
# steps or outside 0.5 to 1 is refused.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(data "${WORK}/data")

function(run expect out_var)
  execute_process(COMMAND "${KEYRUSH}" --headless --offline --data-dir "${data}" ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expect)
    message(FATAL_ERROR "keyrush ${ARGN} exited with ${code}, not ${expect}\n${out}\n${err}")
  endif()
  set(${out_var} "${out}${err}" PARENT_SCOPE)
endfunction()

run(0 ignored --autoplay --song "${SONG}" --report "${WORK}/real.json")
file(READ "${WORK}/real.json" real)
string(JSON best GET "${real}" score)

foreach(speed 0.5 0.75 1)
  run(0 ignored --autoplay --song "${SONG}" --practice-speed ${speed} --report "${WORK}/practice.json")
  file(READ "${WORK}/practice.json" practice)
  string(JSON all GET "${practice}" allTilesHit)
  string(JSON marked GET "${practice}" practice)
  string(JSON at GET "${practice}" speed)
  string(JSON kept GET "${practice}" bestScore)
  string(JSON newBest GET "${practice}" newBest)
  string(JSON diamonds GET "${practice}" diamonds)
  if(NOT all OR NOT marked OR NOT at EQUAL speed OR NOT kept EQUAL best OR newBest OR NOT diamonds EQUAL 0)
    message(FATAL_ERROR "a practice run at ${speed} should hit every tile and save nothing:\n${practice}")
  endif()
endforeach()
# The song is made from MIDI: played by the synthesizer at the speed where a sound font is
# installed, else its recording stretched.
foreach(percent 050 075)
  if(NOT EXISTS "${data}/practice/${SONG}-${percent}-midi.ogg" AND NOT EXISTS "${data}/practice/${SONG}-${percent}.ogg")
    message(FATAL_ERROR "the practice music at ${percent} % is kept for the next practice")
  endif()
endforeach()

foreach(bad 0.45 0.77 2)
  run(2 message --song "${SONG}" --practice-speed ${bad})
  if(NOT message MATCHES "--practice-speed needs")
    message(FATAL_ERROR "--practice-speed ${bad} should be refused:\n${message}")
  endif()
endforeach()
