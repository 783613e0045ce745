# What `cmake --install` puts on the system and how `cpack -G DEB` packs it: the two
# programs, the menu entry, the icon in the hicolor theme and tarvo-cli's man page.
include(GNUInstallDirs)

install(TARGETS tarvo-tool tarvo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/tarvo-tool.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The icon is kept only as SVG; its PNG sizes are rendered at build time so no picture is
# committed as a binary file.
find_program(TARVO_RSVG_CONVERT rsvg-convert)
if(NOT TARVO_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin); "
                        "scripts/install-deps installs it")
endif()
set(TARVO_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/tarvo-tool.svg)
set(TARVO_ICON_PNGS)
foreach(size 16 32 48 64 128 256)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size})
    set(png ${folder}/tarvo-tool.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${TARVO_RSVG_CONVERT} --width ${size} --height ${size} --output ${png}
                ${TARVO_ICON_SVG}
        DEPENDS ${TARVO_ICON_SVG}
        COMMENT "Rendering the ${size}x${size} icon"
        VERBATIM)
    list(APPEND TARVO_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tarvo-icons ALL DEPENDS ${TARVO_ICON_PNGS})
install(FILES ${TARVO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${PROJECT_SOURCE_DIR}/resources/tarvo-cli.1
               ${CMAKE_CURRENT_BINARY_DIR}/man/tarvo-cli.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/tarvo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(TARVO_PACKAGE_MAINTAINER "tarvo-tool <support@tarvo-tool.ru>"
    CACHE STRING "Maintainer field of the .deb")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prepares audio and video for in-store broadcasting")
set(CPACK_PACKAGE_DESCRIPTION
    "Joins MP3s with pauses, builds numbered and levelled music/commercial rotations, \
puts a jingle in front of each commercial, joins clips and pictures into one MP4 and \
converts files to MP3 or MP4. Russian user interface; tarvo-cli runs the same jobs \
without a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVO_SITE})
# Libraries are found by dpkg-shlibdeps; the programs we run are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, mp3gain, python3-mutagen, mediainfo, zip")
# Wanted, not needed: Qt's Russian texts for the standard dialogs, and a terminal for the
# MP4 join's run from the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xterm | x-terminal-emulator")
include(CPack)
