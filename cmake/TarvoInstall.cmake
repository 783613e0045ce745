# What `cmake --install` puts on the system and how `cpack -G DEB` packs it: the two
# programs, the menu entry and its AppStream data, the icon in the hicolor theme, both man
# pages, tarvo-cli's bash completion, the weekly shops timer (off) and the package's
# copyright and changelog. The .deb is
# meant to pass lintian without errors or warnings (tests/install checks it).
include(GNUInstallDirs)

install(TARGETS tarvo-tool tarvo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's network and listening modules, private to it.
install(TARGETS tarvo-http tarvo-player LIBRARY DESTINATION ${TARVO_MODULE_INSTALL_DIR})
# A stripped install (the package's) also drops the compiler's version notes, as dh_strip does.
if(CMAKE_OBJCOPY)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(program ${CMAKE_INSTALL_BINDIR}/tarvo-tool ${CMAKE_INSTALL_BINDIR}/tarvo-cli
                            ${TARVO_MODULE_INSTALL_DIR}/${TARVO_HTTP_MODULE}
                            ${TARVO_MODULE_INSTALL_DIR}/${TARVO_PLAYER_MODULE})
                execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/resources/${TARVO_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/resources/${TARVO_DESKTOP_ID}.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/${TARVO_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TARVO_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARVO_BASH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The daily build of every shop, a user timer that stays off until the user enables it
# (systemctl --user enable --now tarvo-rotations.timer): nothing here enables it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/tarvo-rotations.service
              ${PROJECT_SOURCE_DIR}/resources/tarvo-rotations.timer
        DESTINATION lib/systemd/user)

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

set(TARVO_PACKAGE_MAINTAINER "tarvo-tool <support@tarvo-tool.ru>"
    CACHE STRING "Maintainer field of the .deb")

# The changelog's newest entry names the version being built: a version bump needs its entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/changelog.in TARVO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TARVO_CHANGELOG_TOP MATCHES "^tarvo-tool \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/changelog.in: the first entry is not for ${PROJECT_VERSION} "
                        "(${TARVO_CHANGELOG_TOP}); add one")
endif()

# Man pages and the changelog go in gzipped (-9, no name or time stamp), as Debian wants.
find_program(TARVO_GZIP gzip REQUIRED)
set(TARVO_GZIPPED)
function(tarvo_gzipped source name destination)
    set(plain ${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name})
    configure_file(${source} ${plain} @ONLY)
    add_custom_command(OUTPUT ${plain}.gz
        COMMAND ${TARVO_GZIP} -9nkf ${plain}
        DEPENDS ${plain}
        COMMENT "Compressing ${name}"
        VERBATIM)
    set(TARVO_GZIPPED ${TARVO_GZIPPED} ${plain}.gz PARENT_SCOPE)
    install(FILES ${plain}.gz DESTINATION ${destination})
endfunction()
tarvo_gzipped(${PROJECT_SOURCE_DIR}/resources/tarvo-tool.1 tarvo-tool.1
              ${CMAKE_INSTALL_MANDIR}/man1)
tarvo_gzipped(${PROJECT_SOURCE_DIR}/resources/tarvo-cli.1 tarvo-cli.1 ${CMAKE_INSTALL_MANDIR}/man1)
tarvo_gzipped(${PROJECT_SOURCE_DIR}/resources/changelog.in changelog ${CMAKE_INSTALL_DOCDIR})
add_custom_target(tarvo-gzipped ALL DEPENDS ${TARVO_GZIPPED})

configure_file(${PROJECT_SOURCE_DIR}/resources/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prepares audio and video for in-store broadcasting")
# Lines of at most 80 characters; an empty line is a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION [[
tarvo-tool gets music, commercials and clips ready for a shop's own radio. It
joins MP3 files into one with pauses between them; builds a rotation of music
and commercials as numbered files levelled with mp3gain, in a ZIP archive or a
folder; puts a jingle in front of each commercial; joins video clips and
pictures into one MP4; and converts files to MP3 or MP4 in batches. The user's
files are only read: every result is made in a private temporary folder,
checked with mediainfo and only then copied into the chosen folder.

The window is in Russian. tarvo-cli runs the same jobs without a window, for
scripts and scheduled runs.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVO_SITE})
# Libraries are found by dpkg-shlibdeps; the programs we run are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# GStreamer's good plugins decode MP3 and WAV for listening, its PulseAudio sink plays them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ffmpeg, mp3gain, python3-mutagen, mediainfo, zip, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio")
# Wanted, not needed: Qt's Russian texts for the standard dialogs, a terminal for the
# MP4 join's run from the window, and libcrypto (loaded by hand) for the cache's fast hashing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, xterm | x-terminal-emulator, libssl3")
include(CPack)
