/*
 * Opens the library at ZVDS_PYVISA_PATH, looks up the shared VISA functions plus the search and
 * last-error exports, and caches the outcome in a function-local static, so the loading runs once
 * per process.
 */
#include "PyvisaLibrary.h"

#include <dlfcn.h>

namespace {

template <class Fn>
bool Take(void* library, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(dlsym(library, name));
    return out != nullptr;
}

PyvisaLibrary Load() {
    PyvisaLibrary api{};
    void* library = dlopen(ZVDS_PYVISA_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return api;
    }
    bool ok =
        zvds::TakeVisaApiByName([library](const char* name) { return dlsym(library, name); }, api);
    // Putting `&& ok` after the lookup means every export is still looked up after an earlier one
    // is missing.
    ok = Take(library, "viFindRsrc", api.findRsrc) && ok;
    ok = Take(library, "viFindNext", api.findNext) && ok;
    ok = Take(library, "zvdsPyvisaLastError", api.lastError) && ok;
    api.loaded = ok;
    return api;
}

}  // namespace

const PyvisaLibrary& Pyvisa() {
    static const PyvisaLibrary api = Load();
    return api;
}
