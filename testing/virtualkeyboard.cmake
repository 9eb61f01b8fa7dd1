# The virtual keyboard that the Wayland tests and the benchmark type with: a small client of the
# compositor's virtual keyboard protocol, built from its description with wayland-scanner.
# Whichever of the two folders comes first defines it.
if(TARGET virtualkeyboard)
    return()
endif()
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(WaylandKeyboard REQUIRED IMPORTED_TARGET wayland-client xkbcommon)
find_program(WAYLAND_SCANNER wayland-scanner)
if(NOT WAYLAND_SCANNER)
    message(FATAL_ERROR "wayland-scanner not found (Debian: libwayland-bin)")
endif()
set(protocol ${CMAKE_CURRENT_LIST_DIR}/virtual-keyboard-unstable-v1.xml)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/protocol)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/protocol/virtual-keyboard-unstable-v1)
add_custom_command(OUTPUT ${generated}-client-protocol.h ${generated}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${protocol} ${generated}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${protocol} ${generated}-protocol.c
    DEPENDS ${protocol} VERBATIM)
add_executable(virtualkeyboard ${CMAKE_CURRENT_LIST_DIR}/virtualkeyboard.cpp
    ${generated}-client-protocol.h ${generated}-protocol.c)
target_include_directories(virtualkeyboard PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/protocol)
target_link_libraries(virtualkeyboard PRIVATE PkgConfig::WaylandKeyboard muruteka_warnings)
