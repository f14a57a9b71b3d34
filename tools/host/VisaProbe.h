// The tool's own look at a resource, through the VISA library that the
// plug-ins bind: what a plug-in's message number cannot say (the VISA status
// of a failed open, what an instrument answers to a query).
#pragma once

#include <cstdint>
#include <string>

#include "Visa.h"

namespace zhost {

struct ProbeOutcome {
    bool asked = false;  // false: no VISA library to ask (`library` says why)
    ViStatus status = VI_SUCCESS;
    std::string library;  // the VISA library's file, or why there is none
};

// Opens `resource` through the default resource manager and closes it again.
ProbeOutcome ProbeOpen(const std::string& resource);

// Sends `query` to `resource` (with a line feed on a serial port, as the
// plug-ins do) and reads one reply within `timeoutMs`; `answer` holds what
// came, trailing line ends removed. `status` is the first failing call's.
ProbeOutcome ProbeQuery(const std::string& resource, const std::string& query, uint32_t timeoutMs,
                        std::string& answer);

}  // namespace zhost
