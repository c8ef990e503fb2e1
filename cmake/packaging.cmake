# What is installed, and the packages cpack makes of it:
#
#   the host files (component host, what `cmake --install` installs):
#     bin/temporax, share/man/man1/temporax.1.gz, and share/doc/temporax with
#     TEMPORAX.TXT, README.md, copyright and changelog.gz (and, when the
#     program is linked statically, share/lintian/overrides/temporax);
#   the FreeDOS tree (component dos, only when asked for by name):
#     APPINFO/TEMPORAX.LSM, BIN/TEMPORAX.COM, DOC/TEMPORAX/TEMPORAX.TXT.
#
# `cpack` makes temporax_<version>_<arch>.deb of the host files under /usr
# (the program stripped) and temporax-<version>-freedos.zip of the FreeDOS
# tree. The version is the project() line's; the release date is set here.

set(TEMPORAX_RELEASE_DATE 2026-12-23)
set(TEMPORAX_RELEASE_RFC2822 "Wed, 23 Dec 2026 00:00:00 +0000")
set(TEMPORAX_CONTACT "TEMPORAX developers <developers@temporax.example>")
set(TEMPORAX_HOMEPAGE https://temporax.example/)

set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
# The manual page with the version in its footer, as the tests and the
# packages see it; the source page names the version only by its variable.
configure_file(${CMAKE_SOURCE_DIR}/temporax.1 ${CMAKE_BINARY_DIR}/temporax.1 @ONLY)
set(TEMPORAX_MANPAGE ${CMAKE_BINARY_DIR}/temporax.1)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.in ${PACKAGE_DIR}/changelog @ONLY)
# FreeDOS reads its LSM files as DOS text.
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/TEMPORAX.LSM.in ${PACKAGE_DIR}/TEMPORAX.LSM
               @ONLY NEWLINE_STYLE CRLF)

# Debian installs manual pages and changelogs compressed, without a time in
# the gzip header so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/temporax.1.gz ${PACKAGE_DIR}/changelog.gz
  COMMAND ${GZIP} -9nc ${TEMPORAX_MANPAGE} > ${PACKAGE_DIR}/temporax.1.gz
  COMMAND ${GZIP} -9nc ${PACKAGE_DIR}/changelog > ${PACKAGE_DIR}/changelog.gz
  DEPENDS ${TEMPORAX_MANPAGE} ${PACKAGE_DIR}/changelog
  VERBATIM)
add_custom_target(temporax_package_files ALL
                  DEPENDS ${PACKAGE_DIR}/temporax.1.gz ${PACKAGE_DIR}/changelog.gz)

install(TARGETS temporax RUNTIME DESTINATION bin COMPONENT host)
install(FILES ${PACKAGE_DIR}/temporax.1.gz DESTINATION share/man/man1 COMPONENT host)
install(FILES ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/cmake/package/copyright ${PACKAGE_DIR}/changelog.gz
        DESTINATION share/doc/temporax COMPONENT host)
if(TEMPORAX_STATIC)
  # Debian's checks flag a static program unless the package says it means it.
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/lintian-overrides DESTINATION share/lintian/overrides
          RENAME temporax COMPONENT host)
endif()

install(FILES ${PACKAGE_DIR}/TEMPORAX.LSM DESTINATION APPINFO COMPONENT dos EXCLUDE_FROM_ALL)
install(FILES ${TEMPORAX_COM} DESTINATION BIN COMPONENT dos EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT DESTINATION DOC/TEMPORAX COMPONENT dos EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME temporax)
set(CPACK_PACKAGE_VENDOR "TEMPORAX developers")
set(CPACK_PACKAGE_CONTACT ${TEMPORAX_CONTACT})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TEMPORAX_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Now, or Now offset, in a chosen form, for batch files and scripts")
set(CPACK_GENERATOR DEB ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# One archive per component: the FreeDOS tree is one, and another platform's
# archive can be another.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_ARCHIVE_DOS_FILE_NAME temporax-${PROJECT_VERSION}-freedos)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary above is the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "temporax starts from Now, the local date and time, offsets or reshapes it
with one-character command words (days, months, ISO weeks, quarters, tax
years, Easter, a zone offset with summer time) and writes it in a chosen
form: ISO 8601 dates, week and ordinal dates, a textual date, the Julian Day
Number, Unix time, in base 10, 16 or 36. It is the Linux build of
TEMPORAX.COM, a DOS batch-file utility, whose DOS memory it emulates.")

# The settings that differ between the generators.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/package/per_generator.cmake)
include(CPack)
