/*
 * Keeps the per-call transcript and the log of writes in the shared State, and hands tests copies
 * of them under the library's lock. CallScope takes the lock when constructed and holds it until
 * destroyed, so Finish appends a call's record while no other thread can run a call; both logs
 * grow only while recording is on.
 */
#include "Transcript.h"

namespace zsim {

// Members initialise in declaration order, and state is declared before m_lock, so S() is bound
// before the lock_guard locks its mutex.
CallScope::CallScope(Call call, ViSession session) : state(S()), m_lock(state.mutex), record{} {
    record.call = call;
    record.session = session;
}

ViStatus CallScope::Finish(ViStatus status) {
    record.status = status;
    if (state.recording) {
        state.transcript.push_back(record);
    }
    return status;
}

void NoteWrite(State& s, const std::string& data) {
    if (s.recording) {
        s.writes.push_back(data);
    }
}

const char* CallName(Call call) {
    switch (call) {
        case Call::OpenDefaultRM:
            return "viOpenDefaultRM";
        case Call::Open:
            return "viOpen";
        case Call::Close:
            return "viClose";
        case Call::GetAttribute:
            return "viGetAttribute";
        case Call::SetAttribute:
            return "viSetAttribute";
        case Call::Read:
            return "viRead";
        case Call::Write:
            return "viWrite";
        case Call::Flush:
            return "viFlush";
    }
    return "?";
}

std::vector<CallRecord> Transcript() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.transcript;
}

void ClearTranscript() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.transcript.clear();
    // Writes are cleared together with the transcript, so both logs start from the same call.
    s.writes.clear();
}

void SetRecording(bool on) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.recording = on;
    // The instruments' command logging is switched together with the transcript.
    Instrument::LogCommands(on);
}

std::vector<std::string> Writes() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.writes;
}

}  // namespace zsim
