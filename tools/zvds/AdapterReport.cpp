/*
 * Looks up an optional report function in the loaded VISA library and turns its answer either into
 * a line on a stream or into a yes/no with a reason. A library without that function counts as
 * reaching its adapter in both cases, so only a library that exports it can fail these checks.
 */
#include "AdapterReport.h"

#include <cstdint>

#include "Visa.h"

namespace zvds_tool {

namespace {

typedef int32_t(ZVDS_VISA_CALL* ReportFn)(char* text, uint32_t size);

ReportFn Report(const zhost::VisaLibrary& visa) {
    return reinterpret_cast<ReportFn>(zhost::VisaFunction(visa, "zvdsPrologixReport"));
}

}  // namespace

bool ReportAdapter(const zhost::VisaLibrary& visa, std::ostream& out) {
    const ReportFn report = Report(visa);
    if (report == nullptr) {
        return true;  // not the adapter library
    }
    char text[1024] = "";
    // A nonzero return means reached; `text` carries the library's message either way and stays
    // empty if the function writes nothing into it.
    const bool reached = report(text, sizeof text) != 0;
    out << "    adapter: " << (reached ? "reached " : "none reached: ") << text << "\n";
    if (!reached) {
        out << "    every open fails with 1220 until the adapter answers\n";
    }
    return reached;
}

bool AdapterReached(const zhost::VisaLibrary& visa, std::string& why) {
    const ReportFn report = Report(visa);
    char text[1024] = "";
    // A missing function and a reached adapter both return true, leaving `why` untouched; it is
    // set only on failure.
    if (report == nullptr || report(text, sizeof text) != 0) {
        return true;
    }
    why = text;
    return false;
}

}  // namespace zvds_tool
