# `cpack`: a Debian package on Linux (cpack -G DEB), a zip of the DLLs and the
# tool on Windows (cpack -G ZIP). Installing the package registers nothing:
# registration stays the user's `zvds register`, so there are no maintainer
# scripts.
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
  # The synopsis is the summary above.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Five plug-ins for a host application that takes waveforms from digital
storage oscilloscopes over VISA (GPIB or serial): LeCroy 9350/9354,
RHX4402A/4403A, RHX6000, Tektronix TDS300 and RVT8800/8800U. Each opens the
instrument at an address, names its channels and converts one channel's
waveform into the host's 16-bit samples.
.
The zvds tool loads the plug-ins as the host does: it registers them, probes
an instrument and reads waveforms as CSV or SVG. A simulated VISA library
with one instrument of each family, kept off the library path, lets
`zvds demo` run without hardware.")
endif()

include(CPack)
