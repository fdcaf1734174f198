# What `cmake --install` adds to the programs, fonts and libraries the folders
# install: the CMake package, the pkg-config files, the man pages, the
# editor's desktop entry and icon, the README and licences; and CPack's
# Debian package of the whole.
include(CMakePackageConfigHelpers)

set(STROKEFONT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/strokefont)
install(EXPORT strokefont-targets NAMESPACE strokefont:: DESTINATION ${STROKEFONT_CMAKE_DIR}
        FILE strokefont-targets.cmake)
configure_package_config_file(cmake/strokefontConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/strokefontConfig.cmake
  INSTALL_DESTINATION ${STROKEFONT_CMAKE_DIR}
  PATH_VARS STROKEFONT_DATADIR_RELATIVE)
# 0.x releases may change the interface from one minor version to the next.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(compatibility SameMinorVersion)
else()
  set(compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/strokefontConfigVersion.cmake
  COMPATIBILITY ${compatibility})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/strokefontConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/strokefontConfigVersion.cmake
        DESTINATION ${STROKEFONT_CMAKE_DIR})

# pkg-config: strokefont (the library), strokefont-platform (the DOS calls),
# strokefont-headless and strokefont-window (the hosts). The prefix is found
# from the file's own place, so an installed tree may be moved.
file(RELATIVE_PATH pc_up ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
set(PC_PREFIX "\${pcfiledir}/${pc_up}")
string(REGEX REPLACE "/$" "" PC_PREFIX "${PC_PREFIX}")
function(strokefont_pc file name description requires libs)
  set(PC_NAME ${name})
  set(PC_DESCRIPTION ${description})
  set(PC_REQUIRES ${requires})
  set(PC_LIBS ${libs})
  configure_file(cmake/strokefont.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${file}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${file}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
strokefont_pc(strokefont-platform "strokefont platform"
  "The emulated PC's DOS-shaped calls: ports, far memory, interrupts" ""
  "-lstrokefont-platform")
strokefont_pc(strokefont "strokefont"
  "Retro VGA/SVGA graphics library: planar and banked modes, shapes, fills, bitmap and stroke text"
  "strokefont-platform" "-lstrokefont-graphics -lstrokefont-replace-file")
strokefont_pc(strokefont-headless "strokefont headless host"
  "The emulated PC without a window: scripted input, PNG screenshots"
  "strokefont-platform libpng" "-lstrokefont-host-headless")
if(BUILD_WINDOW_HOST)
  strokefont_pc(strokefont-window "strokefont window host"
    "The emulated PC in an SDL2 window" "strokefont-headless strokefont-platform sdl2"
    "-lstrokefont-host-window -lstrokefont-host-common")
endif()

# Man pages, made from each program's --help and --version by help2man, with
# the sections of docs/man/PROGRAM.h2m.
set(STROKEFONT_PROGRAMS fontedit strokefont fnttext psf2fnt)
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_default ON)
else()
  set(man_default OFF)
endif()
option(BUILD_MAN_PAGES "Make the programs' man pages with help2man" ${man_default})
if(BUILD_MAN_PAGES AND NOT HELP2MAN)
  message(FATAL_ERROR "BUILD_MAN_PAGES needs help2man (Debian package help2man)")
endif()
if(BUILD_MAN_PAGES)
  set(pages)
  foreach(program ${STROKEFONT_PROGRAMS})
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy
              ${HELP2MAN} --no-info --include=${include}
              --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${include}
      COMMENT "Man page of ${program}"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(TARGET fontedit)
  install(FILES editor/fontedit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES editor/fontedit.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES README.md fonts/LICENSE.v8x16 DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/api.md docs/architecture.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/standalone/CMakeLists.txt examples/standalone/standalone.cpp
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/standalone)

# cpack -G DEB in the build tree: one package of everything installed, its
# dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME strokefont)
set(CPACK_PACKAGE_VENDOR "strokefont")
set(CPACK_PACKAGE_CONTACT "strokefont developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stroke-font editor and retro VGA/SVGA graphics library")
set(CPACK_PACKAGE_DESCRIPTION
  "fontedit edits 8 x 8 stroke fonts (FNT files) on an emulated DOS-era PC shown in a window; \
strokefont converts, renders and plots them. The package also holds the graphics library they \
run on (planar 16-colour and banked 256-colour modes, shapes, fills, bitmap and stroke text), \
with its headers, CMake package and pkg-config files, for programs built on it.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkg-config, libpng-dev, libsdl2-dev")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
