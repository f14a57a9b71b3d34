// zvds read: waveforms of chosen channels, written capture by capture as CSV
// or JSON Lines, with an optional plot of the last capture.
#include <chrono>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>

#include "CaptureWriter.h"
#include "ChannelMatch.h"
#include "Checks.h"
#include "Commands.h"
#include "Context.h"
#include "Families.h"
#include "Interrupt.h"
#include "OpenChannels.h"
#include "OpenFailure.h"
#include "Plot.h"
#include "PluginSession.h"
#include "Progress.h"
#include "ScaleReader.h"
#include "VisaSetup.h"
#include "Waveform.h"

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
    std::string format;  // empty: from the output's name
    std::string svg;
    bool codesOnly = false;  // the plug-in's codes alone: no scale asked
};

void PrintPreview(std::ostream& terminal, const std::vector<Waveform>& waveforms,
                  uint32_t fullScale) {
    for (const Waveform& t : waveforms) {
        terminal << t.channel << std::string(t.channel.size() < 6 ? 6 - t.channel.size() : 1, ' ')
                 << (t.samples.empty() ? "(not read)" : Preview(t.samples, 64, fullScale)) << "\n";
    }
}

// The data format: -O, else the file name's, else CSV; a usage error when
// the two disagree or the name is a plot's.
bool ChooseFormat(const ReadOptions& o, Format& format, std::string& error) {
    Format named = Format::kCsv;
    const bool byName = o.output != "-" && FormatOfFileName(o.output, named);
    if (!o.format.empty()) {
        format = o.format == "jsonl" ? Format::kJsonl : Format::kCsv;
        if (byName && named != format) {
            error = "-O " + o.format + " but " + o.output + " is named as " + FormatName(named) +
                    ": drop -O or rename the file";
            return false;
        }
        return true;
    }
    const size_t dot = o.output.rfind('.');
    if (dot != std::string::npos && o.output.substr(dot) == ".svg") {
        error = "-o " + o.output + " takes the data (CSV or JSON Lines); the plot goes to --svg";
        return false;
    }
    format = byName ? named : Format::kCsv;
    return true;
}

// Reads every channel of one capture, each followed by its scale where
// `scales` asks; the failures' texts in `errors` (empty where the read went
// well). True when every channel read.
bool ReadCapture(const zhost::PluginLibrary& plugin, int32_t handle, const std::string& address,
                 const std::vector<zhost::ChannelInfo>& channels, std::vector<Waveform>& waveforms,
                 std::vector<std::string>& errors, ScaleReader* scales) {
    bool whole = true;
    for (size_t i = 0; i < channels.size(); ++i) {
        const int32_t result = ReadChannel(plugin, handle, channels[i], waveforms[i], scales);
        errors[i].clear();
        if (result != 0) {
            errors[i] = plugin.Message(result, address);
            waveforms[i].samples.clear();
            whole = false;
        }
    }
    return whole;
}

// --all: the channels of the first capture that gave a waveform; the others
// are left out with a line each. False when none did.
bool KeepChannelsRead(std::vector<zhost::ChannelInfo>& channels, std::vector<Waveform>& waveforms,
                      std::vector<std::string>& errors, const std::string& pluginName) {
    std::vector<zhost::ChannelInfo> keptChannels;
    std::vector<Waveform> keptWaveforms;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (errors[i].empty()) {
            keptChannels.push_back(channels[i]);
            keptWaveforms.push_back(std::move(waveforms[i]));
        } else {
            std::cerr << "zvds: --all leaves out " << channels[i].name << ": " << pluginName
                      << " says \"" << errors[i] << "\"\n";
        }
    }
    channels = std::move(keptChannels);
    waveforms = std::move(keptWaveforms);
    errors.assign(channels.size(), std::string());
    return !channels.empty();
}

// Says why a channel stays in codes (when the reason is new), and once a
// channel's volts that are left out of a CSV for times of their own.
class ScaleNotes {
public:
    void Capture(int number, const std::vector<Waveform>& waveforms,
                 const std::vector<std::string>& apart, Progress& progress) {
        for (const Waveform& t : waveforms) {
            if (t.volts.newReason) {
                progress.Finish();
                std::cerr << "zvds: " << t.channel << " (capture " << number
                          << ") stays in codes: " << t.volts.reason << "\n";
            }
        }
        for (const std::string& channel : apart) {
            if (m_apart.insert(channel).second) {
                progress.Finish();
                std::cerr << "zvds: " << channel << " (capture " << number
                          << ") has a time base of its own: its volts are left out of the CSV "
                             "(JSON Lines keeps them)\n";
            }
        }
    }

private:
    std::set<std::string> m_apart;
};

