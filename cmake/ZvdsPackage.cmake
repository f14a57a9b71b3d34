# `cpack`: a Debian package on Linux (cpack -G DEB), a zip of the DLLs and the
# tool on Windows (cpack -G ZIP). Installing the package registers nothing:
# registration stays the user's `zvds register`, so there are no maintainer
# scripts.
# `text` (the arguments joined) broken into lines of at most `width`
# characters at blanks.
function(zvds_wrap_text out width)
  string(JOIN "" text ${ARGN})
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word ${words})
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND result "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${result}${line}" PARENT_SCOPE)
endfunction()

set(ZVDS_PACKAGE_MAINTAINER "${ZVDS_COMPANY} <zvds@morvane.example>"
  CACHE STRING "Maintainer of the Debian package (name <address>)")

set(CPACK_PACKAGE_NAME zvds)
set(CPACK_PACKAGE_VENDOR "${ZVDS_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZVDS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "waveform-source plug-ins for digital storage oscilloscopes")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The DLLs at the top of the archive, as they go beside the host.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/shlibdeps.cmake)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # libzvds_pyvisa.so imports pyvisa-py at run time, for machines without a
  # vendor's VISA library.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pyvisa-py")
  # The synopsis is the summary above; the description names every family of
  # the list.
  set(families "")
  foreach(short ${ZVDS_FAMILIES})
    list(APPEND families "${ZVDS_FAMILY_${short}_NAME}")
  endforeach()
  list(POP_BACK families last)
  list(JOIN families ", " families)
  if(families)
    string(APPEND families " and ")
  endif()
  zvds_wrap_text(plugins 72
    "Plug-ins for a host application that takes waveforms from digital "
    "storage oscilloscopes over VISA (GPIB or serial), one for each family: "
    "${families}${last}. Each opens the instrument at an address, names its "
    "channels and converts one channel's waveform into the host's 16-bit samples.")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"${plugins}
.
The zvds tool loads the plug-ins as the host does: it registers them, probes
an instrument and reads waveforms as CSV or SVG. A simulated VISA library
with one instrument of each family, kept off the library path, lets
`zvds demo` run without hardware.")
endif()

include(CPack)
