# What `cmake --install` puts beside the program, and the Debian package built
# from it (cpack -G DEB). Paths follow GNUInstallDirs, so a --prefix of
# /usr or ~/.local gives the places desktops and man look in.

set(CORVANE_DATA ${PROJECT_SOURCE_DIR}/data)

install(FILES ${CORVANE_DATA}/corvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CORVANE_DATA}/corvane.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CORVANE_DATA}/icons/corvane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${CORVANE_DATA}/icons/hicolor/${size}x${size}/corvane.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/corvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The help pages are built into the program; the same pages are installed for
# reading without it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/resources/help/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/help)

set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for Usenet news and Internet mail")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane reads and posts Usenet news over NNTP, sends mail over SMTP and fetches mail over POP3 into local folders, and keeps its read state between runs.")
set(CPACK_PACKAGE_CONTACT "Corvane developers <corvane@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries are found by dpkg-shlibdeps; Qt's platform plugins are loaded
# at run time and so are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
