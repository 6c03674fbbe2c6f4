# Fails when a file under SOURCE_DIR includes a folder of a layer above its own. Every library
# shares the one src/ include root, so the compiler cannot catch a wrong-way include: this does.
#   cmake -DSOURCE_DIR=<folder holding the layer folders> -P CheckLayers.cmake
#
# The layers, lowest first: platform <- song <- app <- profile <- ui <- gameplay <- devtools.
# The front ends sit beside song (platform below them, nothing of the game); the protocol is
# apart: it includes only itself, and any layer may use it. The battle server stands on the
# platform and the protocol only.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()

set(below_platform "")
set(below_song platform)
set(below_frontend platform)
set(below_app platform song)
set(below_profile platform song app)
set(below_ui platform song app profile)
set(below_gameplay platform song app profile ui)
set(below_devtools platform song app profile ui gameplay)
set(below_battle platform)

file(GLOB layers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(problems "")
set(checked 0)
foreach(layer IN LISTS layers)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${layer}")
    continue()
  endif()
  if(layer STREQUAL "protocol")
    set(allowed protocol)
  elseif(DEFINED below_${layer})
    set(allowed ${layer} ${below_${layer}} protocol)
  else()
    list(APPEND problems "src/${layer} is a folder the layer table does not place")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp"
       "${SOURCE_DIR}/${layer}/*.cc" "${SOURCE_DIR}/${layer}/*.hpp")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" target "${line}")
      # Only the layer folders count; "google/protobuf/..." and the like are other projects'.
      if(NOT IS_DIRECTORY "${SOURCE_DIR}/${target}")
        continue()
      endif()
      if(NOT target IN_LIST allowed)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
        list(JOIN allowed ", " allowedText)
        list(APPEND problems "${file} includes ${header}: ${layer} may include only ${allowedText}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "Layering: ${count} include(s) run the wrong way:\n  ${listed}")
endif()
message(STATUS "Layering: ${checked} files, every include points down a layer")
