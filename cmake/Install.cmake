# `cmake --install`: the game as a desktop installs it.
#   bin/                        the game and its tools (keyrush_install_program)
#   share/keyrush/              the shipped content, found from bin/ through ../share/keyrush
#   share/applications/ID.desktop, share/icons/hicolor/NxN/apps/ID.png, share/metainfo/ID.metainfo.xml
#   share/man/man6/keyrush.6, share/doc/keyrush/ (licence, third-party notice, copyright)
set(KEYRUSH_RELEASE_DATE "2027-01-02")
set(KEYRUSH_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/keyrush")
set(packaging "${CMAKE_SOURCE_DIR}/packaging")
set(generated "${CMAKE_BINARY_DIR}/packaging")

configure_file("${packaging}/keyrush.desktop.in" "${generated}/${KEYRUSH_APP_ID}.desktop" @ONLY)
configure_file("${packaging}/keyrush.metainfo.xml.in" "${generated}/${KEYRUSH_APP_ID}.metainfo.xml" @ONLY)
configure_file("${packaging}/keyrush.6.in" "${generated}/keyrush.6" @ONLY)

install(DIRECTORY "${KEYRUSH_ASSETS_DIR}/" DESTINATION "${KEYRUSH_INSTALLED_ASSETS_DIR}")
install(FILES "${generated}/${KEYRUSH_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${generated}/${KEYRUSH_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(DIRECTORY "${KEYRUSH_ICON_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
install(FILES "${generated}/keyrush.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
# copyright: the same in the machine-readable form Debian's tools read.
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" "${CMAKE_SOURCE_DIR}/THIRD_PARTY_NOTICES.md" "${packaging}/copyright"
        DESTINATION "${KEYRUSH_DOC_DIR}")
