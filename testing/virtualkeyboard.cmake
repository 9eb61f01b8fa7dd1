# The virtual keyboard that the Wayland tests and the benchmark type with: a small client of the
# compositor's virtual keyboard protocol. Whichever of the two folders comes first defines it.
if(TARGET virtualkeyboard)
    return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/waylandclient.cmake)
muruteka_wayland_client(virtualkeyboard ${CMAKE_CURRENT_LIST_DIR}/virtualkeyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/virtual-keyboard-unstable-v1.xml wayland-client xkbcommon)
