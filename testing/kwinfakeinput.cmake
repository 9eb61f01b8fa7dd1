# The input device of the KWin tests: a small client of KWin's fake input protocol, whose
# description Plasma's protocol package installs.
if(TARGET kwinfakeinput)
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/waylandclient.cmake)
find_package(PlasmaWaylandProtocols REQUIRED)
muruteka_wayland_client(kwinfakeinput ${CMAKE_CURRENT_LIST_DIR}/kwinfakeinput.cpp
    ${PLASMA_WAYLAND_PROTOCOLS_DIR}/fake-input.xml wayland-client)
