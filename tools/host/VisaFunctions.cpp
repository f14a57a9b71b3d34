#include "VisaFunctions.h"

#include "VisaLibrary.h"

namespace zhost {

namespace {

template <class Fn>
void Take(const VisaLibrary& library, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(VisaFunction(library, name));
}

}  // namespace

bool BindVisaFunctions(VisaFunctions& f, std::string& library) {
    const VisaLibrary found = FindVisaLibrary();
    if (!found.found) {
        library = found.reason;
        return false;
    }
    library = found.path;
    Take(found, "viOpenDefaultRM", f.openRM);
    Take(found, "viOpen", f.open);
    Take(found, "viClose", f.close);
    Take(found, "viGetAttribute", f.getAttribute);
    Take(found, "viSetAttribute", f.setAttribute);
    Take(found, "viRead", f.read);
    Take(found, "viWrite", f.write);
    Take(found, "viFlush", f.flush);
    return f.openRM && f.open && f.close && f.getAttribute && f.setAttribute && f.read && f.write;
}

}  // namespace zhost
