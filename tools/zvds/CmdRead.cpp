// zvds read: waveforms of chosen channels, written capture by capture as CSV
// or JSON Lines, with an optional plot of the last capture.
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "CaptureWriter.h"
#include "Checks.h"
#include "Commands.h"
#include "Context.h"
#include "Families.h"
#include "Instrument.h"
#include "Interrupt.h"
#include "Progress.h"
#include "Trace.h"
#include "VisaSetup.h"

namespace zvds_tool {

namespace {

struct ReadOptions {
    std::string plugin;
    std::string address;
    std::vector<std::string> channels;  // positional and -C together
    std::vector<std::string> listed;    // -C
    bool all = false;
    bool keepGoing = false;
    int count = 1;
    double interval = 0;
    std::string output;
    std::string format = "csv";
    std::string svg;
};

void PrintPreview(std::ostream& terminal, const std::vector<Trace>& traces, uint32_t fullScale) {
    for (const Trace& t : traces) {
        terminal << t.channel << std::string(t.channel.size() < 6 ? 6 - t.channel.size() : 1, ' ')
                 << Preview(t.samples, 64, fullScale) << "\n";
    }
}

int RunRead(ReadOptions o, const Context& ctx) {
    o.channels.insert(o.channels.end(), o.listed.begin(), o.listed.end());
    if (o.channels.empty() && !o.all) {
        std::cerr << "zvds: name the channels to read (CHANNEL..., -C CH1,CH2 or --all)\n";
        return kUsage;
    }
    auto plugin = PreparePlugin(ctx, o.plugin);
    if (!plugin) {
        return kInstrumentFailure;
    }
    const Family* family = FamilyOfPlugin(plugin->Path());
    const uint32_t fullScale = family ? family->fullScale : kUnknownFullScale;
    CatchInterrupts();

    int32_t result = 0;
    Session session(*plugin, o.address, result);
    if (!session.IsOpen()) {
        std::cerr << "zvds: " << plugin->Message(result, o.address) << "\n";
        return kInstrumentFailure;
    }
    const std::vector<zhost::ChannelInfo> offered = plugin->Channels(session.Handle(), result);
    if (result != 0) {
        std::cerr << "zvds: listing the channels: " << plugin->Message(result, o.address) << "\n";
        return kInstrumentFailure;
    }
    ChannelMatch match;
    if (o.all) {
        match.channels = offered;
    } else {
        match = MatchChannels(o.channels, offered);
    }
    if (!match.error.empty()) {
        std::cerr << "zvds: " << match.error << "\n";
        return kUsage;
    }
    if (match.channels.empty()) {
        std::cerr << "zvds: the instrument offers no channels\n";
        return kInstrumentFailure;
    }
    std::vector<std::string> names;
    for (const zhost::ChannelInfo& c : match.channels) {
        names.push_back(c.name);
    }

    // Every output is opened before the first read: a run never ends with
    // its data and nowhere to put it.
    OutputFile data, plot;
    std::string error;
    if (!data.Open(o.output.empty() ? "-" : o.output, error) ||
        (!o.svg.empty() && !plot.Open(o.svg, error))) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }
    const CaptureWriter writer(o.format == "jsonl" ? Format::kJsonl : Format::kCsv, plugin->Path(),
                               family ? family->familyName : "", o.address, names);
    std::string text;
    writer.Begin(text);
    if (!text.empty() && !data.Write(text, error)) {
        std::cerr << "zvds: " << error << "\n";
        return kInstrumentFailure;
    }

