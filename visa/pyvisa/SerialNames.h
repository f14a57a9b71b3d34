// Serial resource names as a Windows user writes them, for pyvisa-py on Linux.
#pragma once

#include <string>
#include <vector>

namespace zpyvisa {

// `ASRLn` or `ASRLn::INSTR` (any case; what the plug-ins make of COMn) names
// the n-th serial port as COMn does on Windows. It becomes pyvisa-py's
// `ASRL<device>::INSTR`, the device being the value of the environment
// variable ZVDS_SERIAL_<n> when that is set (USB adapters are numbered apart,
// e.g. ZVDS_SERIAL_1=/dev/ttyUSB0) and /dev/ttyS<n-1> otherwise. Every other
// name, pyvisa-py's own `ASRL/dev/ttyUSB0::INSTR` included, is returned
// unchanged. `lookup` reads the environment (getenv in the library).
std::string ToPyvisaName(const std::string& name, const char* (*lookup)(const char*));

// The ports looked at by the two functions below: COM1 to COM256.
constexpr int kSerialPorts = 256;

// The way back, for the resource search: pyvisa-py's `ASRL<device>::INSTR`
// becomes `ASRLn::INSTR` for the first port n that ToPyvisaName maps to that
// device, so that the tool shows the COMn a host is given. Other names are
// returned unchanged.
std::string FromPyvisaName(const std::string& name, const char* (*lookup)(const char*));

// pyvisa-py's names of the devices given with ZVDS_SERIAL_<n>, in port order:
// the resource search adds them, since pyvisa-py lists only the system's own
// serial ports (not a pseudo-terminal, nor every adapter).
std::vector<std::string> NamedSerialDevices(const char* (*lookup)(const char*));

}  // namespace zpyvisa
