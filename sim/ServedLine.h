// One instrument of the demonstration bench on a serial line, for programs
// that load the simulator at run time and put the line on a real device (the
// host tool's `serve --pty`). C entries, so that no C++ crosses the boundary.
#pragma once

#include <cstddef>

#include "SimApi.h"

extern "C" {

// A new line to the bench's instrument at `address` (DEV1 to DEV6), with
// `terminator` 0 = LF, 1 = CR LF, 2 = none after binary blocks; null when
// the bench has no such instrument.
ZSIM_API void* zsim_OpenServedLine(const char* address, int terminator);
// Bytes the controller sent.
ZSIM_API void zsim_ServedLineIn(void* line, const char* data, size_t size);
// Up to `size` bytes the instrument has sent; returns how many. Bytes that do
// not fit wait for the next call.
ZSIM_API size_t zsim_ServedLineOut(void* line, char* data, size_t size);
ZSIM_API void zsim_CloseServedLine(void* line);
}
