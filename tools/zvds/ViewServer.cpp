#include "ViewServer.h"

#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "CaptureWriter.h"
#include "WebFiles.h"

namespace zvds_tool {

namespace {

using nlohmann::json;

// The pages that watch at once: each event stream holds one worker.
const size_t kWorkers = 32;

json StateJson(const LiveState& state, const LiveCapture& live, const ViewLabel& label) {
    json channels = json::array();
    for (const zhost::ChannelInfo& c : live.Settings().channels) {
        channels.push_back(c.name);
    }
    json out = {{"running", state.running},   {"captures", state.captures},
                {"failures", state.failures}, {"rate", state.rate},
                {"family", label.family},     {"address", label.address},
                {"channels", channels},       {"interval", live.Settings().interval},
                {"error", state.error}};
    if (state.latest) {
        out["capture"] = state.latest->number;
    }
    return out;
}

// A channel that failed has null samples and its message in "errors".
json CaptureObject(const Snapshot& capture, const ViewLabel& label) {
    json channels = json::array(), samples = json::array(), errors = json::object();
    for (size_t i = 0; i < capture.traces.size(); ++i) {
        const Trace& t = capture.traces[i];
        channels.push_back(t.channel);
        if (capture.errors[i].empty()) {
            samples.push_back(t.samples);
        } else {
            samples.push_back(nullptr);
            errors[t.channel] = capture.errors[i];
        }
    }
    json out = {{"capture", capture.number}, {"time", capture.time},     {"family", label.family},
                {"address", label.address},  {"scale", label.fullScale}, {"channels", channels},
                {"samples", samples}};
    if (!errors.empty()) {
        out["errors"] = errors;
    }
    return out;
}

void SendJson(httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// The capture a request names with ?capture=N (one the page shows), or the latest.
std::shared_ptr<const Snapshot> Requested(const httplib::Request& req, const LiveCapture& live) {
    if (req.has_param("capture")) {
        const std::string text = req.get_param_value("capture");
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
            text.size() > 18) {
            return nullptr;
        }
        return live.Find(std::stoull(text));
    }
    return live.State().latest;
}

}  // namespace

std::string CaptureJson(const Snapshot& capture, const ViewLabel& label) {
    return CaptureObject(capture, label).dump();
}

struct ViewServer::Impl {
    LiveCapture& live;
    ViewLabel label;
    std::function<void()> onQuit;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping{false};

    Impl(LiveCapture& l, ViewLabel lb, std::function<void()> q)
        : live(l), label(std::move(lb)), onQuit(std::move(q)) {}

    void Routes();
    void Events(httplib::Response& res);
    void Download(const httplib::Request& req, httplib::Response& res, bool svg);
};

void ViewServer::Impl::Routes() {
    for (size_t i = 0; i < kWebFileCount; ++i) {
        const WebFile& file = kWebFiles[i];
        auto serve = [&file](const httplib::Request&, httplib::Response& res) {
            res.set_content(reinterpret_cast<const char*>(file.data), file.size,
                            std::string(file.type) + "; charset=utf-8");
        };
        server.Get(file.path, serve);
        if (std::string(file.path) == "/index.html") {
            server.Get("/", serve);
        }
    }
    server.Get("/api/capture", [this](const httplib::Request& req, httplib::Response& res) {
        const auto capture = Requested(req, live);
        if (!capture) {
            SendJson(res, {{"error", "no such capture"}}, 404);
            return;
        }
        SendJson(res, CaptureObject(*capture, label));
    });
    server.Get("/api/channels", [this](const httplib::Request&, httplib::Response& res) {
        json offered = json::array();
        for (const zhost::ChannelInfo& c : label.offered) {
            bool reading = false;
            for (const zhost::ChannelInfo& r : live.Settings().channels) {
                reading = reading || r.name == c.name;
            }
            offered.push_back({{"name", c.name}, {"points", c.points}, {"reading", reading}});
        }
        SendJson(res,
                 {{"family", label.family}, {"address", label.address}, {"channels", offered}});
    });
    server.Get("/api/status", [this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, StateJson(live.State(), live, label));
    });
    server.Post("/api/run", [this](const httplib::Request&, httplib::Response& res) {
        live.Run();
        SendJson(res, StateJson(live.State(), live, label));
    });
    server.Post("/api/stop", [this](const httplib::Request&, httplib::Response& res) {
        live.Stop();
        SendJson(res, StateJson(live.State(), live, label));
    });
    server.Post("/api/single", [this](const httplib::Request&, httplib::Response& res) {
        live.Single();
        SendJson(res, StateJson(live.State(), live, label));
    });
    server.Post("/api/quit", [this](const httplib::Request&, httplib::Response& res) {
        SendJson(res, {{"quit", true}});
        onQuit();
    });
    server.Get("/api/events",
               [this](const httplib::Request&, httplib::Response& res) { Events(res); });
    server.Get("/capture.csv", [this](const httplib::Request& req, httplib::Response& res) {
        Download(req, res, false);
    });
    server.Get("/capture.svg", [this](const httplib::Request& req, httplib::Response& res) {
        Download(req, res, true);
    });
}

// One event per change: "capture" with the new capture and the state, or
// "state" for a run, stop or failed read.
void ViewServer::Impl::Events(httplib::Response& res) {
    res.set_header("Cache-Control", "no-cache");
    auto seen = std::make_shared<uint64_t>(0);
    auto shown = std::make_shared<uint64_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream", [this, seen, shown](size_t, httplib::DataSink& sink) {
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
                          "\ndata: " + data.dump() + "\n\n";
                *seen = state.serial;
            }
            return sink.write(message.data(), message.size());
        });
}

void ViewServer::Impl::Download(const httplib::Request& req, httplib::Response& res, bool svg) {
    const auto capture = Requested(req, live);
    if (!capture) {
        SendJson(res, {{"error", "no such capture"}}, 404);
        return;
    }
    std::ostringstream out;
    if (svg) {
        WriteSvg(out, capture->traces,
                 PlotLabel{label.familyName, label.plugin, label.address, capture->time,
                           label.fullScale});
    } else {
        // The same text as zvds read's CSV of this one capture.
        std::vector<std::string> names;
        for (const Trace& t : capture->traces) {
            names.push_back(t.channel);
        }
        CaptureWriter writer(Format::kCsv, label.plugin, label.familyName, label.address, names);
        std::string text;
        writer.Begin(text);
        writer.Append(zvds_tool::Capture{static_cast<int>(capture->number), capture->time,
                                         &capture->traces, &capture->errors},
                      text);
        out << text;
    }
    const std::string name = label.family + "-" + label.address + "-" +
                             std::to_string(capture->number) + (svg ? ".svg" : ".csv");
    res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.set_content(out.str(), svg ? "image/svg+xml" : "text/csv");
}

ViewServer::ViewServer(LiveCapture& live, ViewLabel label, std::function<void()> onQuit)
    : m_impl(new Impl(live, std::move(label), std::move(onQuit))) {
    m_impl->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second
    // view bind the same busy port and split the requests with the first.
    m_impl->server.set_socket_options([](socket_t sock) {
        int yes = 1;
#if defined(_WIN32)
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
                   sizeof(yes));
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
    });
    m_impl->Routes();
}

ViewServer::~ViewServer() {
    Stop();
    delete m_impl;
}

int ViewServer::Bind(int port) {
    if (port == 0) {
        return m_impl->server.bind_to_any_port("127.0.0.1");
    }
    return m_impl->server.bind_to_port("127.0.0.1", port) ? port : -1;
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
