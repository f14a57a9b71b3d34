/*
 * Writes a run of captures, each holding sample codes per channel and optionally the instrument's
 * seconds and volts, as CSV rows or as one JSON object per line; OutputFile wraps the file or
 * standard output they go to. ChooseScaleColumns looks at the first capture to decide whether
 * scale columns appear and whether one shared seconds column is enough. CaptureWriter keeps that
 * choice for every later capture: Begin writes the CSV header once and Append adds each capture. A
 * later channel whose times no longer match the shared column loses its volts and is reported
 * through `apart`.
 */
#include "CaptureWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <nlohmann/json.hpp>

namespace zvds_tool {

namespace {

// 24 bytes hold the 20 digits of the largest unsigned long long, so to_chars cannot run out of
// room.
void AppendNumber(std::string& out, unsigned long long value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    out.append(text, end);
}

// Volts to 7 significant digits (an 8-bit code's step is far coarser),
// seconds to 12 (a sample's place in a long record after a long trigger
// delay); nothing for no value.
constexpr int kVoltDigits = 7;
constexpr int kSecondDigits = 12;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A nonfinite value leaves the cell empty; with 7 digits, %g writes 0.00123456789 as 0.001234568.
void AppendReal(std::string& out, double value, int digits) {
    if (!std::isfinite(value)) {
        return;
    }
    char text[40];
    snprintf(text, sizeof(text), "%.*g", digits, value);
    out += text;
}

// The value as AppendReal writes it; NaN (JSON's null) for no value.
double Rounded(double value, int digits) {
    if (!std::isfinite(value)) {
        return kNone;
    }
    char text[40];
    snprintf(text, sizeof(text), "%.*g", digits, value);
    return strtod(text, nullptr);
}

// Whether two times of a sample are one: equal but for the rounding of
// their sums, judged against a point's spacing.
bool SameTime(double a, double b, double spacing) {
    // With a spacing of 1e-6 s, a difference of 1e-12 s is allowed, plus a relative term for times
    // far from zero, where the spacing term falls below a double's resolution.
    return std::fabs(a - b) <= 1e-6 * std::fabs(spacing) + 1e-15 * std::fabs(a);
}

// Whether a channel's seconds agree with `shared` wherever both have one.
bool SameTimes(const ChannelVolts& channel, const std::vector<double>& shared) {
    // Only the overlapping length is compared, and a NaN on either side never counts as a
    // mismatch.
    for (size_t i = 0; i < channel.seconds.size() && i < shared.size(); ++i) {
        if (std::isfinite(channel.seconds[i]) && std::isfinite(shared[i]) &&
            !SameTime(channel.seconds[i], shared[i], channel.scale.secondsPerPoint)) {
            return false;
        }
    }
    return true;
}

// The shared seconds of a capture: each sample's from the first channel in
// volts that has one.
std::vector<double> SharedSeconds(const std::vector<Waveform>& waveforms, size_t rows) {
    // NaN marks a row that no channel has filled yet; rows past every channel's seconds stay NaN
    // and print as empty cells.
    std::vector<double> shared(rows, kNone);
    for (const Waveform& t : waveforms) {
        if (!t.volts.known) {
            continue;
        }
        for (size_t i = 0; i < rows && i < t.volts.seconds.size(); ++i) {
            if (!std::isfinite(shared[i])) {
                shared[i] = t.volts.seconds[i];
            }
        }
    }
    return shared;
}

nlohmann::ordered_json RoundedArray(const std::vector<double>& values, int digits) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (double v : values) {
        array.push_back(Rounded(v, digits));
    }
    return array;
}

// A CSV cell: quoted when the name holds a separator, a quote or a line end.
void AppendField(std::string& out, const std::string& text) {
    // A name such as a"b becomes "a""b", with the quote doubled inside quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

}  // namespace

OutputFile::~OutputFile() {
    // A destructor cannot report, so a close failure here is dropped; call Close first to see it.
    std::string ignored;
    Close(ignored);
}

std::string OutputFile::Failure() const {
    // errno is read before building the string, which may change it; callers clear it beforehand,
    // so a zero means no cause is known and no suffix is added.
    const int code = errno;
    return "cannot write " + (m_standardOutput ? std::string("standard output") : m_path) +
           (code ? std::string(": ") + std::strerror(code) : std::string());
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    m_path = path;
    // "-" means standard output, which is flushed at Close but never closed.
    if (path == "-") {
        m_standardOutput = true;
        m_file = stdout;
        return true;
    }
    errno = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        error = Failure();
        return false;
    }
    return true;
}

