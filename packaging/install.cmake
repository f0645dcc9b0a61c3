# Installation into the FHS places, and the Debian package built from it.
install(TARGETS zwilling RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/help/zwilling-hilfe.html DESTINATION ${CMAKE_INSTALL_DATADIR}/zwilling)
# The help beside the program in the build folder too, where the program looks first.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zwilling-hilfe.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/help/zwilling-hilfe.html ${CMAKE_BINARY_DIR}/zwilling-hilfe.html
  DEPENDS ${CMAKE_SOURCE_DIR}/help/zwilling-hilfe.html VERBATIM)

# The desktop entry of the installed program.
# By name: the package installs into /usr/bin, which every session has on PATH.
set(ZW_EXEC "zwilling %f")
file(READ ${CMAKE_SOURCE_DIR}/packaging/de.haselwerk.zwilling.desktop.in zw_entry)
string(REPLACE "@ZW_EXEC@" "${ZW_EXEC}" zw_entry "${zw_entry}")
file(WRITE ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.desktop.new "${zw_entry}")
file(COPY_FILE ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.desktop.new
  ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.desktop ONLY_IF_DIFFERENT)
install(FILES ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zwilling-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zwilling.xml)
# The files that name the version take it from the project.
foreach(f zwilling.1 de.haselwerk.zwilling.metainfo.xml changelog.Debian)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${f}.in ${CMAKE_BINARY_DIR}/packaging/${f} @ONLY)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG and PNG renderings of it.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/haselwerk-zwilling.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(ZW_RSVG_CONVERT rsvg-convert REQUIRED)
set(zw_pngs)
foreach(size 16 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}/haselwerk-zwilling.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}
    COMMAND ${ZW_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/packaging/haselwerk-zwilling.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/haselwerk-zwilling.svg VERBATIM)
  list(APPEND zw_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The program carries them as its window icon where the icon theme has none (a
# program started from its build folder).
if(ZW_GUI)
  qt_add_resources(zw_ui zw_icons PREFIX /icons BASE ${CMAKE_BINARY_DIR}/packaging/icons FILES ${zw_pngs})
endif()

# The German manual page zwilling(1), compressed as Debian wants it.
find_program(ZW_GZIP gzip REQUIRED)
set(zw_man ${CMAKE_BINARY_DIR}/packaging/zwilling.1.gz)
add_custom_command(OUTPUT ${zw_man}
  COMMAND ${ZW_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/zwilling.1 > ${zw_man}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/zwilling.1 VERBATIM)
install(FILES ${zw_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)

# Debian documentation files.
set(zw_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${zw_changelog}
  COMMAND ${ZW_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog.Debian > ${zw_changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian VERBATIM)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${zw_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zwilling)
add_custom_target(zw_packaging_files ALL DEPENDS ${zw_pngs} ${zw_man} ${zw_changelog} ${CMAKE_BINARY_DIR}/zwilling-hilfe.html)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zwilling)
set(CPACK_PACKAGE_VENDOR Haselwerk)
set(CPACK_PACKAGE_CONTACT "${ZW_CONTACT_NAME} <${ZW_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copies and synchronises folder trees")
# The extended description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zwilling copies and synchronises a source folder tree into a destination tree,\nwith selection rules, incremental backups into dated or numbered folders,\njobs stored in script files and unattended runs from the command line.\nThe user interface and the run log are German.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, desktop-file-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
