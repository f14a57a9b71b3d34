// The transcript of the simulated VISA library: one record per VISA call, and
// the scope in which a call holds the library's lock and is recorded.
#pragma once

#include <mutex>

#include "State.h"

namespace zsim {

// One VISA call: holds the simulator's lock for the call, and adds the
// call's record to the transcript when it finishes with its status.
class CallScope {
public:
    CallScope(Call call, ViSession session);
    ViStatus Finish(ViStatus status);

    State& state;

private:
    std::lock_guard<std::recursive_mutex> m_lock;

public:
    CallRecord record;
};

// Notes the bytes of a write that reached an instrument (Writes()).
void NoteWrite(State& s, const std::string& data);

}  // namespace zsim
