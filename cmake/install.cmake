# Install rules: a Linux install tree that works under any prefix, or a macOS application
# bundle.

set(ZELVO_APP_ID "io.github.zelvo_reader.ZelvoReader")

# The program finds its resources relative to itself, <prefix>/bin -> <prefix>/share/zelvo-reader,
# so the two folders are fixed here rather than taken from GNUInstallDirs, which may move them.
set(ZELVO_INSTALL_BINDIR "bin")
set(ZELVO_INSTALL_DATADIR "share")
# The document reader is started by the program alone, so it lives in the program's own folder
# under libexec, which the program finds from its bin folder.
set(ZELVO_INSTALL_LIBEXECDIR "libexec/zelvo-reader")
file(RELATIVE_PATH ZELVO_PARSE_FROM_BINDIR "/${ZELVO_INSTALL_BINDIR}" "/${ZELVO_INSTALL_LIBEXECDIR}")

# Install rules for the program `target` and its resources, and on macOS its application
# bundle. Call it in the folder that creates the executable.
function(zelvo_install_program target)
  set(picture "${PROJECT_SOURCE_DIR}/resources/zelvorane_model.png")
  set(packaging "${PROJECT_SOURCE_DIR}/packaging")

  if(APPLE)
    # Contents/MacOS/<program>, with its picture and icon in Contents/Resources.
    set(icon "${packaging}/icons/zelvo-reader.icns")
    target_sources(${target} PRIVATE "${picture}" "${icon}")
    set_source_files_properties("${picture}" "${icon}"
      PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
    set_target_properties(${target} PROPERTIES
      MACOSX_BUNDLE TRUE
      OUTPUT_NAME "Zelvo-Reader"
      MACOSX_BUNDLE_INFO_PLIST "${packaging}/macos/Info.plist.in"
      MACOSX_BUNDLE_BUNDLE_NAME "Zelvo-Reader"
      MACOSX_BUNDLE_GUI_IDENTIFIER "${ZELVO_APP_ID}"
      MACOSX_BUNDLE_ICON_FILE "zelvo-reader.icns"
      MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
      MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
      MACOSX_BUNDLE_COPYRIGHT "Copyright (c) Zelvo-Reader contributors, MIT License")
    install(TARGETS ${target} BUNDLE DESTINATION .)
    return()
  endif()

  install(TARGETS ${target} RUNTIME DESTINATION ${ZELVO_INSTALL_BINDIR})
  install(FILES "${picture}" DESTINATION ${ZELVO_INSTALL_DATADIR}/zelvo-reader)
  install(FILES "${packaging}/linux/${ZELVO_APP_ID}.desktop"
    DESTINATION ${ZELVO_INSTALL_DATADIR}/applications)
  install(FILES "${packaging}/linux/${ZELVO_APP_ID}.metainfo.xml"
    DESTINATION ${ZELVO_INSTALL_DATADIR}/metainfo)
  install(FILES "${packaging}/icons/zelvo-reader.svg"
    DESTINATION ${ZELVO_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${ZELVO_APP_ID}.svg)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION ${ZELVO_INSTALL_DATADIR}/doc/zelvo-reader)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES "${packaging}/icons/zelvo-reader-${size}.png"
      DESTINATION ${ZELVO_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${ZELVO_APP_ID}.png)
  endforeach()
endfunction()

# Install rule for a helper program that only the program starts: beside the program in the
# macOS bundle, in its libexec folder elsewhere.
function(zelvo_install_helper target)
  if(APPLE)
    install(TARGETS ${target} RUNTIME DESTINATION "Zelvo-Reader.app/Contents/MacOS")
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${ZELVO_INSTALL_LIBEXECDIR})
  endif()
endfunction()