bool OutputFile::Write(const std::string& text, std::string& error) {
    errno = 0;
    // Flushing after each write makes a full disk or a closed pipe show up on this call rather
    // than at Close.
    if (m_file == nullptr || std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
        std::fflush(m_file) != 0) {
        error = Failure();
        return false;
    }
    return true;
}

bool OutputFile::Close(std::string& error) {
    if (m_file == nullptr) {
        return true;
    }
    errno = 0;
    const bool closed = m_standardOutput ? std::fflush(m_file) == 0 : std::fclose(m_file) == 0;
    // Cleared even on failure, so a second Close, such as the destructor's, returns true at once.
    m_file = nullptr;
    if (!closed) {
        error = Failure();
    }
    return closed;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Whole seconds and leftover milliseconds are split: 1500 ms gives 1 s and a suffix of .500Z.
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm utc{};
#if defined(_WIN32)
    utc = *std::gmtime(&whole);  // the Windows C runtime's result is per thread
#else
    gmtime_r(&whole, &utc);
#endif
    char text[40];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[24];  // room for any long long, as the compiler cannot tell it is 0..999
    std::snprintf(fraction, sizeof(fraction), ".%03lldZ", millis);
    return std::string(text) + fraction;
}

bool FormatOfFileName(const std::string& path, Format& format) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a directory, so data.v2/run has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    std::string extension = path.substr(dot + 1);
    // Lowercased so that OUT.CSV and Run.NDJSON are recognised.
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension == "csv") {
        format = Format::kCsv;
        return true;
    }
    if (extension == "jsonl" || extension == "ndjson") {
        format = Format::kJsonl;
        return true;
    }
    return false;
}

const char* FormatName(Format format) {
    // Any value other than kJsonl is named csv.
    return format == Format::kJsonl ? "jsonl" : "csv";
}

// Rows are the longest channel's sample count; if any channel in volts disagrees with the shared
// seconds, every channel gets its own seconds column for the whole run.
ScaleColumns ChooseScaleColumns(bool tellsScale, const std::vector<Waveform>& first) {
    ScaleColumns columns;
    columns.volts = tellsScale;
    size_t rows = 0;
    for (const Waveform& t : first) {
        rows = std::max(rows, t.samples.size());
    }
    const std::vector<double> shared = SharedSeconds(first, rows);
    for (const Waveform& t : first) {
        if (t.volts.known && !SameTimes(t.volts, shared)) {
            columns.secondsPerChannel = true;
        }
    }
    return columns;
}

CaptureWriter::CaptureWriter(Format format, CaptureSource source, std::vector<std::string> channels,
                             ScaleColumns columns)
    : m_format(format),
      m_source(std::move(source)),
      m_channels(std::move(channels)),
      m_columns(columns) {}

