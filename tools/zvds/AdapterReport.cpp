#include "AdapterReport.h"

#include <cstdint>

#include "Visa.h"

namespace zvds_tool {

bool ReportAdapter(const zhost::VisaLibrary& visa, std::ostream& out) {
    typedef int32_t(ZVDS_VISA_CALL * ReportFn)(char* text, uint32_t size);
    auto report = reinterpret_cast<ReportFn>(zhost::VisaFunction(visa, "zvdsPrologixReport"));
    if (report == nullptr) {
        return true;  // not the adapter library
    }
    char text[1024] = "";
    const bool reached = report(text, sizeof text) != 0;
    out << "    adapter: " << (reached ? "reached " : "none reached: ") << text << "\n";
    if (!reached) {
        out << "    every open fails with 1220 until the adapter answers\n";
    }
    return reached;
}

}  // namespace zvds_tool