    // Two sets of buffers for every capture (the one being read, the last one
    // written, for the plot): memory does not grow with --count.
    std::vector<Trace> traces(match.channels.size()), shown;
    std::vector<std::string> errors(match.channels.size());
    std::string lastTime;
    int kept = 0;
    bool failed = false, stopped = false;
    Progress progress(o.count);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(o.interval));
    auto next = std::chrono::steady_clock::now();
    for (int c = 1; c <= o.count && !stopped; ++c) {
        if (Interrupted() || !WaitUntil(next)) {
            break;
        }
        // --interval is a period, start to start; a late capture starts at once.
        next = std::max(next + period, std::chrono::steady_clock::now());
        const std::string time = IsoTime(std::chrono::system_clock::now());
        for (size_t i = 0; i < match.channels.size() && !stopped; ++i) {
            const zhost::ChannelInfo& channel = match.channels[i];
            result = ReadTrace(*plugin, session.Handle(), channel, traces[i]);
            errors[i].clear();
            if (result == 0) {
                continue;
            }
            errors[i] = plugin->Message(result, o.address);
            progress.Finish();
            std::cerr << "zvds: reading " << channel.name << " (capture " << c << "): " << errors[i]
                      << "\n";
            failed = true;
            traces[i].samples.clear();
            stopped = !o.keepGoing;
        }
        if (stopped) {
            break;  // the failed capture is left out: every written one is whole
        }
        text.clear();
        writer.Append(Capture{c, time, &traces, &errors}, text);
        if (!data.Write(text, error)) {
            progress.Finish();
            std::cerr << "zvds: " << error << "\n";
            failed = stopped = true;
            break;
        }
        ++kept;
        lastTime = time;
        std::swap(traces, shown);
        if (traces.size() != shown.size()) {
            traces.resize(shown.size());
        }
        progress.Update(c);
    }
    progress.Finish();
    session.Close();

    if (plot.IsOpen()) {
        std::ostringstream svg;
        WriteSvg(svg, shown,
                 PlotLabel{family ? family->familyName : plugin->Path(), plugin->Path(), o.address,
                           kept ? lastTime : "no capture", fullScale});
        if (!plot.Write(svg.str(), error) || !plot.Close(error)) {
            std::cerr << "zvds: " << error << "\n";
            failed = true;
        }
    }
    if (!data.Close(error)) {
        std::cerr << "zvds: " << error << "\n";
        failed = true;
    }
    if (kept > 0) {
        PrintPreview(data.IsStandardOutput() ? std::cerr : std::cout, shown, fullScale);
    }
    if (Interrupted()) {
        std::cerr << "zvds: interrupted: kept " << kept << " of " << o.count << " captures\n";
        return kInterrupted;
    }
    return failed ? kInstrumentFailure : kOk;
}

}  // namespace

void AddReadCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ReadOptions>();
    CLI::App* sub = app.add_subcommand(
        "read",
        "Reads one waveform per channel (N captures with --count, one every SECONDS) and writes "
        "each capture as it arrives: CSV or JSON Lines to standard output or FILE, an SVG plot "
        "of the last capture with --svg, and a preview line per channel. SIGINT or SIGTERM end "
        "the run after the read in progress, with complete files (exit status 130).");
    AddInstrumentArguments(sub, o->plugin, o->address);
    CLI::Option* named = sub->add_option("CHANNEL", o->channels, "channel names (any case)");
    CLI::Option* listed =
        sub->add_option("-C,--channels", o->listed, "channel names, comma-separated")
            ->delimiter(',');
    sub->add_flag("--all", o->all, "every channel the instrument offers")
        ->excludes(named)
        ->excludes(listed);
    sub->add_flag("--keep-going", o->keepGoing,
                  "read the other channels when one fails (exit status 1 at the end)");
    AddVisaOptions(sub, ctx);
    AddTraceOption(sub, ctx);
    sub->add_option("--count", o->count, "captures to take (default 1)")
        ->transform(WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    sub->add_option("--interval", o->interval, "seconds from the start of one capture to the next")
        ->check(Seconds())
        ->check(CLI::Range(0.0, 86400.0 * 365));
    sub->add_option("-o,--output", o->output, "the data file; - is standard output (the default)");
    sub->add_option("-O,--format", o->format, "csv (default) or jsonl, one object per capture")
        ->check(CLI::IsMember({"csv", "jsonl"}));
    sub->add_option("--svg", o->svg, "an SVG plot of the last capture");
    sub->callback([&ctx, o] { ctx.exit = RunRead(*o, ctx); });
}

}  // namespace zvds_tool
