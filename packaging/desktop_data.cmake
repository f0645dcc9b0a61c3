# The desktop integration files (desktop entry template, MIME package, icon) are kept
# here as plain files for packagers and compiled into the program from the same
# files, so the installed copies and the ones the program writes for a user agree.
set(zw_desktop_data_files
  kDesktopEntryTemplate de.haselwerk.zwilling.desktop.in
  kMimePackageXml zwilling-mime.xml
  kProgramIconSvg haselwerk-zwilling.svg)
set(zw_desktop_data_header "${CMAKE_BINARY_DIR}/generated/persistence/desktop_data.h")
set(zw_desktop_data_text "#pragma once\n// Generated from packaging/ at configure time.\n\nnamespace zw::desktop_data {\n")
list(LENGTH zw_desktop_data_files zw_n)
math(EXPR zw_last "${zw_n} - 1")
foreach(i RANGE 0 ${zw_last} 2)
  math(EXPR j "${i} + 1")
  list(GET zw_desktop_data_files ${i} zw_name)
  list(GET zw_desktop_data_files ${j} zw_file)
  set(zw_path "${CMAKE_SOURCE_DIR}/packaging/${zw_file}")
  file(READ "${zw_path}" zw_content)
  string(APPEND zw_desktop_data_text
    "\ninline constexpr char ${zw_name}[] = R\"zwdata(${zw_content})zwdata\";\n")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${zw_path}")
endforeach()
string(APPEND zw_desktop_data_text "\n}  // namespace zw::desktop_data\n")
file(WRITE "${zw_desktop_data_header}.new" "${zw_desktop_data_text}")
file(COPY_FILE "${zw_desktop_data_header}.new" "${zw_desktop_data_header}" ONLY_IF_DIFFERENT)
target_include_directories(zw_persistence PRIVATE "${CMAKE_BINARY_DIR}/generated")
