# The Debian package (tools/package builds it): laid out as Debian lays out a
# small game, with the copyright file and changelog every package carries and
# a compressed manual page. cpack -G DEB in a build configured with
# ZUDU_DEBIAN_PACKAGE makes it.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "A Debian package installs to /usr: configure with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
find_program(ZUDU_GZIP gzip REQUIRED)
find_program(ZUDU_DATE date REQUIRED)
set(maintainer "The ZUDU developers <no-mail@zudu.invalid>")
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/zudu)

# The copyright file in the machine-readable format: the licence's own text as
# its body, continuation lines indented, empty lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
zudu_write_if_changed(${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zudu

Files: *
Copyright: 2026 The ZUDU developers
License: Expat
 ${licence}
")

# The Debian changelog from CHANGELOG.md: each "## version (date)" is an
# entry, each "- " item a "  * " line, its continuation lines kept.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md history)
set(debian_changelog "")
set(entry_signature "")
foreach(line IN LISTS history)
  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    execute_process(COMMAND ${ZUDU_DATE} -u -R -d "${CMAKE_MATCH_2} 12:00"
      OUTPUT_VARIABLE entry_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND debian_changelog "${entry_signature}zudu (${version}) unstable; urgency=medium\n\n")
    set(entry_signature "\n -- ${maintainer}  ${entry_date}\n\n")
  elseif(entry_signature AND line MATCHES "^- (.*)")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(entry_signature AND line MATCHES "^  (.+)")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" entry_signature "${entry_signature}")
string(APPEND debian_changelog "${entry_signature}")
zudu_write_if_changed(${debian_dir}/changelog "${debian_changelog}")

# gzip -9n: the best compression and no time stamp, as Debian asks.
set(compressed ${debian_dir}/changelog.gz ${debian_dir}/zudu.6.gz)
add_custom_command(OUTPUT ${debian_dir}/changelog.gz
  COMMAND ${ZUDU_GZIP} -9nkf ${debian_dir}/changelog
  DEPENDS ${debian_dir}/changelog VERBATIM)
add_custom_command(OUTPUT ${debian_dir}/zudu.6.gz
  COMMAND ${ZUDU_GZIP} -9nc ${zudu_manual_page} > ${debian_dir}/zudu.6.gz
  DEPENDS ${zudu_manual_page})
add_custom_target(zudu_debian_documents ALL DEPENDS ${compressed})

# The compiler's identification notes (.comment) are of no use in an
# installed program; Debian's own packaging strips them along with the rest.
find_program(ZUDU_OBJCOPY objcopy REQUIRED)
install(CODE "execute_process(COMMAND ${ZUDU_OBJCOPY} --remove-section=.comment
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZUDU_INSTALL_BINDIR}/zudu\" COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${debian_dir}/zudu.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz DESTINATION ${docdir})

set(CPACK_PACKAGE_NAME zudu)
set(CPACK_PACKAGE_VENDOR "The ZUDU developers")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS command prompt that seems to be broken")
set(CPACK_PACKAGE_DESCRIPTION "zudu takes a terminal over and imitates the DOS command prompt:
it answers every command with a plausible DOS error, runs nothing, blanks the
screen on Esc and ends only when its exit code is typed. ZUDU.COM, the same
decoy for real DOS, comes with it.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libgpm is loaded, not linked, on the Linux console: the mouse needs gpm.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gpm)
include(CPack)
