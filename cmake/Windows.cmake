# What the Windows program carries beside its code: the icon that Explorer and the taskbar show,
# at the sizes Windows picks from, and the version resource of its Properties dialog.
include_guard(GLOBAL)
enable_language(RC)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(TAVO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TAVO_ICOTOOL icotool REQUIRED)

set(TAVO_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)

# The icon drawn for each size's pixel grid, as for the desktop's icon theme, in one .ico. The
# largest size is stored as PNG, as Windows expects.
function(tavo_windows_icon output)
  set(dir ${PROJECT_BINARY_DIR}/windows-icon)
  set(pngs)
  set(inputs)
  foreach(size IN LISTS TAVO_WINDOWS_ICON_SIZES)
    set(svg ${dir}/${size}.svg)
    set(png ${dir}/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/make-icon.py svg ${size} ${svg}
      COMMAND ${TAVO_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-icon.py
      VERBATIM)
    list(APPEND inputs ${png})
    if(size EQUAL 256)
      list(APPEND pngs --raw=${png})
    else()
      list(APPEND pngs ${png})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${TAVO_ICOTOOL} --create --output=${output} ${pngs}
    DEPENDS ${inputs}
    VERBATIM)
endfunction()

# tavo_windows_program(TARGET): a GUI program (no console window) with the icon, the version
# resource and a manifest.
function(tavo_windows_program target)
  set(TAVO_WINDOWS_ICON ${PROJECT_BINARY_DIR}/tavo-unfollow.ico)
  tavo_windows_icon(${TAVO_WINDOWS_ICON})
  set(TAVO_WINDOWS_MANIFEST ${PROJECT_SOURCE_DIR}/resources/windows/tavo-unfollow.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/tavo-unfollow.rc.in
                 ${PROJECT_BINARY_DIR}/tavo-unfollow.rc @ONLY)
  set_source_files_properties(${PROJECT_BINARY_DIR}/tavo-unfollow.rc PROPERTIES
    OBJECT_DEPENDS "${TAVO_WINDOWS_ICON};${TAVO_WINDOWS_MANIFEST}")
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/tavo-unfollow.rc)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
