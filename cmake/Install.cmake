# Installs the tool as a desktop program (the binary and its keyring module, its desktop entry and AppStream metainfo,
# the icon in the hicolor theme at every size and as SVG, a manual page, the copyright and the
# changelog). Everything is in the one component "tool", which cmake/Package.cmake packages.
include_guard(GLOBAL)
include(GNUInstallDirs)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(TAVO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TAVO_GZIP gzip REQUIRED)
find_program(TAVO_DATE date REQUIRED)

set(TAVO_APP_ID com.tavo.BatchUnfollow)  # names the desktop entry, the metainfo and the theme icon
set(TAVO_INSTALL_COMPONENT tool)
set(TAVO_THEME_ICON_SIZES 16 24 32 48 64 128 256)
set(TAVO_MAINTAINER "Tavo工具组 <tools@tavo.com>")

set(tavo_resources ${PROJECT_SOURCE_DIR}/resources)
set(tavo_make_icon ${PROJECT_SOURCE_DIR}/scripts/make-icon.py)
set(tavo_generated ${PROJECT_BINARY_DIR}/desktop)
set(tavo_generated_files)

function(tavo_install_file file destination)
  install(FILES ${file} DESTINATION ${destination} COMPONENT ${TAVO_INSTALL_COMPONENT})
endfunction()

# Debian wants manual pages and the changelog compressed with the best ratio and no name or time
# stamp, so the package is the same whenever it is built.
function(tavo_install_gzipped file destination)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${TAVO_GZIP} -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  set(tavo_generated_files ${tavo_generated_files} ${file}.gz PARENT_SCOPE)
  tavo_install_file(${file}.gz ${destination})
endfunction()

# Each theme size is drawn on its own pixel grid by the script that draws the window icon, then
# rendered, so that small sizes stay crisp and no size is a scaled copy of another.
function(tavo_install_theme_icon size)
  set(dir ${tavo_generated}/icons/${size})
  set(svg ${dir}/${TAVO_APP_ID}.svg)
  if(size STREQUAL scalable)
    set(installed ${svg})
    set(render)
    set(theme_dir scalable)
  else()
    set(installed ${dir}/${TAVO_APP_ID}.png)
    set(render COMMAND ${TAVO_RSVG_CONVERT} --width ${size} --height ${size} --output ${installed} ${svg})
    set(theme_dir ${size}x${size})
  endif()
  add_custom_command(
    OUTPUT ${installed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND Python3::Interpreter ${tavo_make_icon} svg ${size} ${svg}
    ${render}
    DEPENDS ${tavo_make_icon}
    COMMENT "Drawing the ${theme_dir} theme icon"
    VERBATIM)
  set(tavo_generated_files ${tavo_generated_files} ${installed} PARENT_SCOPE)
  tavo_install_file(${installed} ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${theme_dir}/apps)
endfunction()

# The copyright file in Debian's machine-readable format, its licence text taken from LICENSE.
function(tavo_configure_copyright output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(FIND "${licence}" "Permission is hereby granted" grant_start)
  string(SUBSTRING "${licence}" ${grant_start} -1 grant)
  string(STRIP "${grant}" grant)
  string(REPLACE "\n\n" "\n.\n" grant "${grant}")  # an empty line of the text is " ." there
  string(REPLACE "\n" "\n " TAVO_LICENSE_TEXT " ${grant}")
  configure_file(${tavo_resources}/debian/copyright.in ${output} @ONLY)
endfunction()

execute_process(
  COMMAND ${TAVO_DATE} --utc --rfc-email --date ${TAVO_RELEASE_DATE}
  OUTPUT_VARIABLE TAVO_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

configure_file(${tavo_resources}/desktop/${TAVO_APP_ID}.metainfo.xml.in
               ${tavo_generated}/${TAVO_APP_ID}.metainfo.xml @ONLY)
configure_file(${tavo_resources}/man/${PROJECT_NAME}.1.in ${tavo_generated}/${PROJECT_NAME}.1 @ONLY)
configure_file(${tavo_resources}/debian/changelog.in ${tavo_generated}/changelog @ONLY)
tavo_configure_copyright(${tavo_generated}/copyright)

install(TARGETS tavo-unfollow
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT ${TAVO_INSTALL_COMPONENT})
# The keyring module, which the program finds from its own folder: bin/../lib/tavo-unfollow.
install(TARGETS tavo_keyring
  LIBRARY DESTINATION ${TAVO_PRIVATE_LIBDIR}
  COMPONENT ${TAVO_INSTALL_COMPONENT})
tavo_install_file(${tavo_resources}/desktop/${TAVO_APP_ID}.desktop ${CMAKE_INSTALL_DATADIR}/applications)
tavo_install_file(${tavo_generated}/${TAVO_APP_ID}.metainfo.xml ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TAVO_THEME_ICON_SIZES ITEMS scalable)
  tavo_install_theme_icon(${size})
endforeach()
tavo_install_gzipped(${tavo_generated}/${PROJECT_NAME}.1 ${CMAKE_INSTALL_MANDIR}/man1)
tavo_install_gzipped(${tavo_generated}/changelog ${CMAKE_INSTALL_DOCDIR})
tavo_install_file(${tavo_generated}/copyright ${CMAKE_INSTALL_DOCDIR})
add_custom_target(tavo_desktop_files ALL DEPENDS ${tavo_generated_files})
