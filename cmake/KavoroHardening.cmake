# The hardening that Debian builds its packages with (dpkg-buildflags with
# hardening=+all): position-independent executables, a stack protector,
# read-only relocations bound at start, and the checked variants of the C
# library's string and memory functions. Fortification needs the optimiser
# and would only hide what the sanitizers report, so it is left out of
# unoptimised and sanitizer builds.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security)
if(NOT KAVORO_SANITIZE AND NOT KAVORO_TSAN)
  # CMake passes no CPPFLAGS, so the definition goes with the compile options.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
