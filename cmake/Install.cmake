# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts where, and the packages made from it (scripts/package).
#
# The default component is the installed program: bin/radarquill and bin/radarquill-cli, the
# shipped tree in share/radarquill (copied into each user's folder on start), the desktop
# entry, icon, metainfo, manual pages, shell completions and the licence. The component
# "portable" (never installed by default) is the folder of the portable archive: both
# programs with the shipped tree beside them, so they run portable wherever it is unpacked.
include(GNUInstallDirs)

set(RQ_APP_ID org.radarquill.Radarquill)
set(RQ_SHIPPED_DIR ${CMAKE_INSTALL_DATADIR}/radarquill)
set(RQ_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/radarquill)
set(RQ_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
# The folders of the layout that ship empty; the seeding creates them for each user.
set(RQ_EMPTY_FOLDERS asc txt import/ov2 import/txt demo/txt_demo)

set(rq_programs)
foreach(program radarquill radarquill-cli)
    if(TARGET ${program})
        list(APPEND rq_programs ${program})
    endif()
endforeach()

# Installed.
if(rq_programs)
    install(TARGETS ${rq_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(TARGETS ${rq_programs} RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${RQ_SHIPPED_DIR}
        PATTERN .gitkeep EXCLUDE)
foreach(folder IN LISTS RQ_EMPTY_FOLDERS)
    install(DIRECTORY DESTINATION ${RQ_SHIPPED_DIR}/${folder})
endforeach()
if(TARGET radarquill)
    install(FILES ${RQ_PACKAGING}/${RQ_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${RQ_PACKAGING}/icons/${RQ_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${RQ_PACKAGING}/${RQ_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages and the changelog go in compressed, as Debian's policy wants them.
set(rq_generated ${CMAKE_BINARY_DIR}/packaging)
set(rq_compressed)
foreach(source man/radarquill.1 man/radarquill-cli.1 debian/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${rq_generated}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${rq_generated}
        COMMAND gzip -9 -n -c ${RQ_PACKAGING}/${source} > ${output}
        DEPENDS ${RQ_PACKAGING}/${source} VERBATIM)
    list(APPEND rq_compressed ${output})
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${rq_compressed})
if(TARGET radarquill-cli)
    install(FILES ${rq_generated}/radarquill-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET radarquill)
    install(FILES ${rq_generated}/radarquill.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${RQ_PACKAGING}/debian/copyright ${rq_generated}/changelog.gz
        DESTINATION ${RQ_DOC_DIR})

# The batch command's completions, when the tree has them.
if(EXISTS ${RQ_PACKAGING}/completion/radarquill-cli.bash)
    install(FILES ${RQ_PACKAGING}/completion/radarquill-cli.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME radarquill-cli)
endif()
if(EXISTS ${RQ_PACKAGING}/completion/_radarquill-cli)
    install(FILES ${RQ_PACKAGING}/completion/_radarquill-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()

# Portable: everything in one folder.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL
        PATTERN .gitkeep EXCLUDE)
foreach(folder IN LISTS RQ_EMPTY_FOLDERS)
    install(DIRECTORY DESTINATION ${folder} COMPONENT portable EXCLUDE_FROM_ALL)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/COPYING DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)

# The Debian package (scripts/package). Its dependencies come from the shared libraries the
# programs link; the Qt platform plugins are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME radarquill)
set(CPACK_PACKAGE_VENDOR "The Radarquill developers")
set(CPACK_PACKAGE_CONTACT "The Radarquill developers <maintainers@radarquill.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sort speed-camera files and export them for a car navigation system")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://radarquill.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/COPYING)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/dist)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET radarquill)
    # Qt's own texts (file dialogs, buttons) in the program's languages: qtbase_<code>.qm.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
endif()
# Only the GPI format of the device export runs GPSBabel; without it that format is greyed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gpsbabel")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Radarquill lists camera files (.asc), sorts them into five camera types
(fixed, red light with speed, red light, section and mobile cameras) by
their names or by hand, and exports every camera into one speed-camera
text file that a car navigation product loads. It also imports OV2 point
files and speed-camera text files back into camera files, speaks English,
German, French and Dutch, and comes with demonstration data.
.
The package holds the window program radarquill and the batch command
radarquill-cli.")
include(CPack)
