#include "VisaLibrary.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include "VisaLibraryNames.h"
#endif

namespace zhost {

#if defined(_WIN32)

namespace {
// The ordinals the plug-ins take the seven functions by.
const int kOrdinals[] = {141, 131, 132, 133, 134, 256, 257};
}  // namespace

VisaLibrary FindVisaLibrary() {
    VisaLibrary library;
    library.tried.push_back("VISA32.dll");
    HMODULE module = LoadLibraryA("VISA32.dll");
    if (module == nullptr) {
        return library;
    }
    for (int ordinal : kOrdinals) {
        if (GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) == nullptr) {
            FreeLibrary(module);
            return library;
        }
    }
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    library.found = true;
    library.path.assign(path, n);
    library.handle = module;  // kept loaded: the plug-ins will use it
    return library;
}

void* VisaFunction(const VisaLibrary& library, const char* name) {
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

std::string FileOf(void* symbol) {
    Dl_info info{};
    if (symbol != nullptr && dladdr(symbol, &info) != 0 && info.dli_fname != nullptr) {
        return info.dli_fname;
    }
    return "";
}

}  // namespace

VisaLibrary FindVisaLibrary() {
    VisaLibrary library;
    if (Complete(RTLD_DEFAULT)) {
        library.found = library.global = true;
        library.handle = RTLD_DEFAULT;
        library.path = FileOf(dlsym(RTLD_DEFAULT, "viOpen"));
        return library;
    }
    for (const char* name : zvds::kVisaLibraryNames) {
        library.tried.push_back(name);
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            continue;
        }
        if (Complete(handle)) {
            library.found = true;
            library.handle = handle;  // kept loaded, as a plug-in keeps it
            library.path = FileOf(dlsym(handle, "viOpen"));
            return library;
        }
        dlclose(handle);
    }
    return library;
}

void* VisaFunction(const VisaLibrary& library, const char* name) {
    return library.found ? dlsym(library.handle, name) : nullptr;
}

#endif

}  // namespace zhost
