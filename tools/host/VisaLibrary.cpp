/*
 * Picks the VISA library the plug-ins would bind for a --visa choice, and can make that pick the
 * one they bind. On Linux the order is: a library already loaded globally, the vendor names, the
 * Prologix helper, then the pyvisa helper, each gated by the choice. On Windows it is the Prologix
 * VISA32.dll when asked for, else whatever VISA32.dll the DLL search finds. A candidate counts
 * only when it has every function the plug-ins take, and it is kept loaded once chosen.
 * UseVisaLibrary joins the search to MakeGlobal.
 */
#include "VisaLibrary.h"

#include "PluginLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include "Locations.h"
#include "VisaLibraryNames.h"
#endif

namespace zhost {

namespace {
// Indexed by the VisaChoice value, so this order must follow the enumerators.
const char* const kChoiceNames[] = {"auto", "vendor", "pyvisa", "sim", "prologix"};
}  // namespace

const char* VisaChoiceName(VisaChoice choice) {
    return kChoiceNames[static_cast<int>(choice)];
}

// Exact, case-sensitive match; with no match, `choice` is left unchanged.
bool ParseVisaChoice(const std::string& word, VisaChoice& choice) {
    for (int i = 0; i < static_cast<int>(sizeof kChoiceNames / sizeof kChoiceNames[0]); ++i) {
        if (word == kChoiceNames[i]) {
            choice = static_cast<VisaChoice>(i);
            return true;
        }
    }
    return false;
}

#if defined(_WIN32)

namespace {

// The ordinals the plug-ins take the seven functions by.
const int kOrdinals[] = {141, 131, 132, 133, 134, 256, 257};

// Takes `file` (a name for the DLL search, or a path) when it has every
// function by the ordinals the plug-ins take them by.
bool TakeVisa32(const std::string& file, VisaLibrary& library) {
    // The file is recorded before the load, so failed attempts are listed too.
    library.tried.push_back(file);
    HMODULE module = LoadLibraryA(file.c_str());
    if (module == nullptr) {
        return false;
    }
    for (int ordinal : kOrdinals) {
        if (GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) == nullptr) {
            // An incomplete module is released, not kept.
            FreeLibrary(module);
            return false;
        }
    }
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    library.found = true;
    library.path.assign(path, n);
    library.handle = module;  // kept loaded: the plug-ins will use it
    return true;
}

}  // namespace

VisaLibrary FindVisaLibrary(VisaChoice choice) {
    VisaLibrary library;
    if (choice == VisaChoice::Pyvisa) {
        library.reason = "pyvisa-py is for Linux; on Windows the plug-ins bind VISA32.dll";
        return library;
    }
    if (choice == VisaChoice::Prologix) {
        // Loaded first under its module name VISA32.dll: the plug-ins' load
        // of that name then gets this one.
        const std::string file = ProgramDirectory() + "\\prologix\\VISA32.dll";
        // Refuses only when a VISA32.dll other than this file already holds the module name.
        if (GetModuleHandleA("VISA32.dll") != nullptr &&
            GetModuleHandleA(file.c_str()) == nullptr) {
            library.reason = "another VISA32.dll is loaded already";
            return library;
        }
        library.reason = TakeVisa32(file, library)
                             ? "ours for a Prologix-compatible GPIB adapter, as asked"
                             : "prologix\\VISA32.dll beside the tool is missing or incomplete";
        return library;
    }
    library.reason = TakeVisa32("VISA32.dll", library)
                         ? "VISA32.dll, the one library the plug-ins bind on Windows"
                         : "no VISA32.dll with the functions the plug-ins take";
    return library;
}

namespace {
// The plug-ins load VISA32.dll by name: the one found is already theirs.
bool MakeGlobal(const VisaLibrary&, std::string&) {
    return true;
}
}  // namespace

void* VisaFunction(const VisaLibrary& library, const char* name) {
    // Null without a module, as after a failed search.
    return library.handle
               ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library.handle), name))
               : nullptr;
}

#else

