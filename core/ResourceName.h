// The grammar of VISA resource names as this system uses them: the canonical
// form that two names of one resource share, the interface a name is on, and
// a host's address for a resource and back.
#pragma once

#include <string>

#include "Visa.h"

namespace zvds {

// "gpib0::5::instr" -> "GPIB0::5"; "GPIB::5" -> "GPIB0::5": upper case, the
// board number made explicit, "::INSTR" left out.
std::string CanonicalResource(const std::string& name);

// The interface type and number of a canonical name ("GPIB0::5": GPIB, 0);
// false for a name on no interface known here.
bool InterfaceOf(const std::string& canonical, ViUInt16& type, ViUInt16& number);

// The full name of the resource a host address stands for, as a resource
// search gives it: "DEV5" -> "GPIB0::5::INSTR", "COM1" -> "ASRL1::INSTR"; a
// resource name stays as TranslateAddress leaves it.
std::string FullResourceName(const std::string& address);

// The address a host gives for a resource: "DEV5" for "GPIB0::5::INSTR",
// "COM1" for "ASRL1::INSTR" (board 0 only, no secondary address), else the
// resource name itself.
std::string HostAddress(const std::string& resource);

}  // namespace zvds
