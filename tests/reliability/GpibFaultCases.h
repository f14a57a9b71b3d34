// The table of faults made from a good run's transcript on GPIB: at each
// write, read, setting and close of the run, the faults to arm there and
// what the export must make of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Control.h"
#include "FamilyProfile.h"

namespace ztest {

// The plug-in export whose run is failed.
enum class Export { Open, EnumValidChannels, ReadWaveform, Close };

const char* ExportName(Export e);

// The first 32 bytes of a message, with line feeds shown and other control
// bytes as dots, for a case's label.
std::string Printable(const std::string& bytes);

// One fault of the table and what the export must make of it.
struct FaultCase {
    zsim::Fault fault;
    const char* what;
    int32_t expected;         // the export's result: 0, or the message number
    bool tellsPause = false;  // a damaged reply that made the plug-in lift the pause
    // Open: the host gets the handle. Else: the session is gone afterwards
    // and the next call needs a new open.
    bool handedOut = true;
};

// A call of the good run that faults are made for.
struct Step {
    size_t at;  // its place in the good run's transcript
    const zsim::CallRecord& record;
    int nth;                  // the how-many-th call of its kind the fault waits for
    bool binary;              // a read made with the termination character off
    std::string lastCommand;  // the last command written before it
};

// The faults at one step of the good run `good`, each with the result it
// must give. False (with `why`) when the family's profile has no rule for
// the step.
bool CasesAt(const Step& step, const std::vector<zsim::CallRecord>& good,
             const FamilyProfile& family, Export exported, std::vector<FaultCase>& table,
             std::string& why);

}  // namespace ztest
