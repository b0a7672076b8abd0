# What Windows reads from mokran.exe itself, compiled in by windres (CMake's RC
# language): the icon, the version information (Explorer's Properties >
# Details; the name Task Manager and the "Open with" list show) and the
# application manifest (no elevation asked, the Windows versions the program
# was made for, per-monitor DPI awareness). Also the installer's identity
# (scripts/package-windows.sh, packaging/windows/installer.nsi). Included by the
# top CMakeLists.txt for the Windows build.

# The product's name as the program shows it (text/Text.h), so Windows shows
# the same one.
file(STRINGS ${PROJECT_SOURCE_DIR}/text/Text.h mokran_product_line
     REGEX "ProductName = \"[^\"]+\"")
if(NOT mokran_product_line MATCHES "ProductName = \"([^\"]+)\"")
    message(FATAL_ERROR "text/Text.h names no ProductName")
endif()
set(MOKRAN_PRODUCT_NAME "${CMAKE_MATCH_1}")

# Windows' four-number version from the project's ("1.03" gives 1.3.0.0); the
# version as text stays the project's own, as the About box writes it.
set(mokran_version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
    set(number "${PROJECT_VERSION_${part}}")
    if(number STREQUAL "")
        set(number 0)
    endif()
    math(EXPR number "${number}")  # "03" is 3, not an octal number
    list(APPEND mokran_version_numbers ${number})
endforeach()
list(JOIN mokran_version_numbers "," MOKRAN_VERSION_COMMAS)
list(JOIN mokran_version_numbers "." MOKRAN_VERSION_DOTTED)

# Signing, for scripts/package-windows.sh, which reads these from the package
# build's cache when its environment does not name them: never the password
# itself, only a file that holds it.
set(MOKRAN_SIGN_PKCS12 "" CACHE FILEPATH
    "Code-signing certificate with its key (PKCS#12), to sign the Windows packages; empty: unsigned")
set(MOKRAN_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of MOKRAN_SIGN_PKCS12")
set(MOKRAN_SIGN_TIMESTAMP "" CACHE STRING "RFC 3161 time-stamping server's URL for the signatures; empty: none")

set(mokran_windows_templates ${PROJECT_SOURCE_DIR}/packaging/windows)
set(mokran_windows_generated ${CMAKE_CURRENT_BINARY_DIR}/packaging/windows)
set(MOKRAN_ICON ${mokran_windows_generated}/mokran.ico)
configure_file(${mokran_windows_templates}/identity.nsh.in ${mokran_windows_generated}/identity.nsh @ONLY)
configure_file(${mokran_windows_templates}/README.txt.in ${mokran_windows_generated}/README.txt @ONLY)

# Adds the icon (drawn from the program's SVG icon at the sizes Explorer and
# the task bar use), the version information and the manifest to target.
function(mokran_add_windows_resources target)
    add_custom_command(OUTPUT ${MOKRAN_ICON}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${mokran_windows_generated}
        COMMAND ${MOKRAN_RENDER_SVG} ${PROJECT_SOURCE_DIR}/resources/mokran.svg ${MOKRAN_ICON} 16 20 24 32 40 48 64 256
        DEPENDS ${MOKRAN_RENDER_SVG_TARGET} ${PROJECT_SOURCE_DIR}/resources/mokran.svg
        COMMENT "Drawing the program's icon")
    set(MOKRAN_MANIFEST ${mokran_windows_generated}/mokran.manifest)
    configure_file(${mokran_windows_templates}/mokran.manifest.in ${MOKRAN_MANIFEST} @ONLY)
    set(MOKRAN_EXE_NAME "$<TARGET_FILE_NAME:${target}>")
    set(MOKRAN_INTERNAL_NAME "${target}")
    set(rc ${mokran_windows_generated}/mokran.rc)
    configure_file(${mokran_windows_templates}/mokran.rc.in ${rc}.in @ONLY)
    file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${MOKRAN_ICON};${MOKRAN_MANIFEST}")
    target_sources(${target} PRIVATE ${rc})
endfunction()
