/*
 * Turns the text a user gives into a Location: a serial device when it starts with "/" or two
 * backslashes or is COMn, otherwise a host with an optional TCP port. FindLocation takes the
 * environment value when one is passed, else the first line of the file beside the library that is
 * neither blank nor a "#" comment, and puts the source's name before any parse error. Text()
 * writes a location back the way ParseLocation reads it.
 */
#include "Location.h"

#include <cctype>
#include <fstream>

namespace zprologix {

namespace {

// The unsigned char cast keeps isspace defined for bytes above 0x7F; text that is all spaces comes
// back empty.
std::string Trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// "COM" in any case followed only by digits; at least four characters are needed, so "COM" alone
// is not a port.
bool IsComPort(const std::string& text) {
    if (text.size() < 4 || toupper(static_cast<unsigned char>(text[0])) != 'C' ||
        toupper(static_cast<unsigned char>(text[1])) != 'O' ||
        toupper(static_cast<unsigned char>(text[2])) != 'M') {
        return false;
    }
    for (size_t i = 3; i < text.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Five digits at most, so the value cannot overflow before the range check; "70000" passes the
// length test but fails on 65535, and "0" is refused.
bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned long value = 0;
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// The colon is allowed so that an IPv6 address taken from brackets passes as a host.
bool IsHostName(const std::string& host) {
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' &&
            c != ':') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Location::Text() const {
    if (kind == Kind::Serial) {
        return device;
    }
    // A host with a colon is IPv6 and gets brackets so the port's colon stays apart: "::1" with
    // port 1234 gives "[::1]:1234".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ParseLocation(const std::string& given, Location& out, std::string& error) {
    const std::string text = Trimmed(given);
    Location location;
    if (text.empty()) {
        error = "it is empty";
        return false;
    }
    if (text[0] == '/' || text.compare(0, 2, "\\\\") == 0 || IsComPort(text)) {
        location.kind = Location::Kind::Serial;
        location.device = text;
        out = location;
        return true;
    }
    location.kind = Location::Kind::Tcp;
    std::string host = text, port;
    // "[fe80::1]:5025" gives host "fe80::1" and port "5025"; "[::1]" with nothing after gives no
    // port, so the default stays.
    if (text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':')) {
            error = "'" + text + "' is neither a serial device nor host[:port]";
            return false;
        }
        host = text.substr(1, close - 1);
        port = close + 1 < text.size() ? text.substr(close + 2) : "";
        if (close + 1 < text.size() && port.empty()) {
            // A port that cannot parse, so "[...]:" fails instead of taking the default port.
            port = "-";  // "[...]:" with no number
        }
    } else if (text.find(':') == text.rfind(':') && text.find(':') != std::string::npos) {
        host = text.substr(0, text.find(':'));
        port = text.substr(text.find(':') + 1);
        if (port.empty()) {
            port = "-";
        }
    }
    // An empty port leaves location.port at kDefaultPort.
    if (!IsHostName(host) || (!port.empty() && !ParsePort(port, location.port))) {
        error = "'" + text + "' is neither a serial device nor host[:port] (port 1 to 65535)";
        return false;
    }
    location.host = host;
    out = location;
    return true;
}

bool FindLocation(const char* environment, const std::string& libraryFolder, Location& out,
                  std::string& error) {
    if (environment != nullptr) {
        if (!ParseLocation(environment, out, error)) {
            error = std::string(kEnvironmentName) + ": " + error;
            return false;
        }
        out.source = kEnvironmentName;
        return true;
    }
    const std::string file = libraryFolder + "/" + kFileName;
    std::ifstream in(file);
    if (!in) {
        error = std::string(kEnvironmentName) + " is not set and there is no " + file +
                ": name the adapter there (a serial device such as /dev/ttyUSB0 or COM3, or "
                "host[:port])";
        return false;
    }
    // Only the first meaningful line counts: a bad one fails at once instead of trying later
    // lines.
    for (std::string line; std::getline(in, line);) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        if (!ParseLocation(text, out, error)) {
            error = file + ": " + error;
            return false;
        }
        out.source = file;
        return true;
    }
    error = file + " names no adapter";
    return false;
}

}  // namespace zprologix
