// The VISA library that a plug-in loaded now would bind, found the way the
// plug-ins find it, for the tool's own calls (the resource search) and its
// report of where VISA comes from.
#pragma once

#include <string>
#include <vector>

namespace zhost {

// Which VISA library the plug-ins are to use: as they find it themselves
// (a vendor's, else ours over pyvisa-py), a vendor's only, ours over
// pyvisa-py only (Linux), the simulated bench, or ours for a
// Prologix-compatible GPIB adapter (libzvds_prologix.so; on Windows
// prologix\VISA32.dll beside the tool).
enum class VisaChoice { Auto, Vendor, Pyvisa, Sim, Prologix };

// "auto", "vendor", "pyvisa", "sim", "prologix", and back; false for another word.
const char* VisaChoiceName(VisaChoice choice);
bool ParseVisaChoice(const std::string& word, VisaChoice& choice);

struct VisaLibrary {
    bool found = false;
    std::string reason;  // why this one, or why none
    std::string path;    // the file the functions are in
    // Taken from the functions the process already has loaded globally (a
    // simulator or trace layer the tool loaded), not loaded by name.
    bool global = false;
    std::vector<std::string> tried;  // the names tried, in order
    void* handle = nullptr;          // where to look functions up
};

// Loads the library that `choice` stands for (privately) when the process has
// none yet, as a plug-in would. Sim is not looked up here: the simulator is
// loaded globally by the tool, and then found as the process's own.
VisaLibrary FindVisaLibrary(VisaChoice choice = VisaChoice::Auto);

// Makes the plug-ins loaded from now on bind the library of `choice` (Vendor,
// Pyvisa: loaded globally; Auto: nothing to do, they search themselves; Sim:
// not handled here). False with `error` set when there is none.
bool UseVisaLibrary(VisaChoice choice, std::string& error);
// A function of that library by its name; null when it lacks it.
void* VisaFunction(const VisaLibrary& library, const char* name);

}  // namespace zhost
