# The input device of the KWin tests: a small client of KWin's fake input protocol, whose
# description Plasma's protocol package installs, built from it with wayland-scanner.
if(TARGET kwinfakeinput)
    return()
endif()
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KWinFakeInput REQUIRED IMPORTED_TARGET wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
find_package(PlasmaWaylandProtocols REQUIRED)
set(protocol ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/protocol)
set(generated ${CMAKE_CURRENT_BINARY_DIR}/protocol/fake-input)
add_custom_command(OUTPUT ${generated}-client-protocol.h ${generated}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${protocol} ${generated}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${protocol} ${generated}-protocol.c
    DEPENDS ${protocol} VERBATIM)
add_executable(kwinfakeinput ${CMAKE_CURRENT_LIST_DIR}/kwinfakeinput.cpp
    ${generated}-client-protocol.h ${generated}-protocol.c)
target_include_directories(kwinfakeinput PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/protocol)
target_link_libraries(kwinfakeinput PRIVATE PkgConfig::KWinFakeInput muruteka_warnings)
