#include "ViewServer.h"

#include <atomic>
#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "BoundedServer.h"
#include "CaptureWriter.h"
#include "Plot.h"
#include "ViewGuard.h"
#include "WebFiles.h"

namespace zvds_tool {

namespace {

using nlohmann::json;

// The pages that watch at once: each holds its event stream's connection.
const int kPages = 32;
// Four times as many connections: the pages' other requests and scripts
// always find room beside the event streams. A request must arrive whole
// within 5 s; headers up to 8 kB, a body (the API takes none) up to 4 kB.
const BoundedServer::Limits kLimits{4 * kPages, std::chrono::seconds(5), 8192, 4096,
                                    std::chrono::seconds(5)};

// The page's scripts come from the page's own files only; nothing may frame it.
const httplib::Headers kSafetyHeaders = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"}};

// The source as every output names it: plug-in, family, file, address, scale.
json SourceJson(const CaptureSource& source) {
    return {{"plugin", source.plugin},
            {"family", source.family},
            {"file", source.file},
            {"address", source.address},
            {"scale", source.fullScale}};
}

json StateJson(const LiveState& state, const LiveCapture& live, const ViewLabel& label) {
    json channels = json::array();
    for (const zhost::ChannelInfo& c : live.Settings().channels) {
        channels.push_back(c.name);
    }
    json out = SourceJson(label.source);
    out.update({{"running", state.running},
                {"captures", state.captures},
                {"failures", state.failures},
                {"rate", state.rate},
                {"channels", channels},
                {"interval", live.Settings().interval},
                {"error", state.error}});
    if (state.latest) {
        out["capture"] = state.latest->number;
    }
    return out;
}

std::vector<std::string> ChannelNames(const Snapshot& capture) {
    std::vector<std::string> names;
    for (const Waveform& t : capture.waveforms) {
        names.push_back(t.channel);
    }
    return names;
}

// The writer of one capture, with the scale's columns where the family
// tells its scale.
CaptureWriter WriterOf(Format format, const Snapshot& capture, const ViewLabel& label) {
    return CaptureWriter(format, label.source, ChannelNames(capture),
                         ChooseScaleColumns(label.tellsScale, capture.waveforms));
}

// The capture as JSON Lines gives it: a channel that failed has null samples
// and its message in "errors"; volts and seconds where the family tells them.
json CaptureObject(const Snapshot& capture, const ViewLabel& label) {
    const nlohmann::ordered_json object =
        WriterOf(Format::kJsonl, capture, label)
            .JsonObject(zvds_tool::Capture{static_cast<int>(capture.number), capture.time,
                                           &capture.waveforms, &capture.errors});
    return json::parse(object.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A plug-in's message may hold bytes that are not UTF-8: replaced, not thrown on.
std::string Text(const json& body) {
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

void SendJson(httplib::Response& res, const json& body) {
    res.set_content(Text(body), "application/json");
}

// The capture a request names with ?capture=N (one still kept: null when N
// was never taken or has been dropped), or the latest. False when N is no
// number.
bool Requested(const httplib::Request& req, const LiveCapture& live,
               std::shared_ptr<const Snapshot>& capture) {
    if (!req.has_param("capture")) {
        capture = live.State().latest;
        return true;
    }
    const std::string text = req.get_param_value("capture");
    uint64_t number = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || text[0] == '+' || parsed.ec != std::errc() ||
        parsed.ptr != text.data() + text.size()) {
        return false;
    }
    capture = live.Find(number);
    return true;
}

}  // namespace

struct ViewServer::Impl {
    LiveCapture& live;
    ViewLabel label;
    std::function<void()> onQuit;
    ViewGuard guard;
    BoundedServer server;
    std::string index;  // the page, with this run's token
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> pages{0};

    Impl(LiveCapture& l, ViewLabel lb, std::function<void()> q)
        : live(l),
          label(std::move(lb)),
          onQuit(std::move(q)),
          server(kLimits, [this](const httplib::Request& req, httplib::Response& res) {
              return guard.Check(req, res);
          }) {}

    void Routes();
    void Get(const std::string& path, httplib::Server::Handler handler);
    // Every POST changes the reader's state.
    void Post(const std::string& path, httplib::Server::Handler handler);
    void SendState(httplib::Response& res) const;
    void Events(httplib::Response& res);
    // Finds the capture a request names, or answers 400 or 404.
    std::shared_ptr<const Snapshot> Named(const httplib::Request& req, httplib::Response& res);
    void Download(const httplib::Request& req, httplib::Response& res, bool svg);
};

void ViewServer::Impl::Get(const std::string& path, httplib::Server::Handler handler) {
    guard.Allow(path, "GET", false);
    server.Get(path, std::move(handler));
}

void ViewServer::Impl::Post(const std::string& path, httplib::Server::Handler handler) {
    guard.Allow(path, "POST", true);
    server.Post(path, std::move(handler));
}

void ViewServer::Impl::SendState(httplib::Response& res) const {
    SendJson(res, StateJson(live.State(), live, label));
}

void ViewServer::Impl::Routes() {
    server.set_default_headers(kSafetyHeaders);
    for (size_t i = 0; i < kWebFileCount; ++i) {
        const WebFile& file = kWebFiles[i];
        const std::string type = std::string(file.type) + "; charset=utf-8";
        if (std::string(file.path) == "/index.html") {
            index.assign(reinterpret_cast<const char*>(file.data), file.size);
            const size_t at = index.find(kTokenMeta);
            if (at != std::string::npos) {
                const std::string meta(kTokenMeta);
                index.insert(at + meta.size() - 2, guard.Token());
            }
            auto serve = [this, type](const httplib::Request&, httplib::Response& res) {
                res.set_content(index, type);
            };
            Get("/", serve);
            Get(file.path, serve);
        } else {
            Get(file.path, [&file, type](const httplib::Request&, httplib::Response& res) {
                res.set_content(reinterpret_cast<const char*>(file.data), file.size, type);
            });
        }
    }
    Get("/api/capture", [this](const httplib::Request& req, httplib::Response& res) {
        if (const auto capture = Named(req, res)) {
            SendJson(res, CaptureObject(*capture, label));
        }
    });
    Get("/api/channels", [this](const httplib::Request&, httplib::Response& res) {
        json offered = json::array();
        for (const zhost::ChannelInfo& c : label.offered) {
            bool reading = false;
            for (const zhost::ChannelInfo& r : live.Settings().channels) {
                reading = reading || r.name == c.name;
            }
            offered.push_back({{"name", c.name}, {"points", c.points}, {"reading", reading}});
        }
        json answer = SourceJson(label.source);
        answer["channels"] = offered;
        SendJson(res, answer);
    });
    Get("/api/status", [this](const httplib::Request&, httplib::Response& res) {
        json state = StateJson(live.State(), live, label);
        state["pages"] = pages.load();
        SendJson(res, state);
    });
    Get("/api/events", [this](const httplib::Request&, httplib::Response& res) { Events(res); });
    Get("/capture.csv",
        [this](const httplib::Request& req, httplib::Response& res) { Download(req, res, false); });
    Get("/capture.svg",
        [this](const httplib::Request& req, httplib::Response& res) { Download(req, res, true); });
    Post("/api/run", [this](const httplib::Request&, httplib::Response& res) {
        live.Run();
        SendState(res);
    });
    Post("/api/stop", [this](const httplib::Request&, httplib::Response& res) {
        live.Stop();
        SendState(res);
    });
    Post("/api/single", [this](const httplib::Request&, httplib::Response& res) {
        live.Single();
        SendState(res);
    });
    Post("/api/quit", [this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, {{"quit", true}});
        onQuit();
    });
}

// One event per change: "capture" with the new capture and the state, or
// "state" for a run, stop or failed read.
void ViewServer::Impl::Events(httplib::Response& res) {
    if (pages.fetch_add(1) >= kPages) {
        pages.fetch_sub(1);
        Refuse(res, 503,
               std::to_string(kPages) +
                   " pages watch already, the most zvds view serves; close one and reload");
        res.set_header("Retry-After", "5");
        return;
    }
    auto seen = std::make_shared<uint64_t>(0);
    auto shown = std::make_shared<uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, seen, shown](size_t, httplib::DataSink& sink) {
            // Wakes now and then to see whether the page went away or the tool ends.
            const LiveState state = live.WaitForChange(*seen, std::chrono::milliseconds(500));
            if (stopping || !sink.is_writable()) {
                return false;
            }
            std::string message;
            if (state.serial == *seen && *seen != 0) {
                message = ": keep-alive\n\n";
            } else {
                json data = StateJson(state, live, label);
                const bool fresh = state.latest && state.latest->number != *shown;
                if (fresh) {
                    data["data"] = CaptureObject(*state.latest, label);
                    *shown = state.latest->number;
                }
                message = std::string("event: ") + (fresh ? "capture" : "state") +
                          "\ndata: " + Text(data) + "\n\n";
                *seen = state.serial;
            }
            return sink.write(message.data(), message.size());
        },
        [this](bool) { pages.fetch_sub(1); });
}

