// Linux: take the VISA functions from the process when a host or test has
// already loaded a VISA library globally, else load the first of
// VisaLibraryCandidates that exists.
#include "../VisaBinding.h"

#include "../ModulePath.h"
#include "VisaLibraries.h"

#include <dlfcn.h>

namespace zvds {

namespace {

bool BindFrom(void* library, VisaApi& api) {
    return TakeVisaApiByName([library](const char* name) { return dlsym(library, name); }, api);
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
