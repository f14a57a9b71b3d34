// libzvds_pyvisa.so loaded privately, as a plug-in loads its VISA library,
// with the functions it exports.
#pragma once

#include "Visa.h"

typedef ViStatus (*ViFlushFn)(ViSession vi, ViUInt16 mask);
typedef ViStatus (*ViFindRsrcFn)(ViSession rm, const char* expression, ViObject* list,
                                 ViUInt32* count, char* description);
typedef ViStatus (*ViFindNextFn)(ViObject list, char* description);
typedef ViUInt32 (*LastErrorFn)(char* text, ViUInt32 size);

struct PyvisaLibrary {
    ViOpenDefaultRMFn openDefaultRM = nullptr;
    ViOpenFn open = nullptr;
    ViCloseFn close = nullptr;
    ViGetAttributeFn getAttribute = nullptr;
    ViSetAttributeFn setAttribute = nullptr;
    ViReadFn read = nullptr;
    ViWriteFn write = nullptr;
    ViFlushFn flush = nullptr;
    ViFindRsrcFn findRsrc = nullptr;
    ViFindNextFn findNext = nullptr;
    LastErrorFn lastError = nullptr;
    bool loaded = false;
};

// Loaded once per process; `loaded` is false when the file or an export is
// missing.
const PyvisaLibrary& Pyvisa();
