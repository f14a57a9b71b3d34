/*
 * Loads every known plug-in, then builds the targets from the addresses given or from a VISA
 * resource search. Each loaded plug-in is tried on each target, which records the plug-ins that
 * open it, their channels and the model the instrument reports. Results are written as JSON, as a
 * table sized to fit after every target is tried, or live with fixed widths as each target
 * finishes. The exit status is 1 when no plug-in loads, the search fails, or a named address is
 * identified by no plug-in.
 */
#include "Scan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "Families.h"
#include "JsonText.h"
#include "KnownPlugins.h"
#include "OpenFailure.h"
#include "PluginLibrary.h"
#include "PluginSession.h"
#include "ResourceName.h"
#include "TranslateAddress.h"
#include "VisaFind.h"
#include "VisaLibrary.h"
#include "VisaProbe.h"
#include "VisaStatus.h"

namespace zvds_tool {

namespace {

// What the PyVISA list_resources search asks for: every instrument resource.
const char kSearch[] = "?*::INSTR";

// One plug-in that opened the target. `plugin` points into Scan's vector of Loaded, which must
// outlive it.
struct Identified {
    const KnownPlugin* plugin;
    std::string model;  // from the family's identification query; "" when unknown
    std::vector<zhost::ChannelInfo> channels;
};

struct Target {
    std::string address;
    std::string resource;
    std::vector<Identified> identified;
};

// A known plug-in paired with its library, loaded once per scan and reused for every target.
struct Loaded {
    KnownPlugin plugin;
    std::unique_ptr<zhost::PluginLibrary> library;
};

// The resources the VISA library finds; false when it cannot be asked.
bool Search(std::vector<std::string>& resources, std::ostream& err) {
    const zhost::VisaLibrary visa = zhost::FindVisaLibrary();
    if (!visa.found) {
        err << "zvds: no VISA library found (tried";
        for (const std::string& name : visa.tried) {
            err << " " << name;
        }
        err << ")\n";
        return false;
    }
    // All four functions are needed; a library without the search calls cannot be used to scan.
    auto openRM = reinterpret_cast<ViOpenDefaultRMFn>(VisaFunction(visa, "viOpenDefaultRM"));
    auto close = reinterpret_cast<ViCloseFn>(VisaFunction(visa, "viClose"));
    auto find = reinterpret_cast<ViFindRsrcFn>(VisaFunction(visa, "viFindRsrc"));
    auto next = reinterpret_cast<ViFindNextFn>(VisaFunction(visa, "viFindNext"));
    if (!openRM || !close || !find || !next) {
        err << "zvds: " << visa.path << " cannot search for resources (no viFindRsrc)\n";
        return false;
    }
    ViSession rm = 0;
    ViStatus status = openRM(&rm);
    if (status < 0) {
        err << "zvds: viOpenDefaultRM failed with " << zhost::VisaStatusName(status) << "\n";
        return false;
    }
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN] = {};
    status = find(rm, kSearch, &list, &count, name);
    // Finding nothing is not an error: the search succeeds with an empty list.
    if (status == VI_ERROR_RSRC_NFOUND) {
        close(rm);
        return true;  // nothing connected
    }
    if (status < 0) {
        err << "zvds: viFindRsrc failed with " << zhost::VisaStatusName(status) << "\n";
        close(rm);
        return false;
    }
    // viFindRsrc returns the first match itself. viFindNext supplies the remaining count-1 and
    // stops early on an error.
    resources.push_back(name);
    for (ViUInt32 i = 1; i < count && next(list, name) >= 0; ++i) {
        resources.push_back(name);
    }
    close(list);
    close(rm);  // the tool's own session only; each plug-in opens its own
    return true;
}

// How long the tool waits for the model's name: an instrument that has just
// identified itself answers at once.
constexpr uint32_t kModelTimeoutMs = 2000;

// The query goes to the VISA resource directly, not through the plug-in. No answer leaves `answer`
// empty, ModelOf then returns "", and the table shows "-".
std::string ModelAt(const Target& target, const KnownPlugin& plugin) {
    const Family* family = FamilyOfPlugin(plugin.path);
    if (family == nullptr || family->identityQuery[0] == '\0') {
        return "";
    }
    std::string answer;
    zhost::ProbeQuery(target.resource, family->identityQuery, kModelTimeoutMs, answer);
    return ModelOf(answer, family->identityQuery);
}

// Every plug-in on the target's address. A plug-in that does not identify
// the instrument may still have handed out a session: it is closed.
void TryAll(Target& target, const std::vector<Loaded>& plugins, bool live, std::ostream& err) {
    for (size_t i = 0; i < plugins.size(); ++i) {
        const Loaded& p = plugins[i];
        // "\r\033[K" returns to the start of the line and clears it, so each status overwrites the
        // one before.
        if (live) {
            err << "\r\033[K  " << target.address << ": trying " << p.plugin.name << " (" << i + 1
                << " of " << plugins.size() << ")" << std::flush;
        }
        int32_t result = 0;
        std::vector<zhost::ChannelInfo> channels;
        {
            zhost::PluginSession session(*p.library, target.address, result);
            if (!session.IsOpen()) {
                continue;
            }
            // The plug-in counts as identifying the target once its session opens; `result` from
            // Channels is not consulted.
            channels = p.library->Channels(session.Handle(), result);
        }
        target.identified.push_back(Identified{&p.plugin, ModelAt(target, p.plugin), channels});
    }
    if (live) {
        err << "\r\033[K" << std::flush;
    }
}
// One object per target on its own line, holding each identifying plug-in with its model and
// channels; no targets gives "[]".
void WriteJson(const std::vector<Target>& targets, std::ostream& out) {
    out << "[";
    for (size_t t = 0; t < targets.size(); ++t) {
        const Target& target = targets[t];
        out << (t ? "," : "") << "\n  {\"address\": " << JsonString(target.address)
            << ", \"resource\": " << JsonString(target.resource) << ", \"plugins\": [";
        for (size_t i = 0; i < target.identified.size(); ++i) {
            const Identified& id = target.identified[i];
            out << (i ? ", " : "") << "{\"plugin\": " << JsonString(id.plugin->name)
                << ", \"family\": " << JsonString(id.plugin->family)
                << ", \"path\": " << JsonString(id.plugin->path)
                << ", \"model\": " << JsonString(id.model)
                << ", \"registered\": " << (id.plugin->registered ? "true" : "false")
                << ", \"channels\": [";
            for (size_t c = 0; c < id.channels.size(); ++c) {
                out << (c ? ", " : "") << "{\"name\": " << JsonString(id.channels[c].name)
                    << ", \"points\": " << id.channels[c].points << "}";
            }
            out << "]}";
        }
        out << "]}";
    }
    out << (targets.empty() ? "]\n" : "\n]\n");
}

// Pads to `width`, or adds a single space when the text already fills it, so columns never run
// together.
std::string Padded(const std::string& text, size_t width) {
    return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

// The defaults are the live table's fixed widths, used before any row is known; a longer value
// only shifts the rest of its row.
struct Widths {
    size_t address = 9, resource = 18, plugin = 9, model = 12;
};

// Wide enough for every row (the table written at the end).
Widths WidthsFor(const std::vector<Target>& targets) {
    Widths w;
    // The final table starts the resource column at 10, the header "resource" plus two, narrower
    // than the live default.
    w.resource = 10;
    for (const Target& t : targets) {
        w.address = std::max(w.address, t.address.size() + 2);
        w.resource = std::max(w.resource, t.resource.size() + 2);
        for (const Identified& id : t.identified) {
            w.plugin = std::max(w.plugin, id.plugin->name.size() + 2);
            w.model = std::max(w.model, id.model.size() + 2);
        }
    }
    return w;
}

void WriteHeader(const Widths& w, std::ostream& out) {
    out << Padded("address", w.address) << Padded("resource", w.resource)
        << Padded("plug-in", w.plugin) << Padded("model", w.model) << "channels\n";
}

void WriteRows(const Target& t, const Widths& w, std::ostream& out) {
    const std::string head = Padded(t.address, w.address) + Padded(t.resource, w.resource);
    // A target that no plug-in identifies still gets one row, so it appears in the table.
    if (t.identified.empty()) {
        out << head << "(no plug-in identifies it)\n";
    }
    for (const Identified& id : t.identified) {
        out << head << Padded(id.plugin->name, w.plugin)
            << Padded(id.model.empty() ? "-" : id.model, w.model);
        for (size_t c = 0; c < id.channels.size(); ++c) {
            out << (c ? " " : "") << id.channels[c].name;
        }
        out << "\n";
    }
    // Flushed so live rows show while later targets are still being tried.
    out << std::flush;
}

}  // namespace

// A plug-in that fails to load is reported and skipped, and the scan goes on with the rest.
int Scan(const ScanRequest& request, std::ostream& out, std::ostream& err) {
    std::vector<Loaded> plugins;
    for (const KnownPlugin& p : KnownPlugins()) {
        std::string error;
        auto library = zhost::PluginLibrary::Load(p.path, error);
        if (library) {
            plugins.push_back(Loaded{p, std::move(library)});
        } else {
            err << "zvds: " << error << "\n";
        }
    }
    if (plugins.empty()) {
        err << "zvds: no plug-in to try: none found in " << ShortNameFolders()
            << " loads, nor any registered one (zvds doctor says why)\n";
        return 1;
    }
    std::vector<Target> targets;
    if (request.addresses.empty()) {
        std::vector<std::string> resources;
        if (!Search(resources, err)) {
            return 1;
        }
        for (const std::string& resource : resources) {
            // Search results are VISA resource names; HostAddress turns each into the address that
            // TryAll hands to every plug-in.
            targets.push_back(Target{zvds::HostAddress(resource), resource, {}});
        }
    } else {
        for (const std::string& address : request.addresses) {
            // Given addresses keep their spelling, and TranslateAddress supplies the resource name
            // that ModelAt queries.
            targets.push_back(Target{address, zvds::TranslateAddress(address, 0), {}});
        }
    }
    // JSON output turns the live table off, so standard output holds only the JSON.
    const bool live = request.live && !request.json;
    const Widths liveWidths;
    if (live && !targets.empty()) {
        WriteHeader(liveWidths, out);
    }
    for (Target& target : targets) {
        TryAll(target, plugins, live, err);
        if (live) {
            WriteRows(target, liveWidths, out);
        }
    }
    if (request.json) {
        WriteJson(targets, out);
    } else if (targets.empty()) {
        out << "no resources found\n";
    } else if (!live) {
        const Widths widths = WidthsFor(targets);
        WriteHeader(widths, out);
        for (const Target& target : targets) {
            WriteRows(target, widths, out);
        }
    }
    int status = 0;
    for (const Target& target : targets) {
        // Only addresses named on the command line turn an unidentified target into a failure;
        // found resources that nothing identifies are just listed.
        if (!request.addresses.empty() && target.identified.empty()) {
            err << "zvds: no plug-in identifies the instrument at " << target.address << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace zvds_tool
