# What `cmake --install` puts on a system beyond the program and its
# modules, and the Debian package CPack makes of it (scripts/package).

include(GNUInstallDirs)

# The manual page, with the version filled in and compressed as Debian
# wants it (no name or time stamp in the gzip header).
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${PROJECT_SOURCE_DIR}/docs/tirvane-decoder.1 ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1 @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1.gz
  COMMAND ${GZIP_PROGRAM} -9nfk ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1
  DEPENDS ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nfk ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog)
add_custom_target(tirvane-docs ALL DEPENDS ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1.gz
                                           ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/man/tirvane-decoder.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/data/tirvane-decoder.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tirvane-decoder)

set(TIRVANE_APPSTREAM_ID org.example.tirvane_decoder)
configure_file(${PROJECT_SOURCE_DIR}/data/${TIRVANE_APPSTREAM_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${TIRVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${TIRVANE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tirvane-decoder)
set(CPACK_PACKAGE_VENDOR "Tirvane Decoder Team")
set(CPACK_PACKAGE_CONTACT "${TIRVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TIRVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TIRVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The shared libraries the program and its modules use, as dpkg-shlibdeps
# finds them in the files themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by the toolkit at run time, so no file names it: the window needs a
# platform plugin to open at all, and is drawn in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "direwolf")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telemetry decoder for the Tirvane-2 satellite")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Opens the KISS logs (.kss) that a ground station records while it hears the
small satellite Tirvane-2, sorts its frames into telemetry, beacons,
experiment results and image fragments, and decodes every telemetry frame
into 37 engineering values. It shows them record by record, charts any
channel over all records or over time, receives frames live from KISS TCP
servers such as Dire Wolf, and writes CSV, magnetometer CSV and a
fixed-width report, also from the command line without a window.")
include(CPack)
