// The instruments of the simulated VISA library by resource: which model
// answers at which canonical name, and which of them sit on serial ports.
// The control API adds and removes them (Control.h); the VISA functions and the
// resource search look them up here.
#pragma once

#include <string>
#include <vector>

#include "State.h"

namespace zsim {

// The resources that have an instrument, by canonical name ("GPIB0::1"), sorted.
std::vector<std::string> ResourceNames();

// The instrument behind a session; null when its resource has none.
Instrument* InstrumentOf(State& s, const Session& session);
// The serial port behind a session; null on another interface or without one.
SerialPort* PortOf(State& s, const Session& session);

}  // namespace zsim
