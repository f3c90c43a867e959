# The settings file's plain parts, for a backend that keeps its settings in a key file: the
# interface target vantorel_keyfile, whose sources every target that links it compiles in, as
# the seam's are. Its headers are included as "keyfile/<part>.h".
add_library(vantorel_keyfile INTERFACE)
target_include_directories(vantorel_keyfile INTERFACE ${CMAKE_CURRENT_LIST_DIR}/..)
foreach(part keyfile index cache lock replace paths program)
  target_sources(vantorel_keyfile INTERFACE ${CMAKE_CURRENT_LIST_DIR}/${part}.c)
endforeach()
target_link_libraries(vantorel_keyfile INTERFACE vantorel_seam)