void CaptureWriter::Begin(std::string& out) const {
    // JSONL has no header; each line describes itself.
    if (m_format != Format::kCsv) {
        return;
    }
    // Where the numbers come from and what they mean, for a reader that
    // skips comment lines (pandas' comment="#", numpy's loadtxt).
    std::string comment = "# plugin: " + m_source.plugin;
    if (!m_source.family.empty()) {
        comment += "; family: " + m_source.family;
    }
    comment += "; file: " + m_source.file + "; address: " + m_source.address + "; codes: 0.." +
               std::to_string(m_source.fullScale);
    if (m_columns.volts) {
        comment += "; seconds from the trigger and volts: the instrument's scale";
    }
    // Control bytes from the plugin, file or address would break the comment onto more lines, so
    // each becomes '?'.
    for (char& c : comment) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';  // one line, whatever a file name holds
        }
    }
    out += comment + '\n';
    // With channels A and B and shared seconds the header is capture,time,index,A,B,seconds,A
    // volts,B volts; with seconds per channel it ends A seconds,A volts,B seconds,B volts.
    out += "capture,time,index";
    for (const std::string& name : m_channels) {
        out += ',';
        AppendField(out, name);
    }
    if (m_columns.volts && !m_columns.secondsPerChannel) {
        out += ",seconds";
    }
    for (const std::string& name : m_channels) {
        if (m_columns.volts && m_columns.secondsPerChannel) {
            out += ',';
            AppendField(out, name + " seconds");
        }
        if (m_columns.volts) {
            out += ',';
            AppendField(out, name + " volts");
        }
    }
    out += '\n';
}

nlohmann::ordered_json CaptureWriter::JsonObject(const Capture& capture) const {
    // capture.waveforms must not be null; errors may be null or shorter than waveforms, and then
    // the missing entries mean no error.
    const std::vector<Waveform>& waveforms = *capture.waveforms;
    nlohmann::ordered_json object = {{"capture", capture.number},   {"time", capture.time},
                                     {"plugin", m_source.plugin},   {"family", m_source.family},
                                     {"file", m_source.file},       {"address", m_source.address},
                                     {"scale", m_source.fullScale}, {"channels", m_channels}};
    nlohmann::ordered_json samples = nlohmann::ordered_json::array();
    nlohmann::ordered_json errors = nlohmann::ordered_json::object();
    // The instrument's scale, per channel: null where the channel has none.
    nlohmann::ordered_json seconds = nlohmann::ordered_json::array();
    nlohmann::ordered_json volts = nlohmann::ordered_json::array();
    nlohmann::ordered_json voltsPerDivision = nlohmann::ordered_json::array();
    nlohmann::ordered_json secondsPerDivision = nlohmann::ordered_json::array();
    nlohmann::ordered_json centreVolts = nlohmann::ordered_json::array();
    nlohmann::ordered_json screenStart = nlohmann::ordered_json::array();
    nlohmann::ordered_json scaleErrors = nlohmann::ordered_json::object();
    for (size_t i = 0; i < waveforms.size(); ++i) {
        const std::string* error =
            capture.errors && i < capture.errors->size() ? &(*capture.errors)[i] : nullptr;
        // A failed channel gets null samples, its message under errors keyed by channel name, and
        // null scale entries with no scale error recorded.
        const bool failed = error != nullptr && !error->empty();
        if (failed) {
            samples.push_back(nullptr);
            errors[waveforms[i].channel] = *error;
        } else {
            samples.push_back(waveforms[i].samples);
        }
        const ChannelVolts& v = waveforms[i].volts;
        if (!failed && v.known) {
            seconds.push_back(RoundedArray(v.seconds, kSecondDigits));
            volts.push_back(RoundedArray(v.volts, kVoltDigits));
            voltsPerDivision.push_back(Rounded(v.scale.voltsPerDivision, kVoltDigits));
            secondsPerDivision.push_back(Rounded(v.scale.secondsPerDivision, kSecondDigits));
            centreVolts.push_back(Rounded(v.scale.centreVolts, kVoltDigits));
            screenStart.push_back(Rounded(v.scale.screenStartSeconds, kSecondDigits));
        } else {
            seconds.push_back(nullptr);
            volts.push_back(nullptr);
            voltsPerDivision.push_back(nullptr);
            secondsPerDivision.push_back(nullptr);
            centreVolts.push_back(nullptr);
            screenStart.push_back(nullptr);
            // A scale reason is recorded only for a channel that read its samples but has no
            // volts.
            if (!failed && !v.reason.empty()) {
                scaleErrors[waveforms[i].channel] = v.reason;
            }
        }
    }
    object["samples"] = std::move(samples);
    if (!errors.empty()) {
        object["errors"] = std::move(errors);
    }
    // Scale keys appear only when the run chose volts, so the JSONL shape follows the same choice
    // as the CSV columns.
    if (m_columns.volts) {
        object["seconds"] = std::move(seconds);
        object["volts"] = std::move(volts);
        object["volts_per_division"] = std::move(voltsPerDivision);
        object["seconds_per_division"] = std::move(secondsPerDivision);
        // The instrument's screen: 8 divisions around the centre, 10 from the start.
        object["centre_volts"] = std::move(centreVolts);
        object["screen_start_seconds"] = std::move(screenStart);
        if (!scaleErrors.empty()) {
            object["scale_errors"] = std::move(scaleErrors);
        }
    }
    return object;
}

