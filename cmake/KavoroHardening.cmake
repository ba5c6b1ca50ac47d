# The hardening that Debian builds its packages with (dpkg-buildflags with
# hardening=+all): position-independent executables, a stack protector,
# read-only relocations bound at start, and the checked variants of the C
# library's string and memory functions. Fortification needs the optimiser
# and would only hide what the sanitizers report, so it is left out of
# unoptimised and sanitizer builds.
#
# Windows has its own: the PE linker knows no relro or bind-now, and takes
# address-space randomisation with 64-bit entropy and a non-executable data
# segment instead. Everything is linked statically, so that the program
# imports nothing but the system's DLLs: the C++ runtime, the threads and
# libssp, which the stack protector and fortification call into there.
if(WIN32)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-static -fstack-protector-strong LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)
  link_libraries(ssp)
  return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security)
if(NOT KAVORO_SANITIZE AND NOT KAVORO_TSAN)
  # CMake passes no CPPFLAGS, so the definition goes with the compile options.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
