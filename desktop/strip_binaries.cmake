# Run by CPack on the staged files before it packs them. Each binary's debug
# symbols go beside the package, in debug/.build-id/NN/REST.debug (the
# layout a debugger searches when given that folder as its debug-file
# directory), and the binary keeps a debug link to that file. The binary is
# then stripped as Debian's own packages are: what relocation does not need,
# and the compiler's version notes.
find_program(objcopy objcopy REQUIRED)
find_program(readelf readelf REQUIRED)
set(debug_root ${CPACK_PACKAGE_DIRECTORY}/debug/.build-id)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  file(READ ${file} magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  execute_process(COMMAND ${readelf} -n ${file} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${file} has no build ID to find its debug symbols by")
  endif()
  set(debug ${debug_root}/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  get_filename_component(debug_dir ${debug} DIRECTORY)
  file(MAKE_DIRECTORY ${debug_dir})
  execute_process(COMMAND ${objcopy} --only-keep-debug --compress-debug-sections ${file} ${debug}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${objcopy} --strip-unneeded --remove-section=.comment --remove-section=.note
    --add-gnu-debuglink=${debug} ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
