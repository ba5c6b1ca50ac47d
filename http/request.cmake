# The HTTP request routine, over the client in inet/, for tests and tools;
# and the client as a module that the program loads on first use, so that
# curl's libraries are not loaded before its window is shown.
add_library(kavoro_http_request http_request.cpp)
target_include_directories(kavoro_http_request PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kavoro_http_request PUBLIC kavoro_http kavoro_inet kavoro_text)
kavoro_gbk_literals(kavoro_http_request)

# Linked into the module as well as into programs.
set_target_properties(kavoro_text kavoro_net_api kavoro_inet PROPERTIES POSITION_INDEPENDENT_CODE ON)

include(GNUInstallDirs)
include(GenerateExportHeader)
if(WIN32)
  # A DLL beside the .exe, where Windows looks first.
  set(KAVORO_NETWORK_MODULE_DIR ${CMAKE_INSTALL_BINDIR})
else()
  # A private folder two levels below lib/: CPack's .deb runs ldconfig on
  # install and removal for a shared object in lib/ or a folder right below
  # it (taken for a multiarch folder), and a module is no library of the
  # system.
  set(KAVORO_NETWORK_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/kavoro/modules)
endif()
# Where the module is, seen from the program's folder: the same in the build
# tree as once installed.
file(RELATIVE_PATH network_module_from_program
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${KAVORO_NETWORK_MODULE_DIR})
if(network_module_from_program)
  string(APPEND network_module_from_program /)
endif()

add_library(kavoro_network MODULE network_module_entry.cpp)
generate_export_header(kavoro_network EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/http/kavoro_network_export.h)
target_include_directories(kavoro_network PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(kavoro_network PRIVATE kavoro_inet)
# It offers its one entry point and nothing of what it holds.
target_link_options(kavoro_network PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
set_target_properties(kavoro_network PROPERTIES
  PREFIX "" CXX_VISIBILITY_PRESET hidden
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${KAVORO_NETWORK_MODULE_DIR})
install(TARGETS kavoro_network LIBRARY DESTINATION ${KAVORO_NETWORK_MODULE_DIR})

# The loader, for the program.
if(WIN32)
  set(module_loading module_loading_win32.cpp)
else()
  set(module_loading module_loading_posix.cpp)
endif()
add_library(kavoro_network_loader STATIC network_module.cpp ${module_loading})
target_include_directories(kavoro_network_loader PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kavoro_network_loader PUBLIC kavoro_net_api kavoro_text PRIVATE ${CMAKE_DL_LIBS})
target_compile_definitions(kavoro_network_loader PRIVATE
  KAVORO_NETWORK_MODULE="${network_module_from_program}$<TARGET_FILE_NAME:kavoro_network>"
  KAVORO_NETWORK_MODULE_FILE="$<TARGET_FILE_NAME:kavoro_network>")
kavoro_gbk_literals(kavoro_network_loader)
# A program that loads it cannot run without it.
add_dependencies(kavoro_network_loader kavoro_network)
