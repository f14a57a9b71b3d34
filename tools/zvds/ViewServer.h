// The HTTP side of zvds view: the page, its files, the JSON API and the
// Server-Sent Events that carry the captures to the pages, on a server that
// answers only its own page (ViewGuard) and stays up under many or slow
// clients (BoundedServer).
#pragma once

#include <functional>
#include <string>

#include "Families.h"
#include "LiveCapture.h"

namespace zvds_tool {

struct ViewLabel {
    CaptureSource source;                     // named as every output names it
    std::vector<zhost::ChannelInfo> offered;  // every channel of the instrument
    bool tellsScale = false;                  // the captures come with volts and seconds
};

class ViewServer {
public:
    ViewServer(LiveCapture& live, ViewLabel label, std::function<void()> onQuit);
    ~ViewServer();
    ViewServer(const ViewServer&) = delete;
    ViewServer& operator=(const ViewServer&) = delete;

    // Binds 127.0.0.1:`port` (0: a free port); the port bound, or -1 when busy.
    int Bind(int port);
    // Serves on a thread of its own until Stop.
    void Start();
    void Stop();

private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace zvds_tool
