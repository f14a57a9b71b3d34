// The VISA trace: a layer of ours (libzvds_visa_trace.so) loaded globally in
// front of the VISA library, so that every plug-in loaded afterwards binds it
// and each VISA call is written as one line. Linux only: on Windows the
// plug-ins take VISA32.dll's functions by ordinal.
#pragma once

#include <string>

#include "VisaLibrary.h"

namespace zhost {

// Whether this build can trace.
bool TraceAvailable();

// Starts the trace into `output` ("-": standard error), forwarding to the
// simulated bench (loaded and installed here) for VisaChoice::Sim, else to the
// library that `choice` stands for. Must come before any plug-in's first VISA
// call and before the simulator is loaded otherwise. False with `error` set.
bool StartTrace(const std::string& output, VisaChoice choice, std::string& error);

}  // namespace zhost
