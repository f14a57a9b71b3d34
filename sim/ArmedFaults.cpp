/*
 * Keeps the simulator's armed faults in the shared State list and hands out a matching fault when
 * its count comes up. ArmFault and ClearFaults lock the state's recursive mutex themselves, but
 * TakeFault locks nothing. ApplyReadFault then changes a read's arrived text and presence
 * according to the fault's kind and tells the read how to go on.
 */
#include "ArmedFaults.h"

namespace zsim {

void ArmFault(const Fault& fault) {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.faults.push_back(ArmedFault{fault, 0});
}

void ClearFaults() {
    State& s = S();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.faults.clear();
}

// A fault matches on its call, then on a command substring when one is set and on an attribute
// when it is non-zero. Each match counts; on the nth it is removed and returned. An nth of 0 never
// fires. The pointer refers to a per-thread copy, overwritten by that thread's next fired fault.
const Fault* TakeFault(State& s, Call call, const std::string& message, ViAttr attribute) {
    for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
        const Fault& f = it->fault;
        if (f.call != call) {
            continue;
        }
        if (!f.command.empty() && message.find(f.command) == std::string::npos) {
            continue;
        }
        if (f.attribute != 0 && f.attribute != attribute) {
            continue;
        }
        if (++it->seen == f.nth) {
            static thread_local Fault fired;
            fired = f;
            s.faults.erase(it);
            return &fired;
        }
    }
    return nullptr;
}

ReadAfterFault ApplyReadFault(const Fault& fault, std::string& arrived, bool& present) {
    switch (fault.kind) {
        case FaultKind::Status:
            arrived.clear();  // the answer never arrived
            present = false;
            return ReadAfterFault::Fail;
        case FaultKind::Empty:
            if (!present) {
                return ReadAfterFault::ReadOn;  // nothing to lose: the read waits in vain
            }
            arrived.clear();
            present = false;
            return ReadAfterFault::ReturnEmpty;
        case FaultKind::Short:
            // Keeps only the first keep characters; a shorter answer passes unchanged.
            if (arrived.size() > fault.keep) {
                arrived.resize(fault.keep);
            }
            return ReadAfterFault::ReadOn;
        case FaultKind::Replace:
            arrived = fault.replacement;
            present = true;
            return ReadAfterFault::ReadOn;
    }
    return ReadAfterFault::ReadOn;
}

}  // namespace zsim
