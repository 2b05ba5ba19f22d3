# The Debian package (cpack -G DEB in the build folder) and the files that come with any install:
# the AppStream metainfo, the compressed manual page, the copyright and the changelog.
set(MIVONEL_APP_ID "example.mivonel.Mivonel" CACHE STRING
    "AppStream component id: the maker's domain reversed, then the program's name")
# The day of this version: the AppStream release and the changelog entry.
set(MIVONEL_RELEASE_DATE "2026-12-23")
set(MIVONEL_RELEASE_DATE_RFC2822 "Wed, 23 Dec 2026 12:00:00 +0000")

include(GNUInstallDirs)
set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)

configure_file(${CMAKE_SOURCE_DIR}/resources/mivonel.metainfo.xml.in
               ${packaging_dir}/${MIVONEL_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/doc/changelog.in ${packaging_dir}/changelog @ONLY)

# gzip -n: no name or time stamp inside, so the same sources give the same bytes.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(
  OUTPUT ${packaging_dir}/mivonel.1.gz ${packaging_dir}/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_SOURCE_DIR}/doc/mivonel.1 > ${packaging_dir}/mivonel.1.gz
  COMMAND ${GZIP_EXECUTABLE} -9nc ${packaging_dir}/changelog > ${packaging_dir}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/mivonel.1 ${packaging_dir}/changelog
  VERBATIM)
add_custom_target(mivonel_docs ALL DEPENDS ${packaging_dir}/mivonel.1.gz ${packaging_dir}/changelog.gz)

install(FILES ${packaging_dir}/${MIVONEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging_dir}/mivonel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The program's licence, then the one of the font built into it.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE mivonel_licence)
file(READ ${CMAKE_SOURCE_DIR}/resources/fonts/OFL.txt font_licence)
file(WRITE ${packaging_dir}/copyright
     "Mivonel\n\n${mivonel_licence}\n"
     "The program has the Liberation Sans fonts (Regular and Bold, version 2.1.5) built in,\n"
     "under the SIL Open Font License 1.1:\n\n${font_licence}")
install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${packaging_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivonel)
set(CPACK_PACKAGE_VENDOR "${MIVONEL_MAKER}")
set(CPACK_PACKAGE_CONTACT "${MIVONEL_MAKER} <${MIVONEL_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compose a message box and have it appear once, later")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Mivonel composes a standard message box (text of any number of lines, a kind:\n"
    "error, warning, information or confirmation, and any of nine buttons) and has\n"
    "it appear once, later: at once, after 1 to 60 minutes, or at a time of day.\n"
    "\n"
    "The editor window composes, previews, saves and loads messages; from the\n"
    "command line, mivonel /c<config file> waits invisibly and shows the message.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MIVONEL_WEBSITE}")
# The shared libraries the program links come from dpkg-shlibdeps. The xcb platform plugin, which
# it loads at run time, is part of libqt6gui6 in Debian, which the link already names; its
# pictures and font are built in, so no image plugin or font package is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-utils: xdg-open, through which the About window's links reach the mail program and the
# browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland, xdg-utils")
find_program(MIVONEL_STRIP NAMES ${CMAKE_STRIP} strip REQUIRED)
set(CPACK_MIVONEL_STRIP ${MIVONEL_STRIP}) # CPack passes on only CPACK_ settings
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStrip.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