// One run of captures: the outputs, two sets of buffers (the capture being
// read, the last one written, for the plot: memory does not grow with
// --count), the writer made at the first capture, and what was kept.
class CaptureRun {
public:
    CaptureRun(const ReadOptions& o, Format format, const OpenedChannels& opened,
               std::vector<zhost::ChannelInfo> channels, ScaleReader* scales)
        : m_o(o),
          m_format(format),
          m_plugin(*opened.plugin),
          m_session(*opened.session),
          m_source(DescribeSource(m_plugin.Path(), o.address)),
          m_channels(std::move(channels)),
          m_scales(scales),
          m_waveforms(m_channels.size()),
          m_errors(m_channels.size()),
          m_progress(o.count) {}

    // Every output is opened before the first read: a run never ends with
    // its data and nowhere to put it. False after saying why.
    bool OpenOutputs() {
        std::string error;
        if (!m_data.Open(m_o.output, error) || (!m_o.svg.empty() && !m_plot.Open(m_o.svg, error))) {
            std::cerr << "zvds: " << error << "\n";
            return false;
        }
        return true;
    }

    // Takes capture `c` and writes it; false when the run stops after it.
    bool Take(int c, const std::string& time) {
        bool whole = ReadCapture(m_plugin, m_session.Handle(), m_o.address, m_channels, m_waveforms,
                                 m_errors, m_scales);
        std::string text;
        if (!m_writer) {
            // The columns are known once --all has seen which channels hold
            // a waveform.
            if (m_o.all && !KeepChannelsRead(m_channels, m_waveforms, m_errors, m_source.plugin)) {
                std::cerr << "zvds: no channel of " << m_o.address << " gave a waveform\n";
                m_failed = true;
                return false;
            }
            whole = whole || m_o.all;
            std::vector<std::string> names;
            for (const zhost::ChannelInfo& channel : m_channels) {
                names.push_back(channel.name);
            }
            m_writer = std::make_unique<CaptureWriter>(
                m_format, m_source, names, ChooseScaleColumns(m_scales != nullptr, m_waveforms));
            m_writer->Begin(text);
        }
        for (size_t i = 0; i < m_channels.size(); ++i) {
            if (!m_errors[i].empty()) {
                m_progress.Finish();
                std::cerr << "zvds: reading " << m_channels[i].name << " (capture " << c
                          << "): " << m_errors[i] << "\n";
            }
        }
        // What was read is kept, a failed channel's cells empty.
        std::vector<std::string> apart;
        m_writer->Append(Capture{c, time, &m_waveforms, &m_errors}, text, &apart);
        m_notes.Capture(c, m_waveforms, apart, m_progress);
        std::string error;
        if (!m_data.Write(text, error)) {
            m_progress.Finish();
            std::cerr << "zvds: " << error << "\n";
            m_failed = true;
            return false;
        }
        ++m_kept;
        m_lastTime = time;
        m_shownErrors = m_errors;
        std::swap(m_waveforms, m_shown);
        m_waveforms.resize(m_shown.size());
        m_progress.Update(c);
        if (!whole) {
            m_failed = true;
            if (!m_o.keepGoing) {
                m_progress.Finish();
                std::cerr << "zvds: stopped after capture " << c
                          << " with what was read (--keep-going reads on)\n";
                return false;
            }
        }
        return true;
    }

    // Closes the session, draws the plot of the last capture, closes the
    // outputs and shows the preview; the exit status.
    int Finish() {
        m_progress.Finish();
        m_session.Close();
        std::string error;
        if (m_plot.IsOpen()) {
            std::ostringstream svg;
            WriteSvg(svg, m_shown, m_source, m_kept ? m_lastTime : "no capture", &m_shownErrors);
            if (!m_plot.Write(svg.str(), error) || !m_plot.Close(error)) {
                std::cerr << "zvds: " << error << "\n";
                m_failed = true;
            }
        }
        if (!m_data.Close(error)) {
            std::cerr << "zvds: " << error << "\n";
            m_failed = true;
        }
        if (m_kept > 0) {
            PrintPreview(m_data.IsStandardOutput() ? std::cerr : std::cout, m_shown,
                         m_source.fullScale);
        }
        if (Interrupted()) {
            std::cerr << "zvds: interrupted: kept " << m_kept << " of " << m_o.count
                      << " captures\n";
            return kInterrupted;
        }
        return m_failed ? kInstrumentFailure : kOk;
    }

private:
    const ReadOptions& m_o;
    const Format m_format;
    const zhost::PluginLibrary& m_plugin;
    zhost::PluginSession& m_session;
    const CaptureSource m_source;
    std::vector<zhost::ChannelInfo> m_channels;
    ScaleReader* m_scales;
    std::vector<Waveform> m_waveforms, m_shown;
    std::vector<std::string> m_errors, m_shownErrors;
    std::unique_ptr<CaptureWriter> m_writer;
    ScaleNotes m_notes;
    Progress m_progress;
    OutputFile m_data, m_plot;
    std::string m_lastTime;
    int m_kept = 0;
    bool m_failed = false;
};

