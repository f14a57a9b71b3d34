// zvds read: waveforms of the named channels, as CSV, with an optional plot.
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "Checks.h"
#include "Commands.h"
#include "Context.h"
#include "Instrument.h"
#include "Trace.h"
#include "VisaSetup.h"

namespace zvds_tool {

namespace {

struct ReadOptions {
    std::string plugin;
    std::string address;
    std::vector<std::string> channels;
    int count = 1;
    double interval = 0;
    std::string output;
    std::string svg;
};

void Progress(int done, int total) {
    const int width = 30;
    const int filled = total ? done * width / total : width;
    std::cerr << "\r[" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(width - filled), '.') << "] " << done << "/"
              << total << (done == total ? "\n" : "") << std::flush;
}

bool WriteFile(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    if (!file) {
        std::cerr << "zvds: cannot write " << path << "\n";
        return false;
    }
    return true;
}

int RunRead(const ReadOptions& o, const Context& ctx) {
    std::string error;
    if (!PrepareVisa(ctx, error)) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    auto plugin = LoadPlugin(o.plugin, error);
    if (!plugin) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    int32_t result = 0;
    std::vector<std::vector<Trace>> captures;
    {
        Session session(*plugin, o.address, result);
        if (!session.IsOpen()) {
            std::cerr << "zvds: " << plugin->Message(result, o.address) << "\n";
            return kInstrumentFailure;
        }
        const std::vector<zhost::ChannelInfo> offered = plugin->Channels(session.Handle(), result);
        if (result != 0) {
            std::cerr << "zvds: listing the channels: " << plugin->Message(result, o.address)
                      << "\n";
            return kInstrumentFailure;
        }
        const ChannelMatch match = MatchChannels(o.channels, offered);
        if (!match.error.empty()) {
            std::cerr << "zvds: " << match.error << "\n";
            return kUsage;
        }
        for (int c = 0; c < o.count; ++c) {
            if (c > 0 && o.interval > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(o.interval));
            }
            std::vector<Trace> traces;
            for (const zhost::ChannelInfo& channel : match.channels) {
                Trace trace{channel.name,
                            std::vector<uint16_t>(static_cast<size_t>(channel.points), 0)};
                result = plugin->ReadWaveform(session.Handle(), channel.name.c_str(),
                                              trace.samples.data(), 0);
                if (result != 0) {
                    std::cerr << "zvds: reading " << channel.name << ": "
                              << plugin->Message(result, o.address) << "\n";
                    return kInstrumentFailure;
                }
                traces.push_back(std::move(trace));
            }
            captures.push_back(std::move(traces));
            if (o.count > 1) {
                Progress(c + 1, o.count);
            }
        }
    }
    std::ostringstream csv;
    WriteCsv(csv, captures);
    const bool toFile = !o.output.empty();
    if (toFile) {
        if (!WriteFile(o.output, csv.str())) {
            return kInstrumentFailure;
        }
    } else {
        std::cout << csv.str();
    }
    if (!o.svg.empty()) {
        std::ostringstream svg;
        WriteSvg(svg, captures.back(), PlotLabel{plugin->Path(), o.address});
        if (!WriteFile(o.svg, svg.str())) {
            return kInstrumentFailure;
        }
    }
    std::ostream& terminal = toFile ? std::cout : std::cerr;
    for (const Trace& t : captures.back()) {
        terminal << t.channel << std::string(t.channel.size() < 6 ? 6 - t.channel.size() : 1, ' ')
                 << Preview(t.samples, 64) << "\n";
    }
    return kOk;
}

}  // namespace

void AddReadCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ReadOptions>();
    CLI::App* sub = app.add_subcommand(
        "read",
        "Reads one waveform per channel (N captures with --count, SECONDS apart) and writes CSV "
        "to standard output or FILE, an SVG plot with --svg, and a preview line per channel.");
    sub->add_option("PLUGIN", o->plugin,
                    "a file, a short name (lc9350, rhx4402, rhx6000, tds300, rvt8800) or a "
                    "registered family name")
        ->required();
    sub->add_option("ADDRESS", o->address, "the instrument's address")->required();
    sub->add_option("CHANNEL", o->channels, "channel names")->required();
    sub->add_flag("--sim", ctx.sim, "load the simulated bench first");
    AddTraceOption(sub, ctx);
    sub->add_option("--count", o->count, "captures to take")
        ->check(WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    sub->add_option("--interval", o->interval, "seconds between captures")->check(Seconds());
    sub->add_option("-o", o->output, "the CSV file");
    sub->add_option("--svg", o->svg, "an SVG plot of the last capture");
    sub->callback([&ctx, o] { ctx.exit = RunRead(*o, ctx); });
}

}  // namespace zvds_tool
