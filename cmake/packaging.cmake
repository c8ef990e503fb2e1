# What is installed, and the packages made of it:
#
#   `cmake --install` (components program and docs): bin/temporax, as the
#     build links it (statically by default); share/man/man1/temporax.1.gz;
#     and in share/doc/temporax the manual TEMPORAX.TXT.gz (turned into
#     UTF-8 with LF line ends), README.md.gz, copyright and changelog.gz. The folders
#     are GNUInstallDirs' (CMAKE_INSTALL_BINDIR, _MANDIR, _DOCDIR);
#   `cpack` (in the build folder): temporax_<version>_<arch>.deb of the docs
#     and the dynamically linked, hardened program under /usr, stripped, its
#     Depends computed by dpkg-shlibdeps, the same bytes from every build of
#     the same sources;
#   TEMPORAX.ZIP, built with the program: the FreeDOS package, as FDINST
#     installs it, of APPINFO/TEMPORAX.LSM, BIN/TEMPORAX.COM and, in
#     DOC/TEMPORAX, the manual (code page 437) and LICENSE.TXT, and in
#     SOURCE/TEMPORAX the sources as SOURCES.ZIP; `cmake
#     --install --component dos` lays out the same tree.
#
# The version is the project() line's; the release date is set beside it.

set(TEMPORAX_CONTACT "TEMPORAX developers <developers@temporax.example>")
set(TEMPORAX_HOMEPAGE https://temporax.example/)

set(PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(PACKAGE_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package)
# The manual page with the version in its footer, as the tests and the
# packages see it; the source page names the version only by its variable.
configure_file(${CMAKE_SOURCE_DIR}/temporax.1.in ${CMAKE_BINARY_DIR}/temporax.1 @ONLY)
set(TEMPORAX_MANPAGE ${CMAKE_BINARY_DIR}/temporax.1)
configure_file(${PACKAGE_SCRIPTS}/changelog.in ${PACKAGE_DIR}/changelog @ONLY)
# FreeDOS reads its files as DOS text.
configure_file(${PACKAGE_SCRIPTS}/TEMPORAX.LSM.in ${PACKAGE_DIR}/TEMPORAX.LSM @ONLY NEWLINE_STYLE CRLF)
configure_file(${PACKAGE_SCRIPTS}/LICENSE ${PACKAGE_DIR}/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)

# Debian installs manual pages and changelogs compressed, without a time in
# the gzip header so that two builds give the same bytes. The manual is
# code page 437 for DOS; on Linux it is UTF-8, so that less shows its not
# sign and pound sign.
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/temporax.1.gz ${PACKAGE_DIR}/changelog.gz
  COMMAND ${GZIP} -9nc ${TEMPORAX_MANPAGE} > ${PACKAGE_DIR}/temporax.1.gz
  COMMAND ${GZIP} -9nc ${PACKAGE_DIR}/changelog > ${PACKAGE_DIR}/changelog.gz
  DEPENDS ${TEMPORAX_MANPAGE} ${PACKAGE_DIR}/changelog
  VERBATIM)
# The manual and the README are compressed too, as Debian's policy (12.3)
# asks of the documents in /usr/share/doc: zless and less read them as they are.
add_custom_command(
  OUTPUT ${PACKAGE_DIR}/TEMPORAX.TXT.gz ${PACKAGE_DIR}/README.md.gz
  COMMAND ${Python3_EXECUTABLE} ${PACKAGE_SCRIPTS}/utf8_text.py ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT
          ${PACKAGE_DIR}/TEMPORAX.TXT --lf
  COMMAND ${GZIP} -9nf ${PACKAGE_DIR}/TEMPORAX.TXT
  COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/README.md > ${PACKAGE_DIR}/README.md.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT ${CMAKE_SOURCE_DIR}/README.md ${PACKAGE_SCRIPTS}/utf8_text.py
  VERBATIM)
add_custom_target(temporax_package_files ALL DEPENDS ${PACKAGE_DIR}/temporax.1.gz ${PACKAGE_DIR}/changelog.gz
                                                      ${PACKAGE_DIR}/TEMPORAX.TXT.gz ${PACKAGE_DIR}/README.md.gz)

install(TARGETS temporax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PACKAGE_DIR}/temporax.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT docs)
install(FILES ${PACKAGE_DIR}/TEMPORAX.TXT.gz ${PACKAGE_DIR}/README.md.gz ${PACKAGE_SCRIPTS}/copyright
              ${PACKAGE_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
# The Debian package carries the dynamically linked program: it takes the C
# library from the system, which Depends names and whose updates then reach
# it, as Debian's policy asks.
set(DEB_PROGRAM_COMPONENT program)
if(TEMPORAX_STATIC)
  # Stripped here: cpack strips only what install(TARGETS) installs.
  set(DEB_PROGRAM ${PACKAGE_DIR}/deb/temporax)
  add_custom_command(
    OUTPUT ${DEB_PROGRAM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_DIR}/deb
    COMMAND ${CMAKE_STRIP} -o ${DEB_PROGRAM} $<TARGET_FILE:temporax_dynamic>
    DEPENDS temporax_dynamic
    VERBATIM)
  add_custom_target(temporax_deb_program ALL DEPENDS ${DEB_PROGRAM})
  install(PROGRAMS ${DEB_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT deb_program EXCLUDE_FROM_ALL)
  set(DEB_PROGRAM_COMPONENT deb_program)
endif()

# The FreeDOS package: name=file, in the order the zip holds them. Its
# sources are SOURCE/TEMPORAX/SOURCES.ZIP, as the FreeDOS repository keeps
# them since 1.1 (a zip within, so that the tree keeps its long names): what
# builds TEMPORAX.COM and the host programs with the default options, the
# tests and the fuzz targets left out (their folders are optional) but for
# the fake platform that the benchmarks use.
if(TEMPORAX_DOS)
  set(DOS_SOURCES CMakeLists.txt README.md TEMPORAX.TXT temporax.1.in)
  foreach(dir bench cmake scripts src)
    file(GLOB_RECURSE dir_files RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*)
    list(FILTER dir_files EXCLUDE REGEX "(^|/)__pycache__/|\\.pyc$")
    list(APPEND DOS_SOURCES ${dir_files})
  endforeach()
  # The benchmarks run the core on the unit tests' fake platform.
  foreach(file tests/unit/fake_platform.cpp tests/unit/fake_platform.h)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${file})
      list(APPEND DOS_SOURCES ${file})
    endif()
  endforeach()
  list(SORT DOS_SOURCES)
  list(TRANSFORM DOS_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE DOS_SOURCE_FILES)
  add_custom_command(
    OUTPUT ${PACKAGE_DIR}/SOURCES.ZIP
    COMMAND ${Python3_EXECUTABLE} ${PACKAGE_SCRIPTS}/pack_zip.py ${PACKAGE_DIR}/SOURCES.ZIP ${TEMPORAX_RELEASE_DATE}
            --root ${CMAKE_SOURCE_DIR} ${DOS_SOURCES}
    DEPENDS ${DOS_SOURCE_FILES} ${PACKAGE_SCRIPTS}/pack_zip.py
    COMMENT "Packing the sources of TEMPORAX.ZIP"
    VERBATIM)
  set(DOS_TREE APPINFO/TEMPORAX.LSM=${PACKAGE_DIR}/TEMPORAX.LSM
               BIN/TEMPORAX.COM=${TEMPORAX_COM}
               DOC/TEMPORAX/TEMPORAX.TXT=${CMAKE_SOURCE_DIR}/TEMPORAX.TXT
               DOC/TEMPORAX/LICENSE.TXT=${PACKAGE_DIR}/LICENSE.TXT
               SOURCE/TEMPORAX/SOURCES.ZIP=${PACKAGE_DIR}/SOURCES.ZIP)
  set(DOS_TREE_FILES "")
  foreach(entry ${DOS_TREE})
    string(REGEX REPLACE "^([^=]*)=(.*)$" "\\1;\\2" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 file)
    get_filename_component(folder ${name} DIRECTORY)
    get_filename_component(base ${name} NAME)
    install(FILES ${file} DESTINATION ${folder} RENAME ${base} COMPONENT dos EXCLUDE_FROM_ALL)
    list(APPEND DOS_TREE_FILES ${file})
  endforeach()
  # FDINST takes the package's name from the zip's file name: a DOS name of
  # at most eight characters, whose APPINFO/<name>.LSM it then looks for.
  set(TEMPORAX_ZIP ${CMAKE_BINARY_DIR}/TEMPORAX.ZIP)
  add_custom_command(
    OUTPUT ${TEMPORAX_ZIP}
    COMMAND ${Python3_EXECUTABLE} ${PACKAGE_SCRIPTS}/pack_zip.py ${TEMPORAX_ZIP} ${TEMPORAX_RELEASE_DATE}
            ${DOS_TREE}
    DEPENDS ${DOS_TREE_FILES} temporax_com ${PACKAGE_SCRIPTS}/pack_zip.py
    COMMENT "Packing TEMPORAX.ZIP"
    VERBATIM)
  add_custom_target(freedos_zip ALL DEPENDS ${TEMPORAX_ZIP})
endif()

set(CPACK_PACKAGE_NAME temporax)
set(CPACK_PACKAGE_VENDOR "TEMPORAX developers")
set(CPACK_PACKAGE_CONTACT ${TEMPORAX_CONTACT})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TEMPORAX_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Now, or Now offset, in a chosen form, for batch files and scripts")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
# The package's files: the docs and the program it carries.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${DEB_PROGRAM_COMPONENT};/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};docs;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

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
# Every file and folder of the package is stamped with the release date,
# unless the builder sets SOURCE_DATE_EPOCH itself, so that two builds of
# the same sources make the same package. cpack reads this file when it runs.
set(release_y ${TEMPORAX_COPYRIGHT_YEAR})
string(SUBSTRING ${TEMPORAX_RELEASE_DATE} 5 2 release_m)
string(SUBSTRING ${TEMPORAX_RELEASE_DATE} 8 2 release_d)
math(EXPR release_m "1${release_m} - 100")
math(EXPR release_d "1${release_d} - 100")
# Days from 1970-01-01 to the civil date, by the proleptic Gregorian calendar
# (years counted from March, so that the leap day ends a year).
if(release_m LESS_EQUAL 2)
  math(EXPR release_y "${release_y} - 1")
  math(EXPR release_mp "${release_m} + 9")
else()
  math(EXPR release_mp "${release_m} - 3")
endif()
math(EXPR release_era "${release_y} / 400")
math(EXPR release_yoe "${release_y} - ${release_era} * 400")
math(EXPR release_doy "(153 * ${release_mp} + 2) / 5 + ${release_d} - 1")
math(EXPR release_doe "${release_yoe} * 365 + ${release_yoe} / 4 - ${release_yoe} / 100 + ${release_doy}")
math(EXPR TEMPORAX_RELEASE_EPOCH "(${release_era} * 146097 + ${release_doe} - 719468) * 86400")
file(WRITE ${PACKAGE_DIR}/cpack_options.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${TEMPORAX_RELEASE_EPOCH})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PACKAGE_DIR}/cpack_options.cmake)
include(CPack)