namespace {

const char* const kFunctions[] = {"viOpenDefaultRM", "viOpen", "viClose", "viGetAttribute",
                                  "viSetAttribute",  "viRead", "viWrite"};

// Whether `handle` has every function a plug-in takes.
bool Complete(void* handle) {
    for (const char* name : kFunctions) {
        if (dlsym(handle, name) == nullptr) {
            return false;
        }
    }
    return true;
}

// Asks the loader which file defines `symbol`; empty when it cannot tell.
std::string FileOf(void* symbol) {
    Dl_info info{};
    if (symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) {
        return info.dli_fname;
    }
    return "";
}

// Takes `path` when it has every function a plug-in takes.
bool TryLibrary(const std::string& path, VisaLibrary& library) {
    library.tried.push_back(path);
    // Opened local first, so a rejected library adds no symbols to the process; MakeGlobal can
    // promote it later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return false;
    }
    if (!Complete(handle)) {
        dlclose(handle);
        return false;
    }
    library.found = true;
    library.handle = handle;  // kept loaded, as a plug-in keeps it
    // The path comes from where viOpen lives, which names the file a bare library name resolved
    // to.
    library.path = FileOf(dlsym(handle, "viOpen"));
    return true;
}

bool TryVendors(VisaLibrary& library) {
    // Stops at the first name in the list that loads and is complete; later names are not tried.
    for (const char* name : zvds::kVisaLibraryNames) {
        if (TryLibrary(name, library)) {
            library.reason =
                std::string("a vendor's library, the first of the plug-ins' list found (") + name +
                ")";
            return true;
        }
    }
    return false;
}

}  // namespace

VisaLibrary FindVisaLibrary(VisaChoice choice) {
    VisaLibrary library;
    // A complete set already visible process-wide wins over any choice, since plug-ins would bind
    // it anyway.
    if (Complete(RTLD_DEFAULT)) {
        library.found = library.global = true;
        library.handle = RTLD_DEFAULT;
        library.path = FileOf(dlsym(RTLD_DEFAULT, "viOpen"));
        library.reason = "loaded globally in this process before any plug-in";
        return library;
    }
    if (choice == VisaChoice::Auto || choice == VisaChoice::Vendor) {
        if (TryVendors(library)) {
            return library;
        }
        if (choice == VisaChoice::Vendor) {
            library.reason = "no vendor VISA library is installed";
            return library;
        }
    }
    if (choice == VisaChoice::Prologix) {
        library.reason = TryLibrary(HelperLibraryPath("libzvds_prologix.so"), library)
                             ? "ours for a Prologix-compatible GPIB adapter, as asked"
                             : "libzvds_prologix.so is missing or incomplete";
        return library;
    }
    if (choice == VisaChoice::Auto || choice == VisaChoice::Pyvisa) {
        // Where the plug-ins look last: our library over pyvisa-py.
        if (TryLibrary(HelperLibraryPath("libzvds_pyvisa.so"), library)) {
            library.reason = choice == VisaChoice::Pyvisa
                                 ? "pyvisa-py, as asked, through libzvds_pyvisa.so"
                                 : "no vendor VISA library is installed; pyvisa-py through "
                                   "libzvds_pyvisa.so";
            return library;
        }
        library.reason = "libzvds_pyvisa.so is missing or incomplete";
        if (choice == VisaChoice::Auto) {
            // For Auto the reason reads "no vendor VISA library is installed, and
            // libzvds_pyvisa.so is missing or incomplete".
            library.reason = "no vendor VISA library is installed, and " + library.reason;
        }
    }
    // Sim reaches here with nothing found and an empty reason; UseVisaLibrary never searches for
    // it.
    return library;
}

namespace {
// Promoted to global: a plug-in takes the process's functions first.
bool MakeGlobal(const VisaLibrary& library, std::string& error) {
    // Reopening the kept file with RTLD_GLOBAL puts its symbols where plug-ins loaded later
    // resolve them; a library that is already global needs nothing.
    if (!library.global && dlopen(library.path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
        error = "cannot load " + library.path + ": " + dlerror();
        return false;
    }
    return true;
}
}  // namespace

void* VisaFunction(const VisaLibrary& library, const char* name) {
    // The handle may be RTLD_DEFAULT, when the functions came from the process itself.
    return library.found ? dlsym(library.handle, name) : nullptr;
}

#endif

bool UseVisaLibrary(VisaChoice choice, std::string& error) {
    // Auto and Sim load nothing here; Auto leaves the plug-ins to their own search.
    if (choice == VisaChoice::Auto || choice == VisaChoice::Sim) {
        return true;
    }
    const VisaLibrary library = FindVisaLibrary(choice);
    if (!library.found) {
        error = "--visa " + std::string(VisaChoiceName(choice)) + ": " + library.reason;
        return false;
    }
    return MakeGlobal(library, error);
}

}  // namespace zhost
