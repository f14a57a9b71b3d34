// Access to the VISA library, bound on first use. The platform file
// (posix/VisaBinding.cpp or win32/VisaBinding.cpp) says where it comes from.
#pragma once

#include <type_traits>

#include "Visa.h"

namespace zvds {

struct VisaApi {
    ViOpenDefaultRMFn openDefaultRM;
    ViOpenFn open;
    ViCloseFn close;
    ViGetAttributeFn getAttribute;
    ViSetAttributeFn setAttribute;
    ViReadFn read;
    ViWriteFn write;
    ViFlushFn flush;
};

// Fills all entries from one library; false when none is found.
bool BindVisaApi(VisaApi& api);

// Takes each function by its standard name through `lookup` (a name to the
// function's address, or null); true when all eight are there. For every
// loader of a VISA library by name: the plug-ins' on Linux, the tool's, the
// trace layer's, the tests'.
template <class Lookup>
bool TakeVisaApiByName(Lookup&& lookup, VisaApi& api) {
    bool all = true;
    auto take = [&](const char* name, auto& out) {
        void* symbol = lookup(name);
        // Through the generic function type, which converts to any other.
        out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(
            reinterpret_cast<void (*)()>(symbol));
        all = all && symbol != nullptr;
    };
    take("viOpenDefaultRM", api.openDefaultRM);
    take("viOpen", api.open);
    take("viClose", api.close);
    take("viGetAttribute", api.getAttribute);
    take("viSetAttribute", api.setAttribute);
    take("viRead", api.read);
    take("viWrite", api.write);
    take("viFlush", api.flush);
    return all;
}

// The bound functions, or null while no VISA library can be found. A later
// call tries again, so a library that appears later is still used.
const VisaApi* Visa();

// Thin wrappers that fail with VI_ERROR_LIBRARY_NFOUND when nothing is bound.
namespace visa {
ViStatus OpenDefaultRM(ViSession* rm);
ViStatus Open(ViSession rm, const char* name, ViAccessMode mode, ViUInt32 timeout, ViSession* vi);
ViStatus Close(ViObject vi);
ViStatus GetAttribute(ViObject vi, ViAttr attr, void* value);
ViStatus SetAttribute(ViObject vi, ViAttr attr, ViAttrState value);
ViStatus Read(ViSession vi, ViBuf buf, ViUInt32 count, ViUInt32* received);
ViStatus Write(ViSession vi, ViConstBuf buf, ViUInt32 count, ViUInt32* written);
ViStatus Flush(ViSession vi, ViUInt16 mask);
}  // namespace visa

}  // namespace zvds
