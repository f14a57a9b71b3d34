#include "Scan.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "Instrument.h"
#include "KnownPlugins.h"
#include "PluginLibrary.h"
#include "Trace.h"
#include "TranslateAddress.h"
#include "VisaFind.h"
#include "VisaLibrary.h"

namespace zvds_tool {

namespace {

// What the PyVISA list_resources search asks for: every instrument resource.
const char kSearch[] = "?*::INSTR";

struct Identified {
    const KnownPlugin* plugin;
    std::vector<zhost::ChannelInfo> channels;
};

struct Target {
    std::string address;
    std::string resource;
    std::vector<Identified> identified;
};

struct Loaded {
    KnownPlugin plugin;
    std::unique_ptr<zhost::PluginLibrary> library;
};

std::string StatusText(ViStatus status) {
    char text[16];
    snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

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
        err << "zvds: viOpenDefaultRM failed with " << StatusText(status) << "\n";
        return false;
    }
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN] = {};
    status = find(rm, kSearch, &list, &count, name);
    if (status == VI_ERROR_RSRC_NFOUND) {
        close(rm);
        return true;  // nothing connected
    }
    if (status < 0) {
        err << "zvds: viFindRsrc failed with " << StatusText(status) << "\n";
        close(rm);
        return false;
    }
    resources.push_back(name);
    for (ViUInt32 i = 1; i < count && next(list, name) >= 0; ++i) {
        resources.push_back(name);
    }
    close(list);
    close(rm);  // the tool's own session only; each plug-in opens its own
    return true;
}

// Every plug-in on the target's address. A plug-in that does not identify
// the instrument may still have handed out a session: it is closed.
void TryAll(Target& target, const std::vector<Loaded>& plugins) {
    for (const Loaded& p : plugins) {
        int32_t result = 0;
        Session session(*p.library, target.address, result);
        if (session.IsOpen()) {
            target.identified.push_back(
                Identified{&p.plugin, p.library->Channels(session.Handle(), result)});
        }
    }
}

void WriteJson(const std::vector<Target>& targets, std::ostream& out) {
    out << "[";
    for (size_t t = 0; t < targets.size(); ++t) {
        const Target& target = targets[t];
        out << (t ? "," : "") << "\n  {\"address\": " << JsonString(target.address)
            << ", \"resource\": " << JsonString(target.resource) << ", \"plugins\": [";
        for (size_t i = 0; i < target.identified.size(); ++i) {
            const Identified& id = target.identified[i];
            out << (i ? ", " : "") << "{\"plugin\": " << JsonString(id.plugin->name)
                << ", \"path\": " << JsonString(id.plugin->path)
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

std::string Padded(const std::string& text, size_t width) {
    return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

void WriteTable(const std::vector<Target>& targets, std::ostream& out) {
    size_t addressWidth = 9, resourceWidth = 10, pluginWidth = 9;
    for (const Target& t : targets) {
        addressWidth = std::max(addressWidth, t.address.size() + 2);
        resourceWidth = std::max(resourceWidth, t.resource.size() + 2);
        for (const Identified& id : t.identified) {
            pluginWidth = std::max(pluginWidth, id.plugin->name.size() + 2);
        }
    }
    out << Padded("address", addressWidth) << Padded("resource", resourceWidth)
        << Padded("plug-in", pluginWidth) << "channels\n";
    for (const Target& t : targets) {
        const std::string head =
            Padded(t.address, addressWidth) + Padded(t.resource, resourceWidth);
        if (t.identified.empty()) {
            out << head << "(no plug-in identifies it)\n";
        }
        for (const Identified& id : t.identified) {
            out << head << Padded(id.plugin->name, pluginWidth);
            for (size_t c = 0; c < id.channels.size(); ++c) {
                out << (c ? " " : "") << id.channels[c].name;
            }
            out << "\n";
        }
    }
}

}  // namespace

std::string HostAddress(const std::string& resource) {
    std::string upper = resource;
    for (char& c : upper) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    unsigned number = 0;
    int used = 0;
    // Board 0 only: DEVn stands for GPIB0::n. No secondary address.
    if (sscanf(upper.c_str(), "GPIB0::%u%n", &number, &used) == 1 &&
        upper.compare(static_cast<size_t>(used), std::string::npos, "::INSTR") == 0) {
        return "DEV" + std::to_string(number);
    }
    if (sscanf(upper.c_str(), "ASRL%u%n", &number, &used) == 1 &&
        upper.compare(static_cast<size_t>(used), std::string::npos, "::INSTR") == 0) {
        return "COM" + std::to_string(number);
    }
    return resource;
}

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
    std::vector<Target> targets;
    if (request.addresses.empty()) {
        std::vector<std::string> resources;
        if (!Search(resources, err)) {
            return 1;
        }
        for (const std::string& resource : resources) {
            targets.push_back(Target{HostAddress(resource), resource, {}});
        }
    } else {
        for (const std::string& address : request.addresses) {
            targets.push_back(Target{address, zvds::TranslateAddress(address, 0), {}});
        }
    }
    for (Target& target : targets) {
        TryAll(target, plugins);
    }
    if (request.json) {
        WriteJson(targets, out);
    } else if (targets.empty()) {
        out << "no resources found\n";
    } else {
        WriteTable(targets, out);
    }
    int status = 0;
    for (const Target& target : targets) {
        if (!request.addresses.empty() && target.identified.empty()) {
            err << "zvds: no plug-in identifies the instrument at " << target.address << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace zvds_tool
