# The Windows program, cross-built with MinGW-w64 beside the Linux build (Debian's
# g++-mingw-w64-x86-64-posix), for the tests that run it under Wine.
option(MURUTEKA_WINDOWS "Cross-build the Windows program too, and test it under Wine" OFF)
if(NOT MURUTEKA_WINDOWS)
    return()
endif()
include(ExternalProject)
set(MURUTEKA_WINDOWS_EXE ${PROJECT_BINARY_DIR}/windows/muruteka.exe)
set(MURUTEKA_WINDOWS_TICKCLOCKTEST ${PROJECT_BINARY_DIR}/windows/tickclocktest.exe)
set(MURUTEKA_WINDOWS_PROBE ${PROJECT_BINARY_DIR}/windows/windowprobe.exe)
set(MURUTEKA_WINDOWS_ZIP
    ${PROJECT_BINARY_DIR}/windows/muruteka-${PROJECT_VERSION}-windows-x86_64.zip)
ExternalProject_Add(muruteka_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/windows
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release -DMURUTEKA_WERROR=${MURUTEKA_WERROR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${MURUTEKA_WINDOWS_EXE} ${MURUTEKA_WINDOWS_ZIP}
        ${MURUTEKA_WINDOWS_TICKCLOCKTEST} ${MURUTEKA_WINDOWS_PROBE})
