# What `cmake --install` and the packages carry: the tool, the plug-ins,
# the simulated VISA library, the VISA helpers and the documents (destinations in
# ZvdsLayout.cmake). The test plug-ins and test programs stay in the build.
# Windows' import libraries are only for linking against a DLL: kept out too.

install(TARGETS ${ZVDS_DELIVERED_PLUGINS}
  LIBRARY DESTINATION ${ZVDS_INSTALL_PLUGINDIR}
  RUNTIME DESTINATION ${ZVDS_INSTALL_PLUGINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT link EXCLUDE_FROM_ALL)
install(TARGETS zvds_visa_sim
  LIBRARY DESTINATION ${ZVDS_INSTALL_HELPERDIR}
  RUNTIME DESTINATION ${ZVDS_INSTALL_HELPERDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT link EXCLUDE_FROM_ALL)
# The VISA trace layer that `--trace` puts in front of the VISA library (Linux).
if(TARGET zvds_visa_trace)
  install(TARGETS zvds_visa_trace LIBRARY DESTINATION ${ZVDS_INSTALL_HELPERDIR})
endif()
# Our VISA library over pyvisa-py, which the plug-ins find one folder above
# themselves when there is no vendor's (Linux).
if(TARGET zvds_pyvisa)
  install(TARGETS zvds_pyvisa LIBRARY DESTINATION ${ZVDS_INSTALL_HELPERDIR})
endif()
install(TARGETS zvds RUNTIME DESTINATION ${ZVDS_INSTALL_BINDIR})

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/packaging)
if(WIN32)
  # INSTALL.txt's lists from the family list: each DLL with its family, its
  # regsvr32 line, and the first family as the example.
  # The lines are joined with CR LF: configure_file gives only its input's own
  # line ends the file's style.
  # zvds_add_plugin gives the DLLs no prefix.
  list(GET ZVDS_FAMILIES 0 first)
  set(ZVDS_INSTALL_EXAMPLE_DLL ${ZVDS_FAMILY_${first}_TARGET}${CMAKE_SHARED_LIBRARY_SUFFIX})
  set(ZVDS_INSTALL_EXAMPLE_FAMILY "${ZVDS_FAMILY_${first}_NAME}")
  set(plugin_lines "")
  set(regsvr32_lines "")
  foreach(short ${ZVDS_FAMILIES})
    set(dll ${ZVDS_FAMILY_${short}_TARGET}${CMAKE_SHARED_LIBRARY_SUFFIX})
    # The names in a column of 18, as zvds.exe's line below has it; a longer
    # name keeps its length.
    string(LENGTH "${dll}" length)
    math(EXPR missing "18 - ${length}")
    set(padding "")
    if(missing GREATER 0)
      string(REPEAT " " ${missing} padding)
    endif()
    list(APPEND plugin_lines "${dll}${padding}${ZVDS_FAMILY_${short}_NAME}")
    list(APPEND regsvr32_lines "    regsvr32 C:\\Scopes\\${dll}")
  endforeach()
  list(JOIN plugin_lines "\r\n" ZVDS_INSTALL_PLUGIN_LINES)
  list(JOIN regsvr32_lines "\r\n" ZVDS_INSTALL_REGSVR32_LINES)
  # Texts for Notepad: CRLF line ends.
  configure_file(${packaging}/windows/INSTALL.txt.in ${staged}/INSTALL.txt @ONLY NEWLINE_STYLE WIN32)
  configure_file(${packaging}/windows/SIMULATOR.txt ${staged}/README.txt @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${staged}/INSTALL.txt DESTINATION .)
  install(FILES ${staged}/README.txt DESTINATION ${ZVDS_INSTALL_HELPERDIR})
else()
  # The manual page, made by the tool from its own command definitions, and
  # the changelog, compressed as Debian keeps them.
  # The folder first: the shell's redirection does not make it, and in a
  # parallel build nothing else need have made it yet.
  add_custom_command(OUTPUT ${staged}/zvds.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}
    COMMAND $<TARGET_FILE:zvds> --man-page > ${staged}/zvds.1
    COMMAND gzip -9nf ${staged}/zvds.1
    DEPENDS zvds
    COMMENT "Making the manual page")
  add_custom_command(OUTPUT ${staged}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/debian/changelog ${staged}/changelog
    COMMAND gzip -9nf ${staged}/changelog
    DEPENDS ${packaging}/debian/changelog
    COMMENT "Compressing the changelog")
  set(compressed ${staged}/zvds.1.gz ${staged}/changelog.gz)
  add_custom_target(zvds_docs ALL DEPENDS ${compressed})
  install(FILES ${staged}/zvds.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging}/debian/copyright
    ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
