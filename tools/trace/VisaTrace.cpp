// The VISA trace layer (libzvds_visa_trace.so): the VISA functions that the
// plug-ins bind when the tool has loaded this library globally. Each call is
// forwarded to the real library (loaded privately) and written as one line:
// function, session, what was asked and what came back, status, duration.
#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "TraceFormat.h"
#include "VisaBinding.h"
#include "VisaFind.h"
#include "VisaStatus.h"

namespace ztrace {

namespace {

// The real library's functions, and its resource search.
struct Real : zvds::VisaApi {
    ViFindRsrcFn findRsrc = nullptr;
    ViFindNextFn findNext = nullptr;
};

Real g_real{};
FILE* g_out = nullptr;
std::mutex g_mutex;

template <class Fn>
void Take(void* library, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(dlsym(library, name));
}

// Times one call and writes its line when it ends.
class Line {
public:
    Line(const char* function, std::string arguments)
        : m_function(function),
          m_arguments(std::move(arguments)),
          m_start(std::chrono::steady_clock::now()) {}

    ViStatus Finish(ViStatus status, const std::string& results = "") {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start)
                .count();
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_out != nullptr) {
            fprintf(g_out, "%s(%s)%s%s = %s  %.3f ms\n", m_function, m_arguments.c_str(),
                    results.empty() ? "" : " -> ", results.c_str(),
                    zhost::VisaStatusName(status).c_str(), ms);
            fflush(g_out);  // a trace that stops with the program is still complete
        }
        return status;
    }

private:
    const char* m_function;
    std::string m_arguments;
    std::chrono::steady_clock::time_point m_start;
};

bool Succeeded(ViStatus status) {
    return status >= 0;
}

std::string AttributeValue(ViAttr attribute, const void* value) {
    switch (AttributeWidth(attribute)) {
        case 1:
            return std::to_string(*static_cast<const ViByte*>(value));
        case 2:
            return std::to_string(*static_cast<const ViUInt16*>(value));
        case 4:
            return std::to_string(*static_cast<const ViUInt32*>(value));
        default:
            return "";
    }
}

}  // namespace

}  // namespace ztrace

using namespace ztrace;

#define ZTRACE_EXPORT extern "C" __attribute__((visibility("default")))

