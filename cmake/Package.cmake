# `make package`: a Debian package of the installed tree (CPack). Its library dependencies come
# from the programs themselves (dpkg-shlibdeps); the sound font is a dependency, not a file of ours.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "keyrush")
set(CPACK_PACKAGE_VENDOR "Vellora")
set(CPACK_PACKAGE_CONTACT "Vellora <games@vellora.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm game of piano tiles in four lanes")
set(CPACK_PACKAGE_DESCRIPTION "Piano tiles scroll down four lanes in time with a song: tap the tap
tiles, hold the hold tiles, never tap beside them. Songs from the classics
and the player's own MIDI files.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vellora.com/keyrush")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
