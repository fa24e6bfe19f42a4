# The Debian package: scripts/package builds it with "cpack -G DEB".
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME reelsmith)
set(CPACK_PACKAGE_VENDOR Quenvale)
set(CPACK_PACKAGE_CONTACT "Quenvale <support@quenvale.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter, audio extractor and disc burner")
# Debian's tools show the description in 80 columns: no line may be longer.
set(CPACK_PACKAGE_DESCRIPTION
    "Reelsmith converts a list of video files with ready-made profiles or settings
of your own, extracts their audio, runs them through ffmpeg options you type,
and burns them to a data disc. It steps through frames, shows a file's
properties and plays it.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.quenvale.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision of this packaging of the version: 6.1-1.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The shared libraries the program links come from dpkg-shlibdeps. What it loads or runs
# without linking is named here: the SVG plug-in draws the pictograms, ffmpeg converts,
# genisoimage makes disc images; xdg-open shows the guide and plays files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, genisoimage, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, parallel, openssh-client, rsync")
include(CPack)
