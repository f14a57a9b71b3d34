// Which requests zvds view answers: only those of its own page, and scripts
// on this machine.
// - Host must be 127.0.0.1:PORT or localhost:PORT (421 otherwise): a web page
//   that points a name of its own at 127.0.0.1 (DNS rebinding) is not served.
// - A browser's request from another origin (another port, a file:// page;
//   told by Origin and Sec-Fetch-Site) is refused with 403; only following a
//   link to the page itself is let through.
// - A path the view does not serve is 404, another method than its own 405.
// - What changes state (run, stop, single, quit) needs the per-run token as
//   X-Zvds-Token (403 without it). The token is in the served page only, never
//   in a cookie, so another site's form or fetch has no way to send it.
#pragma once

#include <httplib.h>

#include <map>
#include <string>

namespace zvds_tool {

class ViewGuard {
public:
    ViewGuard();  // draws the token

    // Each path the view serves, by its one method (GET also answers HEAD).
    void Allow(const std::string& path, const std::string& method, bool changesState);
    // The port bound; before the first request.
    void SetPort(int port) { m_port = port; }
    const std::string& Token() const { return m_token; }

    // Handled with the refusal set in `res`; Unhandled lets the request through.
    httplib::Server::HandlerResponse Check(const httplib::Request& req,
                                           httplib::Response& res) const;

private:
    struct Route {
        std::string method;
        bool changesState;
    };
    std::map<std::string, Route> m_routes;
    std::string m_token;
    int m_port = 0;
};

// The header that carries the token, and the page's element that holds it.
constexpr const char* kTokenHeader = "X-Zvds-Token";
constexpr const char* kTokenMeta = "<meta name=\"zvds-token\" content=\"\">";

}  // namespace zvds_tool
