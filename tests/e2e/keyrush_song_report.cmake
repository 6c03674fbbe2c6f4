# A song imported from a MIDI file of SECONDS at BPM plays to its result under --autoplay --report
# when no --frames is given, and the bot plays every one of its NOTES tiles: a song longer than the
# demo's three minutes reports, and the last tile of a slow one (whose view holds more music than
# the end timer's seconds) is played before the run ends.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND python3 "${WRITER}" "${WORK}/song.mid" --seconds ${SECONDS} --bpm ${BPM} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "could not write the MIDI file")
endif()
execute_process(COMMAND "${KEYRUSH}" --headless --offline --data-dir "${WORK}/data" --import "${WORK}/song.mid"
                RESULT_VARIABLE code OUTPUT_VARIABLE line ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the import failed (${code}):\n${line}\n${err}")
endif()
string(JSON id GET "${line}" id)
execute_process(COMMAND "${KEYRUSH}" --headless --offline --data-dir "${WORK}/data" --autoplay --song "${id}"
                        --report "${WORK}/report.json"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT EXISTS "${WORK}/report.json")
  message(FATAL_ERROR "the song gave no report (exit ${code}):\n${err}")
endif()
file(READ "${WORK}/report.json" report)
string(JSON notes GET "${report}" notes)
string(JSON hit GET "${report}" tilesHit)
if(NOT notes EQUAL NOTES OR NOT hit EQUAL NOTES)
  message(FATAL_ERROR "the report should have all ${NOTES} tiles hit:\n${report}")
endif()
