# What the program and its packages tell the world about themselves, on every
# system, set in this one place (cmake -D...; docs/debian-package.md lists them
# for distributors): the application id, the publisher, the web addresses, the
# Debian package's maintainer, and the folder an installed copy runs from.
#
# Nothing here is invented: the addresses are left out of the packages until a
# distributor gives them. The About box's web address (MOKRAN_MAKER_ADDRESS,
# in the top CMakeLists.txt) is the program's own text and names nothing here.

# The application id, in reverse-DNS form: it names the desktop entry, the icon,
# the AppStream metadata and the Windows uninstall entry, and the program tells
# it to the desktop, which matches the window to its launcher by it. The
# default is a placeholder domain a distributor replaces with their own
# (com.example.tools.mokran for www.tools.example.com), once: users' desktops
# and Windows know the program by it.
set(MOKRAN_APP_ID "org.example.mokran" CACHE STRING
    "Application id in reverse-DNS form: desktop entry, icon, AppStream and Windows uninstall entry names")
if(NOT MOKRAN_APP_ID MATCHES "^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$")
    message(FATAL_ERROR "MOKRAN_APP_ID \"${MOKRAN_APP_ID}\" is not a reverse-DNS id like org.example.mokran")
endif()

# Optional web addresses, each left out of every package while empty.
set(MOKRAN_HOMEPAGE "" CACHE STRING
    "Home page (https://...): the Debian package, AppStream, the man page and Windows' Installed apps")
set(MOKRAN_BUG_ADDRESS "" CACHE STRING
    "Where to report bugs (https://... or mailto:...): AppStream and the man page's BUGS")
set(MOKRAN_SCREENSHOT_URL "" CACHE STRING
    "Where docs/screenshot.png is published (https://...): the software centres' picture, from AppStream")
foreach(setting MOKRAN_HOMEPAGE MOKRAN_BUG_ADDRESS MOKRAN_SCREENSHOT_URL)
    if(NOT ${setting} STREQUAL "" AND NOT ${setting} MATCHES "^(https?://|mailto:)[^ ]+$")
        message(FATAL_ERROR "${setting} \"${${setting}}\" is not a web (or mailto:) address")
    endif()
endforeach()

# The publisher: the copyright holder of LICENSE, as Windows' version
# information, the installer and the AppStream metadata name it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE mokran_copyright REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT mokran_copyright MATCHES "^Copyright \\(c\\) [0-9, -]+ (.+)$")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c) <years> <holder>\" line")
endif()
set(MOKRAN_PUBLISHER "${CMAKE_MATCH_1}")
set(MOKRAN_LEGAL_COPYRIGHT "${mokran_copyright}. MIT License.")

# The Debian package must name a maintainer with a mail address. Until a
# distributor names theirs, it is the publisher at an address under .invalid,
# a domain that by definition reaches no one.
set(MOKRAN_PACKAGE_MAINTAINER "${MOKRAN_PUBLISHER} <mokran@maintainer.invalid>" CACHE STRING
    "Maintainer of the Debian package: Name <address>")

# An installed copy keeps its settings in the user's configuration folder;
# any other copy keeps them beside the executable. The Windows program is a
# portable one and always keeps them beside the .exe.
if(WIN32)
    set(mokran_installed_bindir "")
else()
    include(GNUInstallDirs)
    set(mokran_installed_bindir "${CMAKE_INSTALL_FULL_BINDIR}")
endif()
