# What a Debian package of the program holds, and how `cpack -G DEB` builds it.
include(GNUInstallDirs)

if(TARGET kvizor-cli)
  install(TARGETS kvizor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET kvizor)
  install(TARGETS kvizor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(pkg ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${pkg}/kvizor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/kvizor-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kvizor.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES ${pkg}/icons/kvizor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kvizor.png)
endforeach()
install(FILES ${pkg}/icons/kvizor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The school web server's configurations, for the administrator to copy and edit.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/nginx/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kvizor/nginx)
# The help is read from beside the program's data; the build tree keeps it in docs/help.
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/help)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kvizor/help)
endif()

# The package's own documentation: the licence terms and the packaging's history, compressed the way
# Debian keeps changelogs (best compression, no name or time stamp in the header).
install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kvizor)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${pkg}/changelog.Debian OUTPUT_FILE ${changelog_gz} COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pkg}/changelog.Debian)
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kvizor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvizor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KVIZOR_PACKAGE_REVISION})
set(CPACK_PACKAGE_VENDOR "KVIZOR")
set(CPACK_PACKAGE_CONTACT "KVIZOR developers <kvizor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "school test authoring tool with a classroom web server")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A teacher composes a school test of up to 1000 questions (single choice,\n multiple choice, typed answer; formatted lines with pictures) and turns it\n into a web page that runs the test in the pupils' browsers. A built-in web\n server offers the test folder to the classroom.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Shared libraries come in through shlibdeps, libqrencode4 (the address window's QR code) among them;
# naming one again here would list it twice.
# The toolkit's Russian catalogues: without them the open and save dialogs speak English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# setcap comes from libcap2-bin; without it the server simply starts on the first free port above 80.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
