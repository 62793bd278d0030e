# The installed documents. The manual page's source names the default
# prefix's paths (so that man ./zudu.6 reads right) and the project's version;
# the copy in the build tree names the paths this build installs to.
# Writes a generated file only when its text changes, so that nothing is
# rebuilt or reinstalled for an unchanged one; the text is taken as it is.
function(zudu_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old_text)
    if(old_text STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

set(manual_source ${PROJECT_SOURCE_DIR}/zudu.6)
set(zudu_manual_page ${PROJECT_BINARY_DIR}/man/zudu.6)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manual_source})
file(READ ${manual_source} manual)

if(NOT manual MATCHES "(^|\n)\\.TH ZUDU 6 [0-9-]+ \"ZUDU ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "zudu.6: the .TH line must say \"ZUDU ${PROJECT_VERSION}\", the project's version")
endif()
foreach(default_path /usr/local/bin/zudu /usr/local/share/zudu/ZUDU.COM)
  string(FIND "${manual}" "${default_path}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "zudu.6 no longer names ${default_path}: the installed copy could not name this build's paths")
  endif()
endforeach()
string(REPLACE /usr/local/bin/zudu ${CMAKE_INSTALL_PREFIX}/${ZUDU_INSTALL_BINDIR}/zudu manual "${manual}")
string(REPLACE /usr/local/share/zudu/ ${CMAKE_INSTALL_FULL_DATADIR}/zudu/ manual "${manual}")
string(REPLACE /usr/local/share/doc/zudu/ ${CMAKE_INSTALL_FULL_DOCDIR}/ manual "${manual}")
zudu_write_if_changed(${zudu_manual_page} "${manual}")

# The history's newest entry is the version being built.
set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_versions REGEX "^## ")
list(GET changelog_versions 0 newest_entry)
if(NOT newest_entry MATCHES "^## ${PROJECT_VERSION} \\([0-9]+-[0-9]+-[0-9]+\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest entry must be \"## ${PROJECT_VERSION} (date)\", not \"${newest_entry}\"")
endif()
