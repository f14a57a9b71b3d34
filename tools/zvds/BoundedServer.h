// An HTTP server (cpp-httplib) that many or slow clients cannot take down.
// The library's own server gives each connection a worker from a fixed pool
// for as long as the client holds it, and reads a request's line, headers and
// body without a bound in time or (for a chunked body) in size. Here:
// - every connection has a thread of its own, up to `connections` at once;
//   past that the connection that has waited longest for its request is
//   dropped for the newcomer (or, when every one is being answered, the
//   newcomer gets 503);
// - one request per connection, which must arrive whole within
//   `requestTime` of connecting: a client that sends nothing or trickles its
//   headers is cut off then;
// - the request line and headers may take `headerBytes`; a body is taken only
//   with a Content-Length up to `bodyBytes`, refused (413, 411 without a
//   length) before any of it is read;
// - a client that takes no data for `writeTimeout` is dropped.
// Refusals carry a JSON body {"error": reason}.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace zvds_tool {

class ConnectionStream;

class BoundedServer : public httplib::Server {
public:
    struct Limits {
        size_t connections;
        std::chrono::milliseconds requestTime;
        size_t headerBytes;
        size_t bodyBytes;
        std::chrono::milliseconds writeTimeout;
    };

    // `guard` sees each request once its headers are read, before its body;
    // Handled refuses the request with the response it set.
    BoundedServer(const Limits& limits, HandlerWithResponse guard);
    ~BoundedServer() override;

    // Binds `host`:`port` (0: a free port) with a queue of pending connections
    // as long as the cap (the library's holds 5: a burst of connections would
    // wait for the kernel's retries); the port bound, or -1.
    int Bind(const std::string& host, int port);

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    class Threads;
    struct Connection {
        socket_t sock;
        ConnectionStream* stream;
        bool answering = false;  // its request has been read
        bool dropped = false;
    };

    HandlerResponse Check(const httplib::Request& req, httplib::Response& res);
    bool Admit(Connection& connection);
    bool Dropped(const Connection& connection);
    void Leave(Connection& connection);
    // At the end: connections still waiting for their request are dropped;
    // those being answered finish.
    void DropWaiting();

    // The connection whose request this thread reads or answers.
    static thread_local Connection* s_current;

    const Limits m_limits;
    const HandlerWithResponse m_guard;
    std::mutex m_mutex;
    std::list<Connection*> m_connections;  // oldest first
};

// A refusal: the status and {"error": reason}.
void Refuse(httplib::Response& res, int status, const std::string& reason);

}  // namespace zvds_tool
