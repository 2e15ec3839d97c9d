# Packages the installed component "tool" (cmake/Install.cmake) as a Debian .deb, and only that
# component, so nothing built for the tests can slip into it. The package is the Qt 5 build: its
# hand-named run-time dependencies and scripts/check-package.sh name Qt 5's packages.
include_guard(GLOBAL)

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${TAVO_INSTALL_COMPONENT};/")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "Tavo工具组")
set(CPACK_PACKAGE_CONTACT "${TAVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unfollow many Tavo accounts at once (Tavo批量取关)")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop tool with one window: paste the cookie of a logged-in
browser session, list your follow groups, tick the followed accounts of a
group and unfollow them all after one confirmation. Nothing is stored on disk.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps computes the linked libraries (Qt 5 Widgets and Gui, libcurl, ...); Qt Gui also
# brings the ICO plug-in of the window icon. It cannot see what is loaded at run time or read from
# the system: the WebP plug-in for avatars, the fonts the form's families map to, the certificate
# store.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt5-image-formats-plugins, fonts-noto-cjk, fonts-liberation, ca-certificates")
# The Ming face that 宋体 maps to first (without it the usage text falls back to Noto Serif CJK),
# and emoji in account names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming, fonts-noto-color-emoji")

include(CPack)
