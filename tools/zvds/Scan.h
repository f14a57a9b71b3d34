// zvds scan: which plug-in identifies which instrument. The resources come
// from the VISA library's own search (or the addresses given), and every
// known plug-in is tried on each.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zvds_tool {

struct ScanRequest {
    std::vector<std::string> addresses;  // tried as they are; empty: search
    bool json = false;
    // A line per address as soon as it is tried, and what is being tried on
    // `err` (a person at a terminal): else the table at the end.
    bool live = false;
};

// Writes the table (or JSON) to `out` and problems to `err`. 0, or 1 when
// there is no plug-in, VISA cannot be searched or a given address is
// identified by no plug-in.
int Scan(const ScanRequest& request, std::ostream& out, std::ostream& err);

}  // namespace zvds_tool
