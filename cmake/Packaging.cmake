# Installing the program as a desktop application, and its Debian package:
#   cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-package && cpack --config build-package/CPackConfig.cmake
# (scripts/package.sh does this). Included at the end of the top CMakeLists.txt.

include(GNUInstallDirs)

string(REGEX REPLACE "^[a-z][a-z0-9+.-]*://" "" mokran_maker_host "${MOKRAN_MAKER_ADDRESS}")
string(REGEX REPLACE "/.*$" "" mokran_maker_host "${mokran_maker_host}")
string(REGEX REPLACE "^www\\." "" mokran_maker_domain "${mokran_maker_host}")
set(MOKRAN_HOMEPAGE "https://${mokran_maker_host}/" CACHE STRING
    "Home page named in the package and the AppStream metadata")
set(MOKRAN_SCREENSHOT_URL "${MOKRAN_HOMEPAGE}screenshot.png" CACHE STRING
    "Where docs/screenshot.png is published, for the AppStream metadata")
set(MOKRAN_PACKAGE_MAINTAINER "Quazel Directory Creator <mokran@${mokran_maker_domain}>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
set(MOKRAN_LICENSE "MIT" CACHE STRING
    "SPDX license of the program, for the AppStream metadata")
set(mokran_release_date "2026-12-15")
set(mokran_release_date_rfc2822 "Tue, 15 Dec 2026 00:00:00 +0000")

# Desktop entry, AppStream metadata, man page, changelog and icons.
set(mokran_packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(mokran_generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(${mokran_packaging}/mokran.desktop.in ${mokran_generated}/${MOKRAN_APP_ID}.desktop @ONLY)
configure_file(${mokran_packaging}/mokran.metainfo.xml.in ${mokran_generated}/${MOKRAN_APP_ID}.metainfo.xml @ONLY)
configure_file(${mokran_packaging}/mokran.1.in ${mokran_generated}/mokran.1 @ONLY)
configure_file(${mokran_packaging}/changelog.in ${mokran_generated}/changelog @ONLY)

find_program(MOKRAN_GZIP gzip REQUIRED)
set(mokran_gzipped)
foreach(name mokran.1 changelog)
    add_custom_command(OUTPUT ${mokran_generated}/${name}.gz
        COMMAND ${MOKRAN_GZIP} -9 -n -c ${mokran_generated}/${name} > ${mokran_generated}/${name}.gz
        DEPENDS ${mokran_generated}/${name}
        COMMENT "Compressing ${name}")
    list(APPEND mokran_gzipped ${mokran_generated}/${name}.gz)
endforeach()

set(mokran_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/mokran.svg)
set(mokran_icon_sizes 16 22 24 32 48 64 128 256)
set(mokran_pngs)
foreach(size IN LISTS mokran_icon_sizes)
    set(png ${mokran_generated}/icons/${size}x${size}/${MOKRAN_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${mokran_generated}/icons/${size}x${size}
        COMMAND mokran_render_svg ${mokran_icon} ${size} ${png}
        DEPENDS mokran_render_svg ${mokran_icon}
        COMMENT "Rendering the icon at ${size}x${size}")
    list(APPEND mokran_pngs ${png})
endforeach()
add_custom_target(mokran_packaging_files ALL DEPENDS ${mokran_gzipped} ${mokran_pngs})

install(TARGETS mokran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${mokran_generated}/${MOKRAN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${mokran_generated}/${MOKRAN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${mokran_icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MOKRAN_APP_ID}.svg)
foreach(size IN LISTS mokran_icon_sizes)
    install(FILES ${mokran_generated}/icons/${size}x${size}/${MOKRAN_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${mokran_generated}/mokran.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${mokran_generated}/changelog.gz ${mokran_packaging}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mokran)

# The Debian package. Library dependencies come from dpkg-shlibdeps; what it
# cannot see is named here. Its files carry the date of the last commit
# (SOURCE_DATE_EPOCH, set by scripts/package.sh), so a rebuild of the same
# sources gives the same package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mokran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${mokran_maker_host}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "creates a fixed layout of folders in the root of a drive")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quazel Directory Creator is a small bilingual (French/English) desktop tool."
    "Its window shows the machine's fixed and network drives and the top-level"
    "folders of the drive selected; one command creates, in that drive's root,"
    "every missing folder of up to three sets: SONG, D1 to D7 and IN; U1 to U9;"
    "and F001 up to at most F255. Nothing is ever deleted, moved or changed.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MOKRAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MOKRAN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Arial: a font with its metrics is needed, or the
# option strip's captions touch their frames.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
# Qt's Wayland platform plugin, for a native window in a Wayland session (an
# X11-only system does without it); Qt's own texts (context menus) in French.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
