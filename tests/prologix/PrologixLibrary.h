// The adapter library (libzvds_prologix.so, prologix\VISA32.dll) loaded
// privately, as a plug-in's VISA library is, with the functions it exports:
// the tests drive it beside the simulator, which this program links.
#pragma once

#include <cstdint>

#include "VisaBinding.h"
#include "VisaFind.h"

namespace ztest {

struct PrologixLibrary {
    typedef int32_t(ZVDS_VISA_CALL* ReportFn)(char* text, uint32_t size);

    zvds::VisaApi visa{};
    ViFindRsrcFn findRsrc = nullptr;
    ViFindNextFn findNext = nullptr;
    ReportFn report = nullptr;
    bool loaded = false;
};

// Loaded once per process from ZVDS_PROLOGIX_PATH; `loaded` is false when the
// file or an export is missing.
const PrologixLibrary& Prologix();

}  // namespace ztest
