# Installs the tool as a desktop program (the binary, a desktop entry, the icon in the hicolor
# theme) and packages it as a Debian .deb. Everything is in the one component "tool", and the
# package takes only that component, so nothing built for the tests can slip into it.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(TAVO_APP_ID com.tavo.BatchUnfollow)  # names the desktop entry and the theme icon
set(TAVO_INSTALL_COMPONENT tool)
set(TAVO_THEME_ICON_SIZE 32)             # the window icon's one image is 32 x 32

set(tavo_desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
set(tavo_window_icon ${PROJECT_SOURCE_DIR}/resources/images/image.ico)
set(tavo_theme_icon_dir ${PROJECT_BINARY_DIR}/desktop)
set(tavo_theme_icon ${tavo_theme_icon_dir}/${TAVO_APP_ID}.png)

# The theme wants a PNG; it is made from the window icon so that the two never drift apart.
file(MAKE_DIRECTORY ${tavo_theme_icon_dir})
add_executable(tavo-icon-png ${tavo_desktop_dir}/IconToPng.cpp)
target_link_libraries(tavo-icon-png PRIVATE Qt5::Gui)
add_custom_command(
  OUTPUT ${tavo_theme_icon}
  COMMAND tavo-icon-png ${tavo_window_icon} ${tavo_theme_icon} ${TAVO_THEME_ICON_SIZE}
  DEPENDS tavo-icon-png ${tavo_window_icon}
  COMMENT "Making the theme icon ${TAVO_APP_ID}.png"
  VERBATIM)
add_custom_target(tavo_theme_icon ALL DEPENDS ${tavo_theme_icon})

install(TARGETS tavo-unfollow
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT ${TAVO_INSTALL_COMPONENT})
install(FILES ${tavo_desktop_dir}/${TAVO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT ${TAVO_INSTALL_COMPONENT})
install(FILES ${tavo_theme_icon}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${TAVO_THEME_ICON_SIZE}x${TAVO_THEME_ICON_SIZE}/apps
  COMPONENT ${TAVO_INSTALL_COMPONENT})

set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};${TAVO_INSTALL_COMPONENT};/")
set(CPACK_PACKAGE_NAME tavo-unfollow)
set(CPACK_PACKAGE_VENDOR "Tavo工具组")
set(CPACK_PACKAGE_CONTACT "Tavo工具组 <tools@tavo.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unfollow many Tavo accounts at once (Tavo批量取关)")
set(CPACK_PACKAGE_DESCRIPTION "A small desktop tool with one window: paste the cookie of a logged-in
browser session, list your follow groups, tick the followed accounts of a group and
unfollow them all after one confirmation. Nothing is stored on disk.")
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