std::shared_ptr<const Snapshot> ViewServer::Impl::Named(const httplib::Request& req,
                                                        httplib::Response& res) {
    std::shared_ptr<const Snapshot> capture;
    if (!Requested(req, live, capture)) {
        Refuse(res, 400, "?capture= takes a capture number");
    } else if (!capture && !req.has_param("capture")) {
        Refuse(res, 404, "no capture yet");
    } else if (!capture) {
        const LiveState state = live.State();
        Refuse(res, 404,
               "no capture " + req.get_param_value("capture") + ": the last " +
                   std::to_string(LiveCapture::kKept) + " are kept, the latest is " +
                   (state.latest ? std::to_string(state.latest->number) : "none yet"));
    }
    return capture;
}

void ViewServer::Impl::Download(const httplib::Request& req, httplib::Response& res, bool svg) {
    const auto capture = Named(req, res);
    if (!capture) {
        return;
    }
    std::ostringstream out;
    const CaptureSource& source = label.source;
    if (svg) {
        WriteSvg(out, capture->waveforms, source, capture->time, &capture->errors);
    } else {
        // The same text as zvds read's CSV of this one capture.
        const CaptureWriter writer = WriterOf(Format::kCsv, *capture, label);
        std::string text;
        writer.Begin(text);
        writer.Append(zvds_tool::Capture{static_cast<int>(capture->number), capture->time,
                                         &capture->waveforms, &capture->errors},
                      text);
        out << text;
    }
    const std::string name = source.plugin + "-" + source.address + "-" +
                             std::to_string(capture->number) + (svg ? ".svg" : ".csv");
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(out.str(), svg ? "image/svg+xml" : "text/csv");
}

ViewServer::ViewServer(LiveCapture& live, ViewLabel label, std::function<void()> onQuit)
    : m_impl(new Impl(live, std::move(label), std::move(onQuit))) {
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second
    // view bind the same busy port and split the requests with the first.
    m_impl->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    m_impl->Routes();
}

ViewServer::~ViewServer() {
    Stop();
    delete m_impl;
}

int ViewServer::Bind(int port) {
    const int bound = m_impl->server.Bind("127.0.0.1", port);
    m_impl->guard.SetPort(bound);
    return bound;
}

void ViewServer::Start() {
    m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
}

void ViewServer::Stop() {
    m_impl->stopping = true;
    m_impl->server.stop();
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
}

}  // namespace zvds_tool
