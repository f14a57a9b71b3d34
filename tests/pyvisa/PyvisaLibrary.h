// libzvds_pyvisa.so loaded privately, as a plug-in loads its VISA library,
// with the functions it exports.
#pragma once

#include "VisaBinding.h"
#include "VisaFind.h"

typedef ViUInt32 (*LastErrorFn)(char* text, ViUInt32 size);

// The VISA functions, its resource search and its own last error.
struct PyvisaLibrary : zvds::VisaApi {
    ViFindRsrcFn findRsrc = nullptr;
    ViFindNextFn findNext = nullptr;
    LastErrorFn lastError = nullptr;
    bool loaded = false;
};

// Loaded once per process; `loaded` is false when the file or an export is
// missing.
const PyvisaLibrary& Pyvisa();
