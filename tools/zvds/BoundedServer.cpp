/*
 * Replaces cpp-httplib's worker pool with one detached thread per connection, tracked by a shared
 * Count, and gates each connection through Admit against a list guarded by m_mutex.
 * process_and_close_socket registers the connection and sets the thread-local s_current so that
 * Check can find it while headers are parsed. Check validates Content-Length before any body is
 * read, then marks the connection answering and passes the length to its stream. Only connections
 * not yet answering may be shut down by Admit or DropWaiting. Server shutdown drops those and then
 * waits for every thread.
 */
#include "BoundedServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "ConnectionStream.h"

namespace zvds_tool {

namespace {

// No thread could be started: the connection is refused at once.
thread_local bool t_refuse = false;

// After a refusal the client may still be sending (a body not read): take a
// little of it, so that closing does not reset the connection before the
// client has read the answer.
void Linger(socket_t sock) {
    // A zero-timeout poll: when the client has sent nothing more, closing goes ahead at once.
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        return;
    }
    // Half-closing first lets the client see the end of the answer while the rest of what it sends
    // is read and discarded, up to 64 KiB or one second.
    shutdown(sock, SHUT_WR);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char scratch[4096];
    for (size_t taken = 0; taken < 64 * 1024;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // Each wait uses only what is left of the one-second budget.
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return;
        }
        const ssize_t n = recv(sock, scratch, sizeof(scratch), 0);
        if (n <= 0) {
            return;
        }
        taken += static_cast<size_t>(n);
    }
}

// Past the cap, with every connection being answered.
std::string FullAnswer() {
    const std::string body = R"({"error":"too many connections at once; try again"})";
    return "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\n"
           "Content-Type: application/json\r\nRetry-After: 5\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    // The reason may quote a request's bytes: any that are not UTF-8 are replaced.
    const nlohmann::json body = {{"error", reason}};
    // Dumped compactly; bytes that are not valid UTF-8 are replaced instead of throwing.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
}

// A thread per connection; the end waits for every one of them.
class BoundedServer::Threads : public httplib::TaskQueue {
public:
    explicit Threads(BoundedServer& server)
        : m_server(server), m_count(std::make_shared<Count>()) {}

    void enqueue(std::function<void()> fn) override {
        m_count->Add(1);
        try {
            // The thread keeps the count alive until it has signed off.
            std::thread([fn, count = m_count]() mutable {
                fn();
                fn = nullptr;
                count->Add(-1);
            }).detach();
        } catch (const std::system_error&) {
            // No thread could be started, so the task runs here with t_refuse set:
            // process_and_close_socket then skips Admit and lingering and sends the 503 at once.
            t_refuse = true;
            fn();
            t_refuse = false;
            m_count->Add(-1);
        }
    }

    void shutdown() override {
        // Dropping waiting connections first keeps WaitForNone from blocking on clients that would
        // otherwise hold their threads until their request deadline.
        m_server.DropWaiting();
        m_count->WaitForNone();
    }

private:
    struct Count {
        std::mutex mutex;
        std::condition_variable none;
        long value = 0;

        void Add(long n) {
            std::lock_guard<std::mutex> lock(mutex);
            value += n;
            // Waiters are woken only when the count reaches zero.
            if (value == 0) {
                none.notify_all();
            }
        }
        void WaitForNone() {
            std::unique_lock<std::mutex> lock(mutex);
            none.wait(lock, [this] { return value == 0; });
        }
    };

    BoundedServer& m_server;
    std::shared_ptr<Count> m_count;
};

thread_local BoundedServer::Connection* BoundedServer::s_current = nullptr;

BoundedServer::BoundedServer(const Limits& limits, HandlerWithResponse guard)
    : m_limits(limits), m_guard(std::move(guard)) {
    // Each listen gets a Threads queue bound to this server, so shutdown reaches DropWaiting.
    new_task_queue = [this] { return new Threads(*this); };
    set_payload_max_length(limits.bodyBytes);
    set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return Check(req, res); });
    // A client that waits for "100 Continue" hears the refusal instead.
    set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Returning 100 lets the client send its body; any other status is sent as the refusal.
        return Check(req, res) == HandlerResponse::Handled ? res.status : 100;
    });
}

BoundedServer::~BoundedServer() = default;

