# The project's version where the programs and the Windows files show it:
# a header for the tool, and a VERSIONINFO resource per Windows file.

configure_file(${CMAKE_CURRENT_LIST_DIR}/ZvdsVersion.h.in
  ${PROJECT_BINARY_DIR}/generated/ZvdsVersion.h @ONLY)

# zvds_add_version_resource(<target> DESCRIPTION <text> [APP] [INCLUDE <rc file>])
# Windows only: file and product version, company, product, description and
# file name, shown in the file's properties. A linked image takes one resource
# script, so INCLUDE names another script (the message table) to compile into
# the same one.
function(zvds_add_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(VER "APP" "DESCRIPTION;INCLUDE" "" ${ARGN})
  set(ZVDS_RC_DESCRIPTION "${VER_DESCRIPTION}")
  set(ZVDS_RC_INTERNAL_NAME ${target})
  if(VER_APP)
    set(ZVDS_RC_FILETYPE 0x1) # VFT_APP
  else()
    set(ZVDS_RC_FILETYPE 0x2) # VFT_DLL
  endif()
  if(VER_INCLUDE)
    set(ZVDS_RC_INCLUDE "#include \"${VER_INCLUDE}\"")
  else()
    set(ZVDS_RC_INCLUDE "")
  endif()
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc.in)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${stage} @ONLY)
  # The original file name as the linker writes it.
  file(GENERATE OUTPUT ${script} INPUT ${stage})
  set_source_files_properties(${script} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE ${script})
endfunction()
