# Installing the program as a desktop application, and its Debian package:
#   cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-package && cpack --config build-package/CPackConfig.cmake
# (scripts/package.sh does this). Included at the end of the top CMakeLists.txt.

include(GNUInstallDirs)

# The identity and the addresses (MOKRAN_HOMEPAGE, MOKRAN_BUG_ADDRESS,
# MOKRAN_SCREENSHOT_URL, MOKRAN_PACKAGE_MAINTAINER) are set in
# cmake/Identity.cmake; what is unset is left out below.
set(MOKRAN_LICENSE "MIT" CACHE STRING
    "SPDX license of the program, for the AppStream metadata")
set(mokran_release_date "2026-12-15")
set(mokran_release_date_rfc2822 "Tue, 15 Dec 2026 00:00:00 +0000")

# The addresses in the AppStream metadata and the man page, only those given.
set(MOKRAN_METAINFO_ADDRESSES "")
if(MOKRAN_HOMEPAGE)
    string(APPEND MOKRAN_METAINFO_ADDRESSES "\n  <url type=\"homepage\">${MOKRAN_HOMEPAGE}</url>")
endif()
if(MOKRAN_BUG_ADDRESS)
    string(APPEND MOKRAN_METAINFO_ADDRESSES "\n  <url type=\"bugtracker\">${MOKRAN_BUG_ADDRESS}</url>")
endif()
set(MOKRAN_METAINFO_SCREENSHOTS "")
if(MOKRAN_SCREENSHOT_URL)
    string(JOIN "\n" MOKRAN_METAINFO_SCREENSHOTS
        ""
        "  <screenshots>"
        "    <screenshot type=\"default\">"
        "      <caption>The main window</caption>"
        "      <caption xml:lang=\"fr\">La fenêtre principale</caption>"
        "      <image>${MOKRAN_SCREENSHOT_URL}</image>"
        "    </screenshot>"
        "  </screenshots>")
endif()
set(MOKRAN_MAN_REPORT_BUGS "")
if(MOKRAN_BUG_ADDRESS)
    string(JOIN "\n" MOKRAN_MAN_REPORT_BUGS "" "Report bugs at" ".UR ${MOKRAN_BUG_ADDRESS}" ".UE .")
endif()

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
set(CPACK_PACKAGE_VENDOR "${MOKRAN_PUBLISHER}")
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
if(MOKRAN_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MOKRAN_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is laid out for Arial: a font with its metrics is needed, or the
# option strip's captions touch their frames.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation")
# Qt's Wayland platform plugin, for a native window in a Wayland session (an
# X11-only system does without it); Qt's own texts (context menus) in French.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
