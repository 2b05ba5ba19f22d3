# The protections of Debian's own builds (dpkg-buildflags with hardening=+all): stack protector,
# _FORTIFY_SOURCE, full RELRO with immediate binding, and a position-independent executable.
# scripts/check-hardening.sh reads them back from a built binary.
option(MIVONEL_HARDENING "Build with the hardening flags of Debian's own builds" ON)
if(NOT MIVONEL_HARDENING)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Wformat-security)
add_link_options(-Wl,-z,relro -Wl,-z,now)

# glibc's checked functions need an optimised build, and the sanitizers bring interceptors of
# their own for the same functions.
if(NOT MIVONEL_SANITIZE AND NOT MIVONEL_FUZZ)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  set(MIVONEL_FORTIFIED TRUE)
endif()
