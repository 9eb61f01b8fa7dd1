# A Debian package of the installed files: `cpack -G DEB` in a build folder, or scripts/package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME muruteka)
set(CPACK_PACKAGE_VENDOR "the muruteka developers")
set(CPACK_PACKAGE_CONTACT "muruteka developers <muruteka@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION} for two players")
# Wrapped for an 80-column terminal, as apt shows it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Two players share one keyboard and change their hands (rock, scissors,"
    "paper) at any moment. Every few milliseconds the hands are compared, and"
    "the winner of the step pushes the front line of a blue and red bar towards"
    "the other side. Escape pauses the match and sets its speed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries come from the binary itself (dpkg-shlibdeps); the font the window asks for does not.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)
# On a Wayland desktop Qt then draws the window itself, crisp at any scale, not through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# Debian keeps its games in /usr/games; a plain `cmake --install` keeps bin/, which is on the
# PATH for ~/.local too.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debiangames.cmake)
include(CPack)
