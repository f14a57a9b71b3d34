// Faults armed by the tests: which call fails, and what a failed read does to
// the reply it was to take, the same on a serial port and on GPIB.
#pragma once

#include <string>

#include "State.h"

namespace zsim {

// The armed fault that applies to this call, if any; every matching call is
// counted either way, and a fault that fires is disarmed.
const Fault* TakeFault(State& s, Call call, const std::string& message, ViAttr attribute);

// What a read does after its fault.
enum class ReadAfterFault {
    Fail,         // the read fails with the fault's status
    ReturnEmpty,  // the read gives no bytes, successfully
    ReadOn,       // the read takes what is there now
};

// Applies a read's fault to what arrived for it: `arrived` holds the reply
// (a serial port's input, or a GPIB instrument's next message) and `present`
// says whether there is one (a port always has its input). A failed read
// loses the reply, an empty one takes it whole, a short one keeps its first
// bytes, a replaced one finds the replacement.
ReadAfterFault ApplyReadFault(const Fault& fault, std::string& arrived, bool& present);

}  // namespace zsim
