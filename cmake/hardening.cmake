# The hardening that Debian's dpkg-buildflags gives its packages, set here so that a plain CMake
# build gets it too: a position-independent executable, stack protection, fortified libc calls
# in optimised builds, and a read-only relocation table bound at start-up.
option(MURUTEKA_HARDENING "Build with the distribution's hardening flags" ON)
if(NOT MURUTEKA_HARDENING)
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "MURUTEKA_HAS${flag}" result)
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
        add_compile_options(${flag})
    endif()
endforeach()
# Fortify works only when optimising, and would hide errors from AddressSanitizer.
if(NOT MURUTEKA_SANITIZE)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
        $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
