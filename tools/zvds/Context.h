// What the subcommands share: the outcome of the one that ran and the
// choices every instrument command offers.
#pragma once

#include <string>

#include "Exit.h"

namespace zvds_tool {

struct Context {
    int exit = kOk;             // the exit status of the command that ran
    bool sim = false;           // --sim: load the simulated bench before the plug-in
    std::string visa = "auto";  // --visa: the VISA library the plug-ins bind
    std::string trace;          // --trace FILE: the VISA calls, "-" for standard error
};

}  // namespace zvds_tool