void CaptureWriter::Append(const Capture& capture, std::string& out,
                           std::vector<std::string>* apart) const {
    if (m_format == Format::kJsonl) {
        // Replacement characters for bytes that are not UTF-8 (a plug-in's text).
        out += JsonObject(capture).dump(-1, ' ', false,
                                        nlohmann::ordered_json::error_handler_t::replace);
        out += '\n';
        return;
    }
    const std::vector<Waveform>& waveforms = *capture.waveforms;
    // Rows run to the longest channel, and shorter channels leave empty cells below their end.
    size_t rows = 0;
    for (const Waveform& t : waveforms) {
        rows = std::max(rows, t.samples.size());
    }
    const bool shared = m_columns.volts && !m_columns.secondsPerChannel;
    std::vector<double> sharedSeconds;
    // The channels in volts in this capture, in the shared column's time.
    std::vector<bool> inVolts(waveforms.size(), false);
    if (m_columns.volts) {
        sharedSeconds = SharedSeconds(waveforms, rows);
        for (size_t c = 0; c < waveforms.size(); ++c) {
            // With seconds per channel, every channel with known volts is included; in shared
            // mode, only those whose times match sharedSeconds are.
            inVolts[c] = waveforms[c].volts.known &&
                         (!shared || SameTimes(waveforms[c].volts, sharedSeconds));
            // A channel dropped from volts in shared mode is named in `apart` so the caller can
            // report it; its codes are still written.
            if (shared && waveforms[c].volts.known && !inVolts[c] && apart != nullptr) {
                apart->push_back(waveforms[c].channel);
            }
        }
    }
    // Capture number and time are built once and repeated at the start of each row.
    const std::string lead = std::to_string(capture.number) + ',' + capture.time + ',';
    for (size_t i = 0; i < rows; ++i) {
        out += lead;
        AppendNumber(out, i);
        for (const Waveform& t : waveforms) {
            out += ',';
            if (i < t.samples.size()) {
                AppendNumber(out, t.samples[i]);
            }
        }
        if (shared) {
            out += ',';
            AppendReal(out, sharedSeconds[i], kSecondDigits);
        }
        // The loop runs only when volts columns exist, so a run without them writes codes alone.
        for (size_t c = 0; m_columns.volts && c < waveforms.size(); ++c) {
            const ChannelVolts& v = waveforms[c].volts;
            // A value is written only when both its volts and seconds arrays reach row i;
            // otherwise the cells stay empty and keep the column count.
            const bool has = inVolts[c] && i < v.volts.size() && i < v.seconds.size();
            if (!shared) {
                out += ',';
                AppendReal(out, has ? v.seconds[i] : kNone, kSecondDigits);
            }
            out += ',';
            AppendReal(out, has ? v.volts[i] : kNone, kVoltDigits);
        }
        out += '\n';
    }
}

}  // namespace zvds_tool
