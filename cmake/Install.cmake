# The files that come with any install beside the program: the AppStream metainfo, the manual page,
# and the copyright and changelog for an install without a package (debian/ brings its own of these
# two, and debhelper compresses what a Debian package holds).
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

install(FILES ${packaging_dir}/${MIVONEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/doc/mivonel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The program's licence, then the one of the font built into it.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE mivonel_licence)
file(READ ${CMAKE_SOURCE_DIR}/resources/fonts/OFL.txt font_licence)
file(WRITE ${packaging_dir}/copyright
     "Mivonel\n\n${mivonel_licence}\n"
     "The program has the Liberation Sans fonts (Regular and Bold, version 2.1.5) built in,\n"
     "under the SIL Open Font License 1.1:\n\n${font_licence}")
install(FILES ${packaging_dir}/copyright ${packaging_dir}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
