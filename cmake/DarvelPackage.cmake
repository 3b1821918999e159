# Install rules and the Debian package. The three programs lie side by side in one
# private folder, so Darvel finds logostore and Darvelshupdate beside itself; the
# darvel command in bin/ leads there. The maker's signing tool is not installed.
include(GNUInstallDirs)

set(DARVEL_PROGRAM_DIR "lib/darvel" CACHE STRING "Folder, under the prefix, holding the three programs")
set(DARVEL_MAINTAINER "Darvel maintainers <support@darvelsoft.ir>")
set(DARVEL_HOMEPAGE "https://www.darvelsoft.ir/")
set(DARVEL_DESKTOP_ID "ir.darvelsoft.Darvel")
set(pkg "${CMAKE_BINARY_DIR}/package")
set(res "${CMAKE_SOURCE_DIR}/resources")

install(TARGETS Darvel logostore Darvelshupdate RUNTIME DESTINATION "${DARVEL_PROGRAM_DIR}")
# Darvel loads its scoring windows and export writers from modules/ beside itself (no RUNPATH
# needed: the module is opened by its full path, and what it needs of ours is in the
# executable). A folder of its own, so the package's scripts need not run ldconfig for a
# library no other program links.
install(TARGETS darvel_reports LIBRARY DESTINATION "${DARVEL_PROGRAM_DIR}/modules"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The command: a relative link, so an unpacked tree works wherever it lies.
file(RELATIVE_PATH link_target "/${CMAKE_INSTALL_BINDIR}" "/${DARVEL_PROGRAM_DIR}/Darvel")
file(MAKE_DIRECTORY "${pkg}")
file(CREATE_LINK "${link_target}" "${pkg}/darvel" SYMBOLIC)
install(FILES "${pkg}/darvel" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${res}/desktop/${DARVEL_DESKTOP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${res}/desktop/darvel.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${DARVEL_DESKTOP_ID}.svg")
install(FILES "${res}/desktop/${DARVEL_DESKTOP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The copyright file names the font carried inside the programs, with its licence text
# taken from the font package the build uses.
set(DARVEL_OFL_TEXT "License: OFL-1.1\n See https://openfontlicense.org/open-font-license-official-text/")
if(EXISTS "/usr/share/doc/fonts-noto-core/copyright")
    file(READ "/usr/share/doc/fonts-noto-core/copyright" noto)
    string(REGEX MATCH "License: OFL-1.1\n PREAMBLE[^\n]*(\n [^\n]*)*" ofl "${noto}")
    if(ofl)
        set(DARVEL_OFL_TEXT "${ofl}")
    endif()
endif()
configure_file("${res}/package/copyright.in" "${pkg}/copyright" @ONLY)
configure_file("${res}/package/changelog.in" "${pkg}/changelog" @ONLY)
install(FILES "${pkg}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/darvel")

# Debian keeps the changelog and manual pages compressed, without a time stamp.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${pkg}/changelog.gz" "${pkg}/darvel.1.gz"
    COMMAND "${GZIP}" -9nc "${pkg}/changelog" > "${pkg}/changelog.gz"
    COMMAND "${GZIP}" -9nc "${res}/package/darvel.1" > "${pkg}/darvel.1.gz"
    DEPENDS "${pkg}/changelog" "${res}/package/darvel.1")
add_custom_target(darvel_package_files ALL DEPENDS "${pkg}/changelog.gz" "${pkg}/darvel.1.gz")
install(FILES "${pkg}/changelog.gz" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/darvel")
install(FILES "${pkg}/darvel.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME darvel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Darvel")
set(CPACK_PACKAGE_CONTACT "${DARVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "short self-report depression questionnaire for clinics")
set(CPACK_PACKAGE_DESCRIPTION "Darvel administers a 13-item short-form self-report depression questionnaire,
keeps the subjects and their answers, scores and interprets them, and prints a
one-subject result sheet and a table of all subjects under the clinic's name,
address and logo. Its interface is Persian, right to left, with Solar Hijri
dates. It comes with the logo tool logostore and the updater Darvelshupdate.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DARVEL_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries' own dependencies do not bring: Qt loads these as plugins and data
# files at run time (the SQLite driver, the SVG icon engine, the Persian translations of
# its own dialogs). The font is carried inside the programs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, qt6-translations-l10n")
# Qt's PostgreSQL driver, for the records on a clinic's server (darvel.ini [database]); it
# brings libpq, which the programs use through it rather than link.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-calculator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/deb")
include(CPack)
