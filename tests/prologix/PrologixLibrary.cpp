/*
 * Opens the library at ZVDS_PROLOGIX_PATH once and looks up the VISA table and three more exports
 * by name; loaded is true only when TakeVisaApiByName and all three lookups succeed.
 */
#include "PrologixLibrary.h"

#include "SharedLibrary.h"

namespace ztest {

namespace {

template <class Fn>
bool Take(void* library, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(zhost::FindSymbol(library, name));
    return out != nullptr;
}

PrologixLibrary Load() {
    PrologixLibrary api;
    void* library = zhost::OpenLibrary(ZVDS_PROLOGIX_PATH, false);
    if (library == nullptr) {
        return api;
    }
    bool ok = zvds::TakeVisaApiByName(
        [library](const char* name) { return zhost::FindSymbol(library, name); }, api.visa);
    // The lookup comes before && ok so each one runs even after an earlier one failed.
    ok = Take(library, "viFindRsrc", api.findRsrc) && ok;
    ok = Take(library, "viFindNext", api.findNext) && ok;
    ok = Take(library, "zvdsPrologixReport", api.report) && ok;
    api.loaded = ok;
    return api;
}

}  // namespace

const PrologixLibrary& Prologix() {
    static const PrologixLibrary api = Load();
    return api;
}

}  // namespace ztest
