// Linux: take the VISA functions from the process when a host or test has
// already loaded a VISA library globally, else load the first of
// VisaLibraryCandidates that exists.
#include "../VisaBinding.h"

#include "../ModulePath.h"
#include "VisaLibraries.h"

#include <dlfcn.h>

namespace zvds {

namespace {

template <class Fn>
bool Take(void* library, const char* name, Fn& out) {
    void* symbol = dlsym(library, name);
    out = reinterpret_cast<Fn>(symbol);
    return symbol != nullptr;
}

bool BindFrom(void* library, VisaApi& api) {
    bool ok = Take(library, "viOpenDefaultRM", api.openDefaultRM);
    ok = Take(library, "viOpen", api.open) && ok;
    ok = Take(library, "viClose", api.close) && ok;
    ok = Take(library, "viGetAttribute", api.getAttribute) && ok;
    ok = Take(library, "viSetAttribute", api.setAttribute) && ok;
    ok = Take(library, "viRead", api.read) && ok;
    ok = Take(library, "viWrite", api.write) && ok;
    ok = Take(library, "viFlush", api.flush) && ok;
    return ok;
}

}  // namespace

bool BindVisaApi(VisaApi& api) {
    if (BindFrom(RTLD_DEFAULT, api)) {
        return true;
    }
    char modulePath[kModulePathSize];
    GetModulePath(modulePath, sizeof modulePath);
    for (const std::string& name : VisaLibraryCandidates(modulePath)) {
        // Kept loaded for the life of the process: sessions live in it.
        void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            continue;
        }
        if (BindFrom(library, api)) {
            return true;
        }
        dlclose(library);
    }
    return false;
}

}  // namespace zvds