int RunRead(ReadOptions o, const Context& ctx) {
    o.channels.insert(o.channels.end(), o.listed.begin(), o.listed.end());
    if (o.channels.empty() && !o.all) {
        std::cerr << "zvds: name the channels to read (CHANNEL..., -C CH1,CH2 or --all)\n"
                  << SeeHelp("read") << "\n";
        return kUsage;
    }
    if (o.output.empty()) {
        o.output = "-";
    }
    Format format = Format::kCsv;
    std::string error;
    if (!ChooseFormat(o, format, error)) {
        std::cerr << "zvds: " << error << "\n";
        return kUsage;
    }
    OpenedChannels opened;
    if (const int status = OpenChannels(ctx, o.plugin, o.address, o.channels, o.all, opened)) {
        return status;
    }
    // The instrument's scale after every read, where its family tells one.
    ScaleReader scaleReader(o.codesOnly ? std::string()
                                        : DescribeSource(opened.plugin->Path(), o.address).plugin);
    CatchInterrupts();
    if (opened.chosen.empty()) {
        std::cerr << "zvds: the instrument offers no channels\n";
        return kInstrumentFailure;
    }
    CaptureRun run(o, format, opened, opened.chosen,
                   scaleReader.TellsScale() ? &scaleReader : nullptr);
    if (!run.OpenOutputs()) {
        return kInstrumentFailure;
    }
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(o.interval));
    auto next = std::chrono::steady_clock::now();
    for (int c = 1; c <= o.count; ++c) {
        if (Interrupted() || !WaitUntil(next)) {
            break;
        }
        // --interval is a period, start to start; a late capture starts at once.
        next = std::max(next + period, std::chrono::steady_clock::now());
        if (!run.Take(c, IsoTime(std::chrono::system_clock::now()))) {
            break;
        }
    }
    return run.Finish();
}

}  // namespace

void AddReadCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ReadOptions>();
    CLI::App* sub = app.add_subcommand(
        "read",
        "Reads one waveform per channel (N captures with --count, one every SECONDS) and writes "
        "each capture as it arrives: CSV or JSON Lines to standard output or FILE, an SVG plot "
        "of the last capture with --svg, and a preview line per channel. Where the instrument "
        "tells its scale (" +
            ScaleTellingFamilies() +
            "), seconds and volts come beside the "
            "codes and the plot is in volts. SIGINT or SIGTERM end the run after the read in "
            "progress, with complete files (exit status 130).");
    AddInstrumentArguments(sub, o->plugin, o->address);
    CLI::Option* named = sub->add_option("CHANNEL", o->channels, "channel names (any case)");
    CLI::Option* listed =
        sub->add_option("-C,--channels", o->listed, "channel names, comma-separated")
            ->delimiter(',');
    sub->add_flag("--all", o->all,
                  "every channel the instrument offers that holds a waveform (the others are "
                  "left out, each with a line on standard error)")
        ->excludes(named)
        ->excludes(listed);
    sub->add_flag("--keep-going", o->keepGoing,
                  "go on with the next captures when a channel fails (exit status 1 at the end); "
                  "without it the run stops after that capture, which is kept");
    AddVisaOptions(sub, ctx);
    AddTraceOption(sub, ctx);
    sub->add_option("--count", o->count, "captures to take (default 1)")
        ->type_name("N")
        ->transform(WholeNumber())
        ->check(CLI::Range(1, 1000000000));
    sub->add_option("--interval", o->interval, "seconds from the start of one capture to the next")
        ->type_name("SECONDS")
        ->check(Seconds())
        ->check(CLI::Range(0.0, 86400.0 * 365));
    sub->add_option("-o,--output", o->output,
                    "the data file (its name's .csv or .jsonl gives the format); - is standard "
                    "output (the default)")
        ->type_name("FILE");
    sub->add_option("-O,--format", o->format,
                    "csv or jsonl (one object per capture); by default the output's extension, "
                    "else csv")
        ->check(CLI::IsMember({"csv", "jsonl"}));
    sub->add_option("--svg", o->svg, "an SVG plot of the last capture")->type_name("FILE");
    sub->add_flag("--codes-only", o->codesOnly,
                  "the plug-in's codes alone: the instrument is not asked for its scale, and "
                  "the seconds and volts columns and the volts plot are left out");
    sub->callback([&ctx, o] { ctx.exit = RunRead(*o, ctx); });
}

}  // namespace zvds_tool
