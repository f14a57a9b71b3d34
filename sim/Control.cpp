// The control API's view of the simulator's state for tests: reset, lock,
// and what is open, counted and set.
#include <algorithm>

#include "SessionTable.h"
#include "State.h"

namespace zsim {

State& S() {
    static State* state = new State;  // outlives every static user
    return *state;
}

void Lock() {
    S().mutex.lock();
}
void Unlock() {
    S().mutex.unlock();
}

void Reset() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.instruments.clear();
    s.ports.clear();
    s.timeouts = 0;
    // Resource managers live as long as the process, as in a real library:
    // a plug-in keeps its own open from one test to the next. Session numbers
    // are never reused, so a stale handle never meets a new session.
    for (auto it = s.sessions.begin(); it != s.sessions.end();) {
        it = it->second.isManager ? std::next(it) : s.sessions.erase(it);
    }
    s.transcript.clear();
    s.faults.clear();
    s.writes.clear();
    s.recording = true;
    Instrument::LogCommands(true);
}

int TimeoutCount() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.timeouts;
}

bool IsOpen(ViSession session) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return FindSession(s, session) != nullptr;
}

int OpenInstrumentSessions() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return static_cast<int>(std::count_if(s.sessions.begin(), s.sessions.end(),
                                          [](const auto& e) { return !e.second.isManager; }));
}

int OpenResourceManagers() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return static_cast<int>(std::count_if(s.sessions.begin(), s.sessions.end(),
                                          [](const auto& e) { return e.second.isManager; }));
}

int DefaultRMOpenCount() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.managerOpens;
}

bool SessionAttribute(ViSession session, ViAttr attribute, ViAttrState& value) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    Session* found = FindSession(s, session);
    if (found == nullptr || found->attributes.count(attribute) == 0) {
        return false;
    }
    value = found->attributes[attribute];
    return true;
}

}  // namespace zsim