int BoundedServer::Bind(const std::string& host, int port) {
    // bind_to_any_port returns the chosen port, while bind_to_port returns a bool, which is mapped
    // to the port or -1; listen is then called again to raise the backlog to the cap.
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound > 0) {
        ::listen(svr_sock_, static_cast<int>(m_limits.connections));
    }
    return bound;
}

BoundedServer::HandlerResponse BoundedServer::Check(const httplib::Request& req,
                                                    httplib::Response& res) {
    Connection* connection = s_current;
    // A request that asks for 100 Continue is checked twice, once from that handler and once
    // before routing; the second time answering is already set, so the checks are skipped.
    if (connection != nullptr && connection->answering) {
        return HandlerResponse::Unhandled;  // checked before its "100 Continue"
    }
    if (m_guard && m_guard(req, res) == HandlerResponse::Handled) {
        return HandlerResponse::Handled;
    }
    if (req.has_header("Transfer-Encoding")) {
        Refuse(res, 411, "a request body needs a Content-Length");
        return HandlerResponse::Handled;
    }
    size_t length = 0;
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        // Rejected as 400: duplicate headers, an empty value, or trailing text such as "12abc",
        // where ptr stops before the end; "-5" is invalid_argument for an unsigned parse.
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), length);
        if (req.get_header_value_count("Content-Length") != 1 || text.empty() ||
            parsed.ec == std::errc::invalid_argument || parsed.ptr != text.data() + text.size()) {
            Refuse(res, 400, "a bad Content-Length");
            return HandlerResponse::Handled;
        }
        // A value too large for size_t, such as twenty nines, is out of range and treated as too
        // long rather than malformed.
        if (parsed.ec == std::errc::result_out_of_range || length > m_limits.bodyBytes) {
            Refuse(
                res, 413,
                "a request body may hold " + std::to_string(m_limits.bodyBytes) + " bytes at most");
            return HandlerResponse::Handled;
        }
    }
    if (connection != nullptr) {
        // Taken under m_mutex because Admit and DropWaiting read answering from other threads.
        std::lock_guard<std::mutex> lock(m_mutex);
        connection->answering = true;
        connection->stream->AllowBody(length);
    }
    return HandlerResponse::Unhandled;
}

bool BoundedServer::Admit(Connection& connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t present = 0;
    Connection* waiting = nullptr;
    // The list is oldest first, so `waiting` ends as the oldest live connection still waiting for
    // its request.
    for (Connection* c : m_connections) {
        if (!c->dropped) {
            ++present;
            if (!c->answering && waiting == nullptr) {
                waiting = c;
            }
        }
    }
    // Dropped connections leave within moments; twice the cap bounds them too.
    if (m_connections.size() >= 2 * m_limits.connections) {
        return false;
    }
    if (present >= m_limits.connections) {
        if (waiting == nullptr) {
            return false;
        }
        // At the cap, the oldest waiting connection is shut down to make room; its own thread then
        // fails to read and removes itself through Leave.
        waiting->dropped = true;
        shutdown(waiting->sock, SHUT_RDWR);
    }
    m_connections.push_back(&connection);
    return true;
}

bool BoundedServer::Dropped(const Connection& connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return connection.dropped;
}

void BoundedServer::Leave(Connection& connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections.remove(&connection);
}

void BoundedServer::DropWaiting() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Connection* c : m_connections) {
        if (!c->answering && !c->dropped) {
            c->dropped = true;
            shutdown(c->sock, SHUT_RDWR);
        }
    }
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
    // The deadline is fixed at accept time: the whole request must arrive by then.
    ConnectionStream stream(sock, ConnectionStream::Clock::now() + m_limits.requestTime,
                            m_limits.headerBytes, m_limits.writeTimeout);
    Connection connection{sock, &stream};
    bool served = false;
    // t_refuse is tested first, so a connection on the no-thread path never enters the list.
    if (!t_refuse && Admit(connection)) {
        s_current = &connection;
        bool closed = false;
        served = process_request(stream, true, closed, nullptr);
        s_current = nullptr;
        // Lingering is skipped for a dropped connection, whose socket is already shut down.
        if (!Dropped(connection)) {
            Linger(sock);
        }
        Leave(connection);
    } else {
        // Built once and shared by every thread.
        static const std::string full = FullAnswer();
        stream.write(full.data(), full.size());
        // On the no-thread path the 503 goes out without lingering, so the thread running the task
        // is not held for up to a second.
        if (!t_refuse) {
            Linger(sock);
        }
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return served;
}

}  // namespace zvds_tool
