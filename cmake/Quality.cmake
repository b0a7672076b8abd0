# The checks every target of ours is built with. Included at the top of the
# top CMakeLists.txt, before any target.
#
#   mokran_quality(<target>)  the warning set, on a library, program, test,
#                             benchmark or plugin of ours; every such target
#                             calls it (the configure step fails otherwise)
#   MOKRAN_WERROR=ON          warnings are errors (scripts/test.sh builds)
#   MOKRAN_SANITIZE=ON        AddressSanitizer, LeakSanitizer and
#                             UndefinedBehaviorSanitizer on everything built,
#                             stopping at the first report

option(MOKRAN_WERROR "Treat warnings as errors" OFF)
option(MOKRAN_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)

# The whole set fits Qt's headers: CMake puts the include folders of imported
# targets (Qt6::*, GTest::*, benchmark::*) on the command line as -isystem, and
# the compiler says nothing about system headers, templates instantiated from
# them included. What is left is our own code and what uic and moc generate
# for it.
set(MOKRAN_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion
)

function(mokran_quality)
    foreach(target IN LISTS ARGN)
        if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
            target_compile_options(${target} PRIVATE ${MOKRAN_WARNINGS} $<$<BOOL:${MOKRAN_WERROR}>:-Werror>)
        endif()
        set_property(TARGET ${target} PROPERTY MOKRAN_QUALITY ON)
    endforeach()
endfunction()

if(MOKRAN_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        message(FATAL_ERROR "MOKRAN_SANITIZE needs GCC or Clang")
    endif()
    set(mokran_sanitize -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_compile_options(${mokran_sanitize})
    add_link_options(${mokran_sanitize})
endif()

# At the end of the configure step: every library, program and plugin defined
# in our folders went through mokran_quality(), so a new target cannot miss
# the warnings.
function(mokran_check_quality directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(imported ${target} IMPORTED)
        get_target_property(checked ${target} MOKRAN_QUALITY)
        # Qt's generated resource object libraries are not ours to warn about.
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           AND NOT imported AND NOT checked AND NOT target MATCHES "_resources_[0-9]+$")
            message(FATAL_ERROR "${target} (${directory}) is built without the warning set: call mokran_quality(${target})")
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        # Not ours: GoogleTest built from its sources for the Windows build.
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${subdirectory}" NORMALIZE ours)
        if(ours)
            mokran_check_quality(${subdirectory})
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL mokran_check_quality ${CMAKE_SOURCE_DIR})
