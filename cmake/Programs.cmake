# The game and its tools: each knows the build's version (keyrush/Version.h) and installs to bin/.
configure_file("${CMAKE_CURRENT_LIST_DIR}/Version.h.in" "${CMAKE_BINARY_DIR}/generated/keyrush/Version.h" @ONLY)
add_library(keyrush_version INTERFACE)
target_include_directories(keyrush_version INTERFACE "${CMAKE_BINARY_DIR}/generated")

# keyrush_install_program(target): a program of apps/ — warnings, the version header, bin/ in the build
# tree and an install rule.
function(keyrush_install_program target)
  target_compile_options(${target} PRIVATE ${KEYRUSH_WARNINGS})
  target_link_libraries(${target} PRIVATE keyrush_version)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()
