// Serial resource names as a Windows user writes them, for pyvisa-py on Linux.
#pragma once

#include <string>

namespace zpyvisa {

// `ASRLn` or `ASRLn::INSTR` (any case; what the plug-ins make of COMn) names
// the n-th serial port as COMn does on Windows. It becomes pyvisa-py's
// `ASRL<device>::INSTR`, the device being the value of the environment
// variable ZVDS_SERIAL_<n> when that is set (USB adapters are numbered apart,
// e.g. ZVDS_SERIAL_1=/dev/ttyUSB0) and /dev/ttyS<n-1> otherwise. Every other
// name, pyvisa-py's own `ASRL/dev/ttyUSB0::INSTR` included, is returned
// unchanged. `lookup` reads the environment (getenv in the library).
std::string ToPyvisaName(const std::string& name, const char* (*lookup)(const char*));

}  // namespace zpyvisa
