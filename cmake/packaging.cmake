# `cpack` in a build folder makes a Debian package of the installed files (Linux only; macOS
# gets its application bundle from the build itself).
if(APPLE)
  return()
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zelvo-reader")
set(CPACK_PACKAGE_VENDOR "Zelvo-Reader contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Speed reader that shows a text one word at a time")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Zelvo-Reader shows a text one word at a time at one fixed place on the screen\n"
    "(Rapid Serial Visual Presentation), its pivot letter always on the same column.\n"
    "Text comes from the paste area, a web page or online PDF, a local PDF or a local\n"
    "text file.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelvo-Reader contributors")
set(CPACK_DEBIAN_PACKAGE_SECTION "text")
# The shared libraries the program links come from dpkg-shlibdeps; Qt's platform plugins are
# loaded at run time, so no linker sees them and they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The word display's first choice of monospace font; certificates for HTTPS pages; the English
# dictionary that "Clean Up Text" tells broken words from compounds with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, ca-certificates, hunspell-en-us")

include(CPack)
