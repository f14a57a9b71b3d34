// The VISA objects of this library: resource managers, instrument sessions
// (one GPIB address each, with their attributes) and the lists of a resource
// search. Numbers are never reused, so a stale handle meets no new session.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Visa.h"

namespace zprologix {

struct InstrumentSession {
    ViSession manager = 0;
    int address = 0;
    ViUInt32 timeoutMs = 2000;  // VISA's default
    uint8_t termChar = '\n';
    bool termCharEnabled = false;
    bool readdressing = true;  // VI_ATTR_GPIB_READDR_EN: every transfer is addressed anyway
};

struct FindList {
    ViSession manager = 0;
    std::vector<std::string> names;
    size_t next = 0;
};

class Sessions {
public:
    ViSession OpenManager();
    bool IsManager(ViObject vi) const;
    ViSession OpenInstrument(const InstrumentSession& session);
    InstrumentSession* Instrument(ViObject vi);
    ViObject OpenFindList(FindList list);
    FindList* List(ViObject vi);
    // Closes any object; a manager takes its sessions and lists with it.
    // False for a number that is not open.
    bool Close(ViObject vi);
    bool Empty() const { return m_managers.empty() && m_instruments.empty() && m_lists.empty(); }

private:
    ViObject m_next = 0x1000;
    std::map<ViObject, bool> m_managers;
    std::map<ViObject, InstrumentSession> m_instruments;
    std::map<ViObject, FindList> m_lists;
};

// What a resource name names for this library.
enum class ResourceKind {
    Gpib,     // "GPIB[0]::n[::INSTR]", n 0 to 30: `address`
    Absent,   // a valid name this library has nothing at (another board, interface)
    Invalid,  // not a resource name
};
ResourceKind ParseResource(const std::string& name, int& address);

// The name a resource search gives for an address.
std::string GpibResourceName(int address);

}  // namespace zprologix
