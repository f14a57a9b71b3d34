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
    zvds::VisaApi& v = api.visa;
    bool ok = Take(library, "viOpenDefaultRM", v.openDefaultRM);
    ok = Take(library, "viOpen", v.open) && ok;
    ok = Take(library, "viClose", v.close) && ok;
    ok = Take(library, "viGetAttribute", v.getAttribute) && ok;
    ok = Take(library, "viSetAttribute", v.setAttribute) && ok;
    ok = Take(library, "viRead", v.read) && ok;
    ok = Take(library, "viWrite", v.write) && ok;
    ok = Take(library, "viFlush", v.flush) && ok;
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
