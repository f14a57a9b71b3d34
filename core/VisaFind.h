// The resource search of the VISA library (viFindRsrc, viFindNext), with the
// signatures of the standard. The plug-ins do not search; the simulator
// offers it and the host tool uses it to list what is connected.
#pragma once

#include "Visa.h"

typedef ViObject ViFindList;

// Room for one resource description, as the standard fixes it.
constexpr ViUInt32 VI_FIND_BUFLEN = 256;
constexpr ViStatus VI_ERROR_INV_EXPR = static_cast<ViStatus>(0xBFFF0010u);

typedef ViStatus(ZVDS_VISA_CALL* ViFindRsrcFn)(ViSession rm, const char* expression,
                                               ViFindList* list, ViUInt32* count,
                                               char description[]);
typedef ViStatus(ZVDS_VISA_CALL* ViFindNextFn)(ViFindList list, char description[]);
