# The maker's addresses used by the info dialog and the update check. Packagers may
# set other values (-DZW_UPDATE_BASE_URL=...); tests pass their own settings.
set(ZW_HOMEPAGE_URL "https://www.haselwerk.de" CACHE STRING "Homepage shown and opened by the info dialog")
set(ZW_UPDATE_BASE_URL "https://www.haselwerk.de/download/" CACHE STRING
  "Folder of the update server holding zwilling.ver and zwilling.zip, ending in /")
set(ZW_CONTACT_NAME "Haselwerk Zwilling" CACHE STRING "Display name of the contact address")
set(ZW_CONTACT_ADDRESS "zwilling@haselwerk.de" CACHE STRING "Mail address of the maker")
# A distribution's package is updated by its package manager: the update check then
# only says so.
option(ZW_DISTRIBUTION_BUILD "Updates come through the package manager" OFF)
set(ZW_UPDATE_USER_AGENT "" CACHE STRING "User-Agent sent by the update check (empty: Zwilling/<version> (Haselwerk))")
set(zw_distribution_build 0)
if(ZW_DISTRIBUTION_BUILD)
  set(zw_distribution_build 1)
endif()
# Known to update_settings.cpp alone, so a changed address recompiles that one file.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/ui/update_settings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  ZW_HOMEPAGE_URL="${ZW_HOMEPAGE_URL}" ZW_UPDATE_BASE_URL="${ZW_UPDATE_BASE_URL}"
  ZW_CONTACT_NAME="${ZW_CONTACT_NAME}" ZW_CONTACT_ADDRESS="${ZW_CONTACT_ADDRESS}"
  ZW_UPDATE_USER_AGENT="${ZW_UPDATE_USER_AGENT}" ZW_DISTRIBUTION_BUILD=${zw_distribution_build})
