# Where an installed zvds keeps its files, and how the tool finds them from
# its own folder. Linux: the tool in bin/, the plug-ins and the simulated VISA
# library under lib/zvds/ (never on the library path, where the simulator could
# stand in for a real VISA library). Windows zip: the tool beside the plug-ins,
# the simulated VISA32.dll in a folder of its own, away from them.
include(GNUInstallDirs)
if(WIN32)
  set(ZVDS_INSTALL_BINDIR .)
  set(ZVDS_INSTALL_PLUGINDIR .)
  set(ZVDS_INSTALL_HELPERDIR simulator)
else()
  set(ZVDS_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ZVDS_INSTALL_PLUGINDIR lib/zvds/plugins)
  set(ZVDS_INSTALL_HELPERDIR lib/zvds)
endif()

# A folder relative to the tool's, "" for the tool's own.
function(zvds_path_from_bindir out dir)
  set(root /zvds-prefix)
  cmake_path(ABSOLUTE_PATH ZVDS_INSTALL_BINDIR BASE_DIRECTORY ${root} NORMALIZE OUTPUT_VARIABLE from)
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${root} NORMALIZE OUTPUT_VARIABLE to)
  file(RELATIVE_PATH relative ${from} ${to})
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()
zvds_path_from_bindir(ZVDS_PLUGINDIR_FROM_BINDIR ${ZVDS_INSTALL_PLUGINDIR})
zvds_path_from_bindir(ZVDS_HELPERDIR_FROM_BINDIR ${ZVDS_INSTALL_HELPERDIR})
