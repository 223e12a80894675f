# Installing and the Debian package: the program as the command "fotomaru",
# its application-menu entry, the camera icon in the hicolor theme, AppStream
# metadata, a manual page and the documents Debian expects. scripts/package.sh
# builds the package with CPack.
include(GNUInstallDirs)

# One name for the menu entry, the icon and the AppStream component.
set(FOTOMARU_APP_ID io.github.fotomaru.fotomaru)
set(FOTOMARU_PACKAGE_NAME fotomaru)
set(FOTOMARU_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(FOTOMARU_PACKAGING_BUILD ${CMAKE_BINARY_DIR}/packaging)
set(FOTOMARU_ICON_SIZES 16 22 24 32 48 64 128 256)

# The icon is drawn once as SVG; the sizes a theme looks up first are
# rendered from it at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg ${FOTOMARU_PACKAGING_SOURCE}/${FOTOMARU_APP_ID}.svg)
set(generated)
foreach(size IN LISTS FOTOMARU_ICON_SIZES)
  set(png ${FOTOMARU_PACKAGING_BUILD}/icons/${size}x${size}/${FOTOMARU_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FOTOMARU_PACKAGING_BUILD}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${icon_svg}
    DEPENDS ${icon_svg} VERBATIM)
  list(APPEND generated ${png})
endforeach()

# Debian wants the manual page and the changelog compressed, reproducibly.
foreach(pair "fotomaru.1;fotomaru.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 compressed)
  add_custom_command(OUTPUT ${FOTOMARU_PACKAGING_BUILD}/${compressed}
    COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${FOTOMARU_PACKAGING_SOURCE}/${source}
      ${FOTOMARU_PACKAGING_BUILD}/${compressed}
    DEPENDS ${FOTOMARU_PACKAGING_SOURCE}/${source} VERBATIM)
  list(APPEND generated ${FOTOMARU_PACKAGING_BUILD}/${compressed})
endforeach()
add_custom_target(fotomaru_packaging_files ALL DEPENDS ${generated})

# The hardening Debian builds its packages with: fortified C library calls and
# a read-only table of resolved symbols (the compiler already makes a
# position-independent executable with a stack protector). The sanitizer
# build does its own checking.
if(NOT FOTOMARU_SANITIZE)
  target_compile_definitions(fotomaru_core PRIVATE _FORTIFY_SOURCE=2)
  target_compile_definitions(Fotomaru PRIVATE _FORTIFY_SOURCE=2)
  target_link_options(Fotomaru PRIVATE LINKER:-z,relro,-z,now)
endif()

# The build keeps the name "Fotomaru" (scripts, tests and a portable copy use
# it); installed, the command is typed in lower case like every other one.
install(PROGRAMS $<TARGET_FILE:Fotomaru> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${FOTOMARU_PACKAGE_NAME})
# install(PROGRAMS) is not stripped by "cmake --install --strip" or CPack:
# strip it as Debian's own tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${FOTOMARU_PACKAGE_NAME}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${FOTOMARU_PACKAGING_SOURCE}/${FOTOMARU_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The entry names the program by its full installed path: KDE's KWin allows
# its screenshot interface (X-KDE-DBUS-Restricted-Interfaces) only to a
# program whose real path is the first word of an installed entry's Exec. The
# source says /usr/bin/fotomaru, where the package puts it; installed under
# another prefix, the entry says where the program went (quoted: a folder
# name may have a space).
install(CODE "
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${FOTOMARU_APP_ID}.desktop\")
  set(program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${FOTOMARU_PACKAGE_NAME}\")
  if(NOT program STREQUAL \"/usr/bin/${FOTOMARU_PACKAGE_NAME}\")
    file(READ \"\${entry}\" text)
    string(REPLACE \"\\nExec=/usr/bin/${FOTOMARU_PACKAGE_NAME}\\n\" \"\\nExec=\\\"\${program}\\\"\\n\" text \"\${text}\")
    file(WRITE \"\${entry}\" \"\${text}\")
  endif()")
install(FILES ${FOTOMARU_PACKAGING_SOURCE}/${FOTOMARU_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS FOTOMARU_ICON_SIZES)
  install(FILES ${FOTOMARU_PACKAGING_BUILD}/icons/${size}x${size}/${FOTOMARU_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${FOTOMARU_PACKAGING_BUILD}/fotomaru.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${FOTOMARU_PACKAGING_SOURCE}/copyright ${FOTOMARU_PACKAGING_BUILD}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${FOTOMARU_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${FOTOMARU_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Fotomaru Developers <dev@fotomaru.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshot utility for games, with system-wide hotkeys")
# The summary above is the first line; this is the rest.
set(CPACK_PACKAGE_DESCRIPTION "Fotomaru stays open beside an online game and saves what is on the screen as
PNG or JPEG files named by the time to the millisecond. Three capture ways,
each on its own hotkey: the whole desktop, a fixed rectangle chosen once, and
a rectangle marked each time. Captures can also be copied to the clipboard and
announced by a sound; a size cap moves the oldest images to the trash.
.
The user interface is in Japanese. Fotomaru runs in an X11 session.")
# The libraries the program links are found by dpkg-shlibdeps. It cannot see
# what the program reaches only at run time:
#  - libcanberra-pulse: libcanberra's output to the audio server, a plug-in
#    loaded by name; without it the system sounds stay silent;
#  - sound-theme-freedesktop: the "bell" and "dialog-error" sounds themselves;
#  - fonts-ipafont-gothic: the Japanese font the windows are fitted to (every
#    text shows whole in it; other Debian fonts are wider);
#  - qt6-base-abi: the program uses Qt's private platform interface (qpa),
#    whose binary interface holds only for the Qt release it was built with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libcanberra-pulse, sound-theme-freedesktop, fonts-ipafont-gothic, qt6-base-abi (= ${Qt6_VERSION})")
# An audio server for the capture sounds, and xdg-open for showing images and
# the image folder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, xdg-utils")
# The game client runs through wine; Shift+right-click opens an image in the
# first of these paint programs found.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wine, kolourpaint | pinta | drawing | gimp")
include(CPack)
