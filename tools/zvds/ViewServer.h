// The HTTP side of zvds view: the page, its files, the JSON API and the
// Server-Sent Events that carry the captures to the pages.
#pragma once

#include <functional>
#include <string>

#include "LiveCapture.h"

namespace zvds_tool {

struct ViewLabel {
    std::string family;  // the plug-in's short name
    std::string plugin;  // its path, as the SVG names it
    std::string address;
    std::vector<zhost::ChannelInfo> offered;  // every channel of the instrument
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

// The top of the family's code scale: 65535 for the rhx4402's 16-bit words,
// 4080 for the families of 8-bit codes; for another plug-in, from the data.
uint32_t CodeScale(const std::string& family, const std::vector<Trace>& traces);

// The capture as the API gives it: number, time, family, address, scale, channels, samples.
std::string CaptureJson(const Capture& capture, const ViewLabel& label);

}  // namespace zvds_tool
