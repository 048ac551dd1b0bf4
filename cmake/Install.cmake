# The desktop game installed like a Linux game: bin/spellrun, its assets in share/spellrun (the
# program finds them from its own prefix), a desktop entry and the app icon in the hicolor
# sizes, painted by tools/paint_icon.py at build time. `cpack` makes a .deb of the same tree.

set(SPELLRUN_ICON_SIZES 16 24 32 48 64 128 256 512)
set(SPELLRUN_ICON_DIR "${CMAKE_BINARY_DIR}/icons")
set(SPELLRUN_ICON_FILES)
foreach(size ${SPELLRUN_ICON_SIZES})
  list(APPEND SPELLRUN_ICON_FILES "${SPELLRUN_ICON_DIR}/spellrun-${size}.png")
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${SPELLRUN_ICON_FILES}
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/paint_icon.py" "${SPELLRUN_ICON_DIR}"
          ${SPELLRUN_ICON_SIZES}
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/paint_icon.py"
  COMMENT "Painting the app icon")
add_custom_target(spellrun_icons ALL DEPENDS ${SPELLRUN_ICON_FILES})
add_dependencies(spellrun spellrun_icons)
# A build tree's window shows the freshly painted icon; an installed one finds its own.
target_compile_definitions(spellrun_engine PRIVATE
                           SPELLRUN_ICON_FILE="${SPELLRUN_ICON_DIR}/spellrun-64.png")

include(GNUInstallDirs)
install(TARGETS spellrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY "${SPELLRUN_ASSETS_DIR}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/spellrun)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/spellrun.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${SPELLRUN_ICON_SIZES})
  install(FILES "${SPELLRUN_ICON_DIR}/spellrun-${size}.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME spellrun.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME spellrun)
set(CPACK_PACKAGE_VENDOR "Spellrun")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Run, enchant, win: a 3D runner for touch screens")
set(CPACK_PACKAGE_DESCRIPTION
    "A single-player 3D action game: the runner runs by itself; steer it with a floating "
    "joystick, enchant what lies ahead in slow motion, jump the traps and reach the finish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Spellrun developers <spellrun@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the program links come from dpkg-shlibdeps; the GUI font is a file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