// Forwards to the VISA library at `library` (null: none, every call then fails
// with VI_ERROR_LIBRARY_NFOUND) and writes the trace to `output` ("-": standard
// error). 0, or the errno of opening `output`; on a library that cannot be
// loaded, calls fail as without one and the trace says so.
ZTRACE_EXPORT int zvds_trace_Start(const char* library, const char* output) {
    FILE* out = stderr;
    if (strcmp(output, "-") != 0) {
        out = fopen(output, "w");
        if (out == nullptr) {
            return errno != 0 ? errno : EIO;
        }
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_out = out;
    if (library == nullptr) {
        fprintf(g_out, "# no VISA library found: every call fails\n");
        fflush(g_out);
        return 0;
    }
    // Kept loaded for the life of the process: the sessions live in it.
    void* real = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (real == nullptr) {
        fprintf(g_out, "# cannot load %s: %s\n", library, dlerror());
        fflush(g_out);
        return 0;
    }
    zvds::TakeVisaApiByName([real](const char* name) { return dlsym(real, name); }, g_real);
    Take(real, "viFindRsrc", g_real.findRsrc);
    Take(real, "viFindNext", g_real.findNext);
    fprintf(g_out, "# VISA calls forwarded to %s\n", library);
    fflush(g_out);
    return 0;
}

ZTRACE_EXPORT ViStatus viOpenDefaultRM(ViSession* rm) {
    Line line("viOpenDefaultRM", "");
    if (g_real.openDefaultRM == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.openDefaultRM(rm);
    return line.Finish(status, Succeeded(status) && rm ? "rm " + Hex(*rm) : "");
}

ZTRACE_EXPORT ViStatus viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                              ViSession* vi) {
    Line line("viOpen", Hex(rm) + ", " + (name ? Data(name, strlen(name)) : "(null)") + ", " +
                            std::to_string(mode) + ", " + std::to_string(timeout));
    if (g_real.open == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.open(rm, name, mode, timeout, vi);
    return line.Finish(status, Succeeded(status) && vi ? "session " + Hex(*vi) : "");
}

ZTRACE_EXPORT ViStatus viClose(ViObject vi) {
    Line line("viClose", Hex(vi));
    if (g_real.close == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    return line.Finish(g_real.close(vi));
}

ZTRACE_EXPORT ViStatus viGetAttribute(ViObject vi, ViAttr attribute, void* value) {
    Line line("viGetAttribute", Hex(vi) + ", " + AttributeName(attribute));
    if (g_real.getAttribute == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.getAttribute(vi, attribute, value);
    return line.Finish(status, Succeeded(status) && value ? AttributeValue(attribute, value) : "");
}

ZTRACE_EXPORT ViStatus viSetAttribute(ViObject vi, ViAttr attribute, ViAttrState value) {
    Line line("viSetAttribute", Hex(vi) + ", " + AttributeName(attribute) + ", " +
                                    std::to_string(static_cast<unsigned long long>(value)));
    if (g_real.setAttribute == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    return line.Finish(g_real.setAttribute(vi, attribute, value));
}

ZTRACE_EXPORT ViStatus viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count, ViUInt32* written) {
    Line line("viWrite", Hex(vi) + ", " + Data(buffer, count) + ", " + std::to_string(count));
    if (g_real.write == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.write(vi, buffer, count, written);
    return line.Finish(status, written ? std::to_string(*written) + " written" : "");
}

ZTRACE_EXPORT ViStatus viRead(ViSession vi, ViBuf buffer, ViUInt32 count, ViUInt32* received) {
    Line line("viRead", Hex(vi) + ", " + std::to_string(count));
    if (g_real.read == nullptr) {
        return line.Finish(VI_ERROR_LIBRARY_NFOUND);
    }
    // The count read is needed for the trace even when the caller does not ask.
    ViUInt32 n = 0;
    const ViStatus status = g_real.read(vi, buffer, count, &n);
    if (received != nullptr) {
        *received = n;
    }
    return line.Finish(status, buffer ? Data(buffer, n) : std::to_string(n) + " bytes");
}

ZTRACE_EXPORT ViStatus viFlush(ViSession vi, ViUInt16 mask) {
    Line line("viFlush", Hex(vi) + ", " + Hex(mask));
    if (g_real.flush == nullptr) {
        return line.Finish(g_real.read ? kNotSupported : VI_ERROR_LIBRARY_NFOUND);
    }
    return line.Finish(g_real.flush(vi, mask));
}

ZTRACE_EXPORT ViStatus viFindRsrc(ViSession rm, const char* expression, ViFindList* list,
                                  ViUInt32* count, char description[]) {
    Line line("viFindRsrc",
              Hex(rm) + ", " + (expression ? Data(expression, strlen(expression)) : "(null)"));
    if (g_real.findRsrc == nullptr) {
        return line.Finish(g_real.read ? kNotSupported : VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.findRsrc(rm, expression, list, count, description);
    std::string results;
    if (Succeeded(status)) {
        results = (list ? "list " + Hex(*list) + ", " : "") +
                  (count ? std::to_string(*count) + " found, " : "") +
                  (description ? Data(description, strlen(description)) : "");
    }
    return line.Finish(status, results);
}

ZTRACE_EXPORT ViStatus viFindNext(ViFindList list, char description[]) {
    Line line("viFindNext", Hex(list));
    if (g_real.findNext == nullptr) {
        return line.Finish(g_real.read ? kNotSupported : VI_ERROR_LIBRARY_NFOUND);
    }
    const ViStatus status = g_real.findNext(list, description);
    return line.Finish(
        status, Succeeded(status) && description ? Data(description, strlen(description)) : "");
}
