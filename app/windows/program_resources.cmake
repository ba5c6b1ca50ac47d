# The resources of kavoro.exe: its icon, made at build time from the icon
# theme's PNGs by icotool (icoutils), its version, with Chinese
# descriptions, and the window backend's manifest. Sets
# KAVORO_PROGRAM_RESOURCES to the .rc files to build into the program.
find_program(KAVORO_ICOTOOL icotool REQUIRED)

set(icons ${PROJECT_SOURCE_DIR}/desktop/icons/hicolor)
set(icon_file ${CMAKE_CURRENT_BINARY_DIR}/kavoro.ico)
set(icon_pngs)
foreach(size 16 24 32 48 64 128)
  list(APPEND icon_pngs ${icons}/${size}x${size}/apps/kavoro.png)
endforeach()
# The largest as PNG within the icon, as Windows has read since Vista: a
# tenth of its bitmap's size.
add_custom_command(OUTPUT ${icon_file}
  COMMAND ${KAVORO_ICOTOOL} --create --output=${icon_file} ${icon_pngs} --raw=${icons}/256x256/apps/kavoro.png
  DEPENDS ${icon_pngs} ${icons}/256x256/apps/kavoro.png
  COMMENT "Making kavoro.ico")

set(KAVORO_ICON_FILE ${icon_file})
# The installer shows it too.
set(KAVORO_PROGRAM_ICON_FILE ${icon_file} CACHE INTERNAL "")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kavoro.rc.in ${CMAKE_CURRENT_BINARY_DIR}/kavoro.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kavoro.rc PROPERTIES OBJECT_DEPENDS ${icon_file})
set(KAVORO_PROGRAM_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/kavoro.rc ${KAVORO_WINDOW_MANIFEST_RC})
