# One static library per source folder. Sources are picked up by glob so a new file in a folder
# needs no edit here; the folder names what it links, so a wrong-way include fails the build.
set(KEYRUSH_WARNINGS -Wall -Wextra)

# EXCLUDE names subfolders that are libraries of their own.
function(keyrush_library name dir)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${dir}/${sub}/")
  endforeach()
  if(NOT sources)
    # A folder whose code is still to come: headers only, so dependants already link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${KEYRUSH_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# A test program per folder: every *.cpp under tests/<folder>.
function(keyrush_test name dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${KEYRUSH_WARNINGS})
  target_link_libraries(${name} PRIVATE keyrush_test_support ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KEYRUSH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KEYRUSH_BINARY_DIR="${CMAKE_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "KEYRUSH_ASSETS=${KEYRUSH_ASSETS_DIR}")
endfunction()
