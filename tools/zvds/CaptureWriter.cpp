#include "CaptureWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include <nlohmann/json.hpp>

namespace zvds_tool {

namespace {

void AppendNumber(std::string& out, unsigned long long value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    out.append(text, end);
}

// A CSV cell: quoted when the name holds a separator, a quote or a line end.
void AppendField(std::string& out, const std::string& text) {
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
    std::string ignored;
    Close(ignored);
}

std::string OutputFile::Failure() const {
    const int code = errno;
    return "cannot write " + (m_standardOutput ? std::string("standard output") : m_path) +
           (code ? std::string(": ") + std::strerror(code) : std::string());
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    m_path = path;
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
    m_file = nullptr;
    if (!closed) {
        error = Failure();
    }
    return closed;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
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
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    std::string extension = path.substr(dot + 1);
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
    return format == Format::kJsonl ? "jsonl" : "csv";
}

CaptureWriter::CaptureWriter(Format format, CaptureSource source, std::vector<std::string> channels)
    : m_format(format), m_source(std::move(source)), m_channels(std::move(channels)) {}

void CaptureWriter::Begin(std::string& out) const {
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
    for (char& c : comment) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = '?';  // one line, whatever a file name holds
        }
    }
    out += comment + '\n';
    out += "capture,time,index";
    for (const std::string& name : m_channels) {
        out += ',';
        AppendField(out, name);
    }
    out += '\n';
}

void CaptureWriter::Append(const Capture& capture, std::string& out) const {
    const std::vector<Trace>& traces = *capture.traces;
    if (m_format == Format::kJsonl) {
        nlohmann::ordered_json object = {
            {"capture", capture.number},   {"time", capture.time},  {"plugin", m_source.plugin},
            {"family", m_source.family},   {"file", m_source.file}, {"address", m_source.address},
            {"scale", m_source.fullScale}, {"channels", m_channels}};
        nlohmann::ordered_json samples = nlohmann::ordered_json::array();
        nlohmann::ordered_json errors = nlohmann::ordered_json::object();
        for (size_t i = 0; i < traces.size(); ++i) {
            const std::string* error =
                capture.errors && i < capture.errors->size() ? &(*capture.errors)[i] : nullptr;
            if (error != nullptr && !error->empty()) {
                samples.push_back(nullptr);
                errors[traces[i].channel] = *error;
            } else {
                samples.push_back(traces[i].samples);
            }
        }
        object["samples"] = std::move(samples);
        if (!errors.empty()) {
            object["errors"] = std::move(errors);
        }
        // Replacement characters for bytes that are not UTF-8 (a plug-in's text).
        out += object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        out += '\n';
        return;
    }
    size_t rows = 0;
    for (const Trace& t : traces) {
        rows = std::max(rows, t.samples.size());
    }
    const std::string lead = std::to_string(capture.number) + ',' + capture.time + ',';
    for (size_t i = 0; i < rows; ++i) {
        out += lead;
        AppendNumber(out, i);
        for (const Trace& t : traces) {
            out += ',';
            if (i < t.samples.size()) {
                AppendNumber(out, t.samples[i]);
            }
        }
        out += '\n';
    }
}

}  // namespace zvds_tool
