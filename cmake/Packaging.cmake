# What an install carries beside the programs and the shipped folders, and the Debian
# package made from it (`make package`): manual pages, systemd user units, and with the tray
# program its desktop entry, icons and AppStream metadata.
set(STIMMWAAGE_LINUX_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)
set(STIMMWAAGE_PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)
set(STIMMWAAGE_INSTALL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
# systemd looks for user units in <prefix>/lib/systemd/user, for /usr and /usr/local alike.
set(STIMMWAAGE_USER_UNIT_DIR lib/systemd/user)
set(STIMMWAAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/stimmwaage-monitor)

# systemd user units, naming the installed programs.
set(units stimmwaage-check.service stimmwaage-check.timer)
if(TARGET stimmwaage_tray_app)
  list(APPEND units stimmwaage-monitor.service)
endif()
foreach(unit ${units})
  if(EXISTS ${STIMMWAAGE_LINUX_DIR}/${unit}.in)
    configure_file(${STIMMWAAGE_LINUX_DIR}/${unit}.in ${STIMMWAAGE_PACKAGING_DIR}/${unit} @ONLY)
  else()
    configure_file(${STIMMWAAGE_LINUX_DIR}/${unit} ${STIMMWAAGE_PACKAGING_DIR}/${unit} COPYONLY)
  endif()
  install(FILES ${STIMMWAAGE_PACKAGING_DIR}/${unit} DESTINATION ${STIMMWAAGE_USER_UNIT_DIR})
endforeach()

# Manual pages from each program's --help, compressed as Debian wants them.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set(manual_pages
  "scrape_stimmwaage|read the polling site's poll pages into an SQLite poll database"
  "stimmwaage_cache|Stimmwaage Monitor's stores, change check and publication without the tray")
if(TARGET stimmwaage_tray_app)
  list(APPEND manual_pages "stimmwaage_tray_app|watch German opinion polls from the tray and publish an evaluation")
endif()
if(HELP2MAN AND GZIP)
  set(manual_files)
  foreach(entry ${manual_pages})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 name)
    set(page ${STIMMWAAGE_PACKAGING_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${STIMMWAAGE_PACKAGING_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN} --no-info --section 1 --name "${name}" --version-string ${PROJECT_VERSION}
              --include ${STIMMWAAGE_LINUX_DIR}/manual.h2m --output ${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program} ${STIMMWAAGE_LINUX_DIR}/manual.h2m
      COMMENT "Manual page of ${program}" VERBATIM)
    list(APPEND manual_files ${page}.gz)
  endforeach()
  add_custom_target(stimmwaage_manual_pages ALL DEPENDS ${manual_files})
  install(FILES ${manual_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no manual pages")
endif()

# The copyright notice and the package's change log, where Debian keeps them.
configure_file(${STIMMWAAGE_LINUX_DIR}/changelog.in ${STIMMWAAGE_PACKAGING_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${STIMMWAAGE_PACKAGING_DIR}/changelog.gz
  COMMAND ${GZIP} -9nkf ${STIMMWAAGE_PACKAGING_DIR}/changelog
  DEPENDS ${STIMMWAAGE_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(stimmwaage_changelog ALL DEPENDS ${STIMMWAAGE_PACKAGING_DIR}/changelog.gz)
install(FILES ${STIMMWAAGE_LINUX_DIR}/copyright ${STIMMWAAGE_PACKAGING_DIR}/changelog.gz DESTINATION ${STIMMWAAGE_DOC_DIR})
install(FILES ${STIMMWAAGE_LINUX_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME stimmwaage-monitor)

# The desktop: launcher, icons drawn by the tray's own icon code, AppStream metadata.
if(TARGET stimmwaage_tray_app)
  set(icon_sizes 16 22 24 32 48 64 128 256)
  set(icon_dir ${STIMMWAAGE_PACKAGING_DIR}/icons)
  set(icon_files)
  foreach(size ${icon_sizes})
    list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/stimmwaage-monitor.png)
  endforeach()
  list(APPEND icon_files ${icon_dir}/scalable/apps/stimmwaage-monitor.svg)
  add_custom_command(OUTPUT ${icon_files}
    COMMAND stimmwaage_render_icons ${icon_dir} ${icon_sizes}
    DEPENDS stimmwaage_render_icons
    COMMENT "Program icons for the hicolor theme" VERBATIM)
  add_custom_target(stimmwaage_icons ALL DEPENDS ${icon_files})
  install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

  install(FILES ${STIMMWAAGE_LINUX_DIR}/stimmwaage-monitor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  set(metainfo example.larmo_software.StimmwaageMonitor.metainfo.xml)
  configure_file(${STIMMWAAGE_LINUX_DIR}/${metainfo} ${STIMMWAAGE_PACKAGING_DIR}/${metainfo} @ONLY)
  install(FILES ${STIMMWAAGE_PACKAGING_DIR}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package. Its paths are the build's install prefix (`make package` configures
# /usr), because the programs find their shipped folders by the prefix they were built for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stimmwaage-monitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_CONTACT "Stimmwaage Monitor maintainers <maintainers@larmo-software.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor of German opinion polls with an evaluation web site")
# The long description; CPack puts the summary above it and indents its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Stimmwaage Monitor keeps a local, normalised SQLite copy of the opinion polls
and official election results that a German poll aggregator publishes,
checks the site for changes every three hours, alerts its user from a tray
icon and rebuilds and publishes a static evaluation web site.

Without a desktop the same check runs from the systemd user timer
stimmwaage-check.timer, or the whole monitor from stimmwaage-monitor.service.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Only the package's own folders, not the system's (usr, usr/share, ...), with Debian's modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
