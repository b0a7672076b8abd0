# What the program tells the system about itself, on every system: its
# application id, and the folder it counts as installed in.

# The application id: the maker's address as a reversed domain name, then the
# program's name ("www.example.org" gives "org.example.mokran"). It names the
# desktop entry, the icon and the AppStream metadata, and the program tells it
# to the desktop, which matches the window to its launcher by it.
function(mokran_application_id address program result)
    string(TOLOWER "${address}" host)
    string(REGEX REPLACE "^[a-z][a-z0-9+.-]*://" "" host "${host}")  # scheme
    string(REGEX REPLACE "[/:?#].*$" "" host "${host}")               # port, path
    string(REGEX REPLACE "^www\\." "" host "${host}")
    string(REGEX REPLACE "[^a-z0-9.]" "_" host "${host}")
    string(REPLACE "." ";" labels "${host}")
    list(REMOVE_ITEM labels "")
    list(REVERSE labels)
    # Parts of the id may not start with a digit.
    list(TRANSFORM labels REPLACE "^([0-9])" "_\\1")
    list(APPEND labels "${program}")
    list(JOIN labels "." id)
    set(${result} "${id}" PARENT_SCOPE)
endfunction()

mokran_application_id("${MOKRAN_MAKER_ADDRESS}" mokran mokran_default_app_id)
set(MOKRAN_APP_ID "${mokran_default_app_id}" CACHE STRING
    "Application id in reverse-DNS form: desktop entry, icon and AppStream names (default from MOKRAN_MAKER_ADDRESS)")
if(NOT MOKRAN_APP_ID MATCHES "^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$")
    message(FATAL_ERROR "MOKRAN_APP_ID \"${MOKRAN_APP_ID}\" is not a reverse-DNS id like org.example.mokran")
endif()

# An installed copy keeps its settings in the user's configuration folder;
# any other copy keeps them beside the executable. The Windows program is a
# portable one and always keeps them beside the .exe.
if(WIN32)
    set(mokran_installed_bindir "")
else()
    include(GNUInstallDirs)
    set(mokran_installed_bindir "${CMAKE_INSTALL_FULL_BINDIR}")
endif()

