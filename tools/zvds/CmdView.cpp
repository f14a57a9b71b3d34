// zvds view: reads the chosen channels continuously and serves a live scope
// screen and a JSON API on 127.0.0.1.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>

#include "ChannelMatch.h"
#include "Checks.h"
#include "Commands.h"
#include "Context.h"
#include "Families.h"
#include "Interrupt.h"
#include "LiveCapture.h"
#include "OpenChannels.h"
#include "OpenFailure.h"
#include "PluginSession.h"
#include "ViewServer.h"
#include "VisaSetup.h"

namespace zvds_tool {

namespace {

// Defaults: port 8350 and 0.2 seconds between captures; codesOnly skips asking the scale.
struct ViewOptions {
    std::string plugin;
    std::string address;
    std::vector<std::string> channels;
    int port = 8350;
    double interval = 0.2;
    bool open = false;
    bool codesOnly = false;  // the plug-in's codes alone: no scale asked
};

void OpenBrowser(const std::string& url) {
    // The URL is ours (digits and punctuation only), so it needs no quoting.
#if defined(_WIN32)
    const std::string command = "start \"\" " + url;
#else
    // The trailing & puts xdg-open in the background so the view does not wait on it, and its
    // output is discarded.
    const std::string command = "xdg-open " + url + " >/dev/null 2>&1 &";
#endif
    // On a nonzero status the URL is printed so it can be opened by hand; the view keeps running.
    if (std::system(command.c_str()) != 0) {
        std::cerr << "zvds: could not start a browser; open " << url << "\n";
    }
}

// Prints a failed read once, not at every interval while it lasts.
class FailureLog {
public:
    // Called through the capture's onFailure callback, hence the mutex; the same message is
    // printed once until Recovered clears it or a different message comes.
    void Failed(const std::string& message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (message != m_last) {
            std::cerr << "zvds: " << message << " (reading goes on)" << std::endl;
            m_last = message;
        }
    }
    // Clearing the last message lets a failure that comes back be printed again.
    void Recovered() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_last.clear();
    }

private:
    std::mutex m_mutex;
    std::string m_last;
};

// The order matters: open the channels, set up the capture, bind the port, then start the server
// and the capture, and finally wait for the quit. Teardown runs the other way round: server,
// capture, session.
int RunView(const ViewOptions& o, const Context& ctx) {
    OpenedChannels opened;
    // A nonzero status from opening is already reported and becomes the exit status as it is.
    if (const int status = OpenChannels(ctx, o.plugin, o.address, o.channels, false, opened)) {
        return status;
    }
    const auto& plugin = opened.plugin;
    zhost::PluginSession& session = *opened.session;
    const std::vector<zhost::ChannelInfo>& offered = opened.offered;
    // A copy, because the first offered channel may be appended when none is named.
    std::vector<zhost::ChannelInfo> channels = opened.chosen;
    if (o.channels.empty()) {
        // Without names, the instrument's first channel.
        if (offered.empty()) {
            std::cerr << "zvds: " << o.address << " offers no channels\n";
            return kInstrumentFailure;
        }
        channels.push_back(offered.front());
    }

    FailureLog failures;
    LiveCapture::Setup setup;
    setup.plugin = plugin.get();
    setup.handle = session.Handle();
    setup.address = o.address;
    setup.channels = channels;
    setup.interval = o.interval;
    // The bench is moved only when the simulated VISA library is chosen.
    setup.moveBench = Choice(ctx) == zhost::VisaChoice::Sim;
    const CaptureSource source = DescribeSource(plugin->Path(), o.address);
    // The scale is asked only without --codes-only and when the plug-in's family tells it;
    // otherwise scalePlugin stays empty.
    const bool tellsScale = !o.codesOnly && ScaleReader(source.plugin).TellsScale();
    setup.scalePlugin = tellsScale ? source.plugin : std::string();
    // Declared before `live`, `failures` is destroyed after it, so the captured reference stays
    // valid while the capture can still call it.
    setup.onFailure = [&failures](const std::string& message) { failures.Failed(message); };
    LiveCapture live(setup);

    std::mutex quitMutex;
    std::condition_variable quitWake;
    bool quit = false;
    const ViewLabel label{source, offered, tellsScale};
    // The page's quit sets the flag under the mutex and notifies, so the wait loop wakes at once
    // instead of at its next 100 ms timeout.
    ViewServer server(live, label, [&] {
        std::lock_guard<std::mutex> lock(quitMutex);
        quit = true;
        quitWake.notify_all();
    });
    // Bound before anything starts, so a busy port returns kUsage with no thread running; with
    // port 0 the returned port is the free one chosen, and the URL uses it.
    const int port = server.Bind(o.port);
    if (port < 0) {
        std::cerr << "zvds: port " << o.port
                  << " on 127.0.0.1 is busy (another zvds view?); choose one with --port\n";
        return kUsage;
    }
    // Installed before the threads start, so a Ctrl-C from then on is seen by Interrupted().
    CatchInterrupts();
    server.Start();
    live.Run();

    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    std::string names;
    for (const zhost::ChannelInfo& c : channels) {
        // Channel names joined by single spaces, e.g. "CH1 CH2".
        names += (names.empty() ? "" : " ") + c.name;
    }
    std::cout << "zvds view: " << label.source.plugin << " " << o.address << " " << names << " at "
              << url << std::endl;
    if (o.open) {
        OpenBrowser(url);
    }

    uint64_t seen = 0;
    {
        std::unique_lock<std::mutex> lock(quitMutex);
        // Each pass runs after a notification or after 100 ms. A new serial with no error means a
        // capture succeeded since the last look, e.g. 5 to 6, which calls Recovered so a later
        // failure prints again.
        while (!quit && !Interrupted()) {
            // Signals only set a flag: look at it a few times a second.
            quitWake.wait_for(lock, std::chrono::milliseconds(100));
            const LiveState state = live.State();
            if (state.serial != seen && state.error.empty()) {
                failures.Recovered();
            }
            seen = state.serial;
        }
    }
    // Read before teardown so the exit tells Ctrl-C (kInterrupted) from the page's quit (kOk).
    const bool signalled = Interrupted();
    // The server stops first so no request reads the capture while it shuts down; the session
    // closes last because the capture uses its handle.
    server.Stop();
    live.Shutdown();
    session.Close();
    const LiveState state = live.State();
    std::cout << "zvds view: " << state.captures << " captures, " << state.failures
              << " failed reads; session closed" << std::endl;
    return signalled ? kInterrupted : kOk;
}

}  // namespace

void AddViewCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ViewOptions>();
    CLI::App* sub = app.add_subcommand(
        "view",
        "Reads the channels continuously (the first channel when none is named) and shows them "
        "live in the browser: a page and a JSON API on 127.0.0.1. Ends on Ctrl-C or the page's "
        "quit.");
    AddInstrumentArguments(sub, o->plugin, o->address);
    sub->add_option("CHANNEL", o->channels, "channel names");
    AddVisaOptions(sub, ctx);
    // 0 lets the system choose a free port; the port actually bound is printed with the URL.
    sub->add_option("--port", o->port, "the port on 127.0.0.1 (0: a free one)")
        ->capture_default_str()
        ->check(WholeNumber())
        ->check(CLI::Range(0, 65535));
    sub->add_option("--interval", o->interval, "seconds between captures")
        ->capture_default_str()
        ->check(Seconds());
    sub->add_flag("--open", o->open, "start the browser on the page");
    sub->add_flag("--codes-only", o->codesOnly,
                  "the plug-in's codes alone: no volts and seconds (families that tell their "
                  "scale: " +
                      ScaleTellingFamilies() + ")");
    sub->callback([&ctx, o] { ctx.exit = RunView(*o, ctx); });
}

}  // namespace zvds_tool
