// What a test host puts where an export must not write, to see that it did
// not: the samples of its buffer and its handle variable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ztest {

// A host buffer's samples before a call; no plug-in writes this value where
// it must not write.
constexpr uint16_t kUntouched = 0xBEEF;
// Samples after the point count that must stay untouched.
constexpr size_t kGuard = 32;
// A handle variable no export has written.
constexpr int32_t kUnsetHandle = 0x5A5A5A5A;

}  // namespace ztest
