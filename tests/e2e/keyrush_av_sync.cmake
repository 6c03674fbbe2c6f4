# keyrush --headless --autoplay with the music clock off real time (--audio-clock-rate) and a
# stalled frame (--hitch): the view keeps to the music, so the bot still hits every tile for 3
# stars, and the report's drift stays within 5 ms.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(check name)
  execute_process(
    COMMAND "${KEYRUSH}" --headless --offline --autoplay --song kr_turkish_march --report "${WORK}/${name}.json"
            --data-dir "${WORK}/${name}" ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "keyrush ${ARGN} exited with ${code}\n${out}\n${err}")
  endif()
  file(READ "${WORK}/${name}.json" report)
  string(JSON all GET "${report}" allTilesHit)
  string(JSON stars GET "${report}" stars)
  string(JSON maxMs GET "${report}" drift maxMs)
  string(JSON samples GET "${report}" drift samples)
  string(JSON perfect GET "${report}" judgements perfect)
  if(NOT all OR NOT stars EQUAL 3 OR maxMs GREATER 5 OR samples LESS 1000 OR perfect LESS 1)
    message(FATAL_ERROR "keyrush ${ARGN}: every tile, 3 stars and drift within 5 ms expected:\n${report}")
  endif()
endfunction()

# One run for both (the benchmark bench_av_sync plays the other rates and hitches).
check(hitch --audio-clock-rate 1.002 --hitch 250@20)
