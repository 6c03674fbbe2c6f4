# keyrush --headless --autoplay --song ID --report: the bot finishes the song with every tile hit
# and 3 stars; a second run on the same data folder shows the saved best score. The second run names
# its paths relative to the folder it is started in, as a player in a shell would.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(play report data)
  execute_process(
    COMMAND "${KEYRUSH}" --headless --offline --autoplay --song "${SONG}" --report "${report}"
            --data-dir "${data}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "keyrush exited with ${code}\n${out}\n${err}")
  endif()
endfunction()

play("${WORK}/first.json" "${WORK}/data")
file(READ "${WORK}/first.json" first)
string(JSON all GET "${first}" allTilesHit)
string(JSON stars GET "${first}" stars)
string(JSON score GET "${first}" score)
string(JSON newBest GET "${first}" newBest)
if(NOT all OR NOT stars EQUAL 3 OR NOT newBest)
  message(FATAL_ERROR "first run of ${SONG} should hit every tile for 3 stars and a new best:\n${first}")
endif()

play("second.json" "data")
if(EXISTS "${WORK}/data/second.json" OR EXISTS "${WORK}/data/data")
  message(FATAL_ERROR "relative paths were taken inside the data folder")
endif()
file(READ "${WORK}/second.json" second)
string(JSON best GET "${second}" bestScore)
string(JSON newBest GET "${second}" newBest)
if(NOT best EQUAL score OR newBest)
  message(FATAL_ERROR "second run of ${SONG} should show the saved best ${score}:\n${second}")
endif()
