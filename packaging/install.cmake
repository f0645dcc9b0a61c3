# Installation into the FHS places (the Debian package in debian/ installs from it).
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
foreach(f zwilling.1 zwilling.de.1 de.haselwerk.zwilling.metainfo.xml)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${f}.in ${CMAKE_BINARY_DIR}/packaging/${f} @ONLY)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/packaging/de.haselwerk.zwilling.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG and PNG renderings of it, which the program also carries as its
# window icon where the icon theme has none (a program started from its build folder).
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
if(ZW_GUI)
  qt_add_resources(zw_ui zw_icons PREFIX /icons BASE ${CMAKE_BINARY_DIR}/packaging/icons FILES ${zw_pngs})
endif()

# The manual pages zwilling(1), English and German, compressed as Debian wants them.
find_program(ZW_GZIP gzip REQUIRED)
set(zw_mans)
foreach(lang en de)
  if(lang STREQUAL en)
    set(zw_page zwilling.1)
    set(zw_man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    set(zw_page zwilling.${lang}.1)
    set(zw_man_dir ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endif()
  set(zw_man ${CMAKE_BINARY_DIR}/packaging/man/${lang}/zwilling.1.gz)
  add_custom_command(OUTPUT ${zw_man}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/man/${lang}
    COMMAND ${ZW_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/${zw_page} > ${zw_man}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${zw_page} VERBATIM)
  list(APPEND zw_mans ${zw_man})
  install(FILES ${zw_man} DESTINATION ${zw_man_dir})
endforeach()
add_custom_target(zw_packaging_files ALL DEPENDS ${zw_pngs} ${zw_mans} ${CMAKE_BINARY_DIR}/zwilling-hilfe.html)
