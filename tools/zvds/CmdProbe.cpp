// zvds probe: open an instrument, list its channels, close it.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Context.h"
#include "Families.h"
#include "JsonText.h"
#include "OpenFailure.h"
#include "PluginSession.h"
#include "VisaSetup.h"

namespace zvds_tool {

namespace {

struct ProbeOptions {
    std::string plugin;
    std::string address;
    bool json = false;
};

// When PreparePlugin gives no plug-in, it has set status, and that status is returned.
int RunProbe(const ProbeOptions& o, const Context& ctx) {
    int status = kOk;
    auto plugin = PreparePlugin(ctx, o.plugin, status);
    if (!plugin) {
        return status;
    }
    int32_t result = 0;
    bool opened = false;
    std::vector<zhost::ChannelInfo> channels;
    {
        zhost::PluginSession session(*plugin, o.address, result);
        opened = session.IsOpen();
        if (opened) {
            channels = plugin->Channels(session.Handle(), result);
        }
    }
    const CaptureSource source = DescribeSource(plugin->Path(), o.address);
    // The message is fetched once, for both the JSON and the error line.
    const std::string message = result ? plugin->Message(result, o.address) : "";
    // JSON is printed even on failure, with result, message and a possibly empty channel list.
    // Text mode prints nothing to standard output when result is nonzero.
    if (o.json) {
        std::cout << "{\"plugin\": " << JsonString(source.plugin)
                  << ", \"family\": " << JsonString(source.family)
                  << ", \"file\": " << JsonString(plugin->Path())
                  << ", \"address\": " << JsonString(o.address) << ", \"result\": " << result;
        if (result) {
            std::cout << ", \"message\": " << JsonString(message);
        }
        std::cout << ", \"channels\": [";
        for (size_t i = 0; i < channels.size(); ++i) {
            std::cout << (i ? ", " : "") << "{\"name\": " << JsonString(channels[i].name)
                      << ", \"points\": " << channels[i].points << "}";
        }
        std::cout << "]}\n";
    } else if (result == 0) {
        std::cout << o.address << ": identified by " << plugin->Path() << "\n"
                  << channels.size() << " channels:\n";
        for (const zhost::ChannelInfo& c : channels) {
            std::cout << "  " << c.name << "  " << c.points << " points\n";
        }
    }
    // A failed open is explained by ReportOpenFailure; a failure after opening can only come from
    // listing the channels.
    if (result != 0 && !opened) {
        ReportOpenFailure(*plugin, o.address, result, ctx);
        return kInstrumentFailure;
    }
    if (result != 0) {
        std::cerr << "zvds: listing the channels: " << message << "\n";
        return kInstrumentFailure;
    }
    return kOk;
}

}  // namespace

// The options live in a shared_ptr held by the callback, which runs after this function returns.
void AddProbeCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ProbeOptions>();
    CLI::App* sub = app.add_subcommand(
        "probe",
        "Opens the instrument at ADDRESS (e.g. DEV1, COM1, GPIB0::7::INSTR), lists its channels "
        "with their point counts, and closes it.");
    AddInstrumentArguments(sub, o->plugin, o->address);
    AddVisaOptions(sub, ctx);
    AddTraceOption(sub, ctx);
    sub->add_flag("--json", o->json, "one JSON object for scripts");
    sub->callback([&ctx, o] { ctx.exit = RunProbe(*o, ctx); });
}

}  // namespace zvds_tool
