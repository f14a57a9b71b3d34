#include "ViewGuard.h"

#include <cctype>
#include <random>

#include "BoundedServer.h"

namespace zvds_tool {

namespace {

using Verdict = httplib::Server::HandlerResponse;

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Takes the same time wherever the texts differ.
bool SameSecret(const std::string& given, const std::string& secret) {
    // A length mismatch returns at once, and an empty secret never matches anything.
    if (given.size() != secret.size() || secret.empty()) {
        return false;
    }
    unsigned char differ = 0;
    for (size_t i = 0; i < secret.size(); ++i) {
        // ORs the XOR of every byte pair, with no early exit, so any difference leaves differ
        // nonzero.
        differ |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return differ == 0;
}

// A browser request that another site's page made (a form, a fetch, an
// image): its fetch metadata says so. Following a link to the page itself
// is allowed.
bool FromAnotherSite(const httplib::Request& req) {
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    // A request without the header, or one typed into the address bar ("none"), counts as not from
    // another site.
    if (site.empty() || site == "same-origin" || site == "none") {
        return false;
    }
    // Of cross-site and same-site requests, only a GET or HEAD navigation to a document is let
    // through.
    return !((req.method == "GET" || req.method == "HEAD") &&
             req.get_header_value("Sec-Fetch-Mode") == "navigate" &&
             req.get_header_value("Sec-Fetch-Dest") == "document");
}

}  // namespace

ViewGuard::ViewGuard() {
    // 32 hex digits, each from the low 4 bits of one random_device draw, which gives 128 bits.
    std::random_device random;
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        m_token += digits[random() & 15];
    }
}

void ViewGuard::Allow(const std::string& path, const std::string& method, bool changesState) {
    // One method per path; allowing a path again replaces its earlier route.
    m_routes[path] = Route{method, changesState};
}

Verdict ViewGuard::Check(const httplib::Request& req, httplib::Response& res) const {
    const std::string port = std::to_string(m_port);
    const std::string host = Lower(req.get_header_value("Host"));
    // The comparison is exact after lowercasing, port included, so a Host without the port is
    // refused with 421.
    if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
        Refuse(res, 421,
               "zvds view answers only for the Host 127.0.0.1:" + port + " or localhost:" + port);
        return Verdict::Handled;
    }
    if (FromAnotherSite(req) ||
        (req.has_header("Origin") && Lower(req.get_header_value("Origin")) != "http://" + host)) {
        Refuse(res, 403, "zvds view answers its own page only, not a page from another origin");
        return Verdict::Handled;
    }
    const auto route = m_routes.find(req.path);
    if (route == m_routes.end()) {
        Refuse(res, 404, "zvds view has no " + req.path);
        return Verdict::Handled;
    }
    const std::string& method = route->second.method;
    // A GET route also answers HEAD. The 405 response names the allowed methods in Allow.
    if (req.method != method && !(method == "GET" && req.method == "HEAD")) {
        Refuse(res, 405, req.path + " takes " + method + " only");
        res.set_header("Allow", method == "GET" ? "GET, HEAD" : method);
        return Verdict::Handled;
    }
    if (route->second.changesState && !SameSecret(req.get_header_value(kTokenHeader), m_token)) {
        Refuse(res, 403,
               req.path + " needs the page's token in the " + std::string(kTokenHeader) +
                   " header (a script finds it in the page: <meta name=\"zvds-token\">)");
        return Verdict::Handled;
    }
    // Unhandled passes the request on to the server's own handlers.
    return Verdict::Unhandled;
}

}  // namespace zvds_tool
