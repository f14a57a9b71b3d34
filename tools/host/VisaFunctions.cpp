/*
 * Fills the VISA function table from the library FindVisaLibrary picks with the default choice.
 * Success needs all seven functions, while a missing flush is allowed.
 */
#include "VisaFunctions.h"

#include "VisaLibrary.h"

namespace zhost {

bool BindVisaFunctions(zvds::VisaApi& f, std::string& library) {
    const VisaLibrary found = FindVisaLibrary();
    if (!found.found) {
        library = found.reason;
        return false;
    }
    library = found.path;
    zvds::TakeVisaApiByName([&found](const char* name) { return VisaFunction(found, name); }, f);
    return f.openDefaultRM && f.open && f.close && f.getAttribute && f.setAttribute && f.read &&
           f.write;
}

}  // namespace zhost
