// zvds serve: one instrument of the simulated bench for a client we did not
// write, on a real operating-system serial device.
#include <cctype>
#include <iostream>
#include <memory>
#include <string>

#include "Commands.h"
#include "Context.h"
#include "PtyServer.h"

namespace zvds_tool {

namespace {

struct ServeRequest {
    std::string address;
    bool pty = false;
    std::string terminator = "lf";
};

}  // namespace

void AddServeCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ServeRequest>();
    CLI::App* sub = app.add_subcommand(
        "serve",
        "Puts the simulated bench's instrument at ADDRESS (DEV1 to DEV6) on a pseudo-terminal "
        "in raw mode: commands end at LF, replies as on RS-232. Prints the device path and "
        "serves until SIGINT or SIGTERM.");
    sub->add_option("ADDRESS", o->address, "the bench's address, e.g. DEV1")->required();
    sub->add_flag("--pty", o->pty, "serve on a pseudo-terminal")->required();
    sub->add_option("--terminator", o->terminator, "what the instrument sends after a binary block")
        ->check(CLI::IsMember({"lf", "crlf", "none"}))
        ->capture_default_str();
    sub->callback([&ctx, o] {
        const int terminator = o->terminator == "lf" ? 0 : o->terminator == "crlf" ? 1 : 2;
        std::string address = o->address;
        for (char& c : address) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        ctx.exit = ServeOnPty(address, terminator, std::cout, std::cerr);
    });
}

}  // namespace zvds_tool
