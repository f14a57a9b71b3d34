// The simulated VISA library's state and the lock every call holds, shared by
// the files that make up the library and never seen outside it: the
// instruments and serial ports by resource, the sessions, the armed faults
// and the transcript.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Control.h"
#include "SerialPort.h"

namespace zsim {

struct Session {
    bool isManager = false;
    ViSession manager = 0;
    std::string resource;  // canonical
    ViUInt16 intfType = 0;
    ViUInt16 intfNum = 0;
    std::map<ViAttr, ViAttrState> attributes;
    std::string lastWrite;
};

struct ArmedFault {
    Fault fault;
    int seen = 0;
};

struct State {
    std::recursive_mutex mutex;
    std::map<std::string, std::shared_ptr<Instrument>> instruments;  // by canonical resource
    std::map<std::string, SerialPort> ports;  // the serial resources among them
    int timeouts = 0;
    std::map<ViSession, Session> sessions;
    std::vector<CallRecord> transcript;
    std::vector<ArmedFault> faults;
    ViSession nextSession = 0x100;
    int managerOpens = 0;
    bool recording = true;
    std::vector<std::string> writes;
};

// The one state, which outlives every static user.
State& S();

}  // namespace zsim
