# The program's artwork (resources/*.svg), built into mokran_app.
#
# Where Qt has its SVG module (Linux) the program draws the SVGs itself, for
# whatever pixel ratio the screen has (app/SvgArtwork.cpp). Where it has
# none (the Windows build: Qt SVG is not built for it here) each picture is
# drawn at build time, by the renderer built for the building machine, at
# the size the program shows it and at each pixel ratio Windows' display
# scaling offers from 100 % to 300 %; the program picks the one of the
# screen (app/DrawnArtwork.cpp). The same renderer draws the Windows
# program's icon (cmake/WindowsResources.cmake).

if(WIN32)
    set(artwork_default ON)
else()
    set(artwork_default OFF)
endif()
option(MOKRAN_DRAWN_ARTWORK "Draw the artwork at build time instead of at run time (a Qt without Qt SVG)" ${artwork_default})

# mokran_render_svg (tools/render-svg/), for the machine that builds.
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    # A folder of its own, as the source's: a build folder made when the
    # renderer's sources lay elsewhere keeps its old one untouched.
    set(mokran_host_tools ${CMAKE_BINARY_DIR}/tools/render-svg)
    ExternalProject_Add(mokran_host_tools
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/render-svg
        BINARY_DIR ${mokran_host_tools}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DMOKRAN_WERROR=${MOKRAN_WERROR}
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${mokran_host_tools}/mokran_render_svg)
    set(MOKRAN_RENDER_SVG ${mokran_host_tools}/mokran_render_svg)
    set(MOKRAN_RENDER_SVG_TARGET mokran_host_tools)
else()
    # Found here too, for the program's own use of Qt SVG (mokran_add_artwork).
    find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/render-svg ${PROJECT_BINARY_DIR}/tools/render-svg)
    set(MOKRAN_RENDER_SVG $<TARGET_FILE:mokran_render_svg>)
    set(MOKRAN_RENDER_SVG_TARGET mokran_render_svg)
endif()

# Each picture and the size the program shows it at (app/MainWindow.cpp,
# app/AboutBox.cpp), and the ratios it is drawn for, in percent.
set(mokran_artwork
    fixed-drive 97x97
    network-drive 97x97
    folder 36x37
    create-glyph 48x48
    exit-glyph 48x48
    about-logo 128x54)
set(mokran_artwork_ratios 100 125 150 175 200 225 250 300)

# Where the program draws the SVGs itself, the usual ratios are drawn at
# build time too, so that start-up need not draw them (app/SvgArtwork.cpp).
set(mokran_artwork_usual_ratios 100 200)

# Adds the artwork to target (a library of the program's windows).
function(mokran_add_artwork target)
    set(svgs)
    list(LENGTH mokran_artwork count)
    math(EXPR last "${count} - 1")
    set(ratios ${mokran_artwork_ratios})
    if(NOT MOKRAN_DRAWN_ARTWORK)
        foreach(i RANGE 0 ${last} 2)
            list(GET mokran_artwork ${i} picture)
            list(APPEND svgs ${PROJECT_SOURCE_DIR}/resources/${picture}.svg)
        endforeach()
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/SvgArtwork.cpp)
        target_link_libraries(${target} PUBLIC Qt6::Svg)
        qt_add_resources(${target} "artwork"
            PREFIX "/" BASE ${PROJECT_SOURCE_DIR}/resources OPTIONS -no-compress FILES ${svgs})
        set(ratios ${mokran_artwork_usual_ratios})
    endif()
    set(drawn_folder ${CMAKE_CURRENT_BINARY_DIR}/drawn)
    set(pngs)
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET mokran_artwork ${i} picture)
        list(GET mokran_artwork ${j} size)
        set(svg ${PROJECT_SOURCE_DIR}/resources/${picture}.svg)
        foreach(percent IN LISTS ratios)
            math(EXPR whole "${percent} / 100")
            math(EXPR part "${percent} % 100")
            if(part LESS 10)
                set(part "0${part}")
            endif()
            # Named as the program asks: picture, size in the interface, ratio.
            set(png ${drawn_folder}/${picture}.svg/${size}@${percent}.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${drawn_folder}/${picture}.svg
                COMMAND ${MOKRAN_RENDER_SVG} ${svg} ${size} ${whole}.${part} ${png}
                DEPENDS ${MOKRAN_RENDER_SVG_TARGET} ${svg}
                COMMENT "Drawing ${picture} at ${size}, ${percent} %")
            list(APPEND pngs ${png})
        endforeach()
    endforeach()
    if(MOKRAN_DRAWN_ARTWORK)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/app/DrawnArtwork.cpp)
    endif()
    # PNGs are compressed already.
    qt_add_resources(${target} "drawn_artwork"
        PREFIX "/drawn" BASE ${drawn_folder} OPTIONS -no-compress FILES ${pngs})
endfunction()
