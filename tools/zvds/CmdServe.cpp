// zvds serve: one instrument of the simulated bench for a client we did not
// write, on a real operating-system serial device; or (--prologix) a
// simulated GPIB adapter with the bench's GPIB instruments behind it.
#include <cctype>
#include <iostream>
#include <memory>
#include <string>

#include "AdapterServe.h"
#include "Commands.h"
#include "Context.h"
#include "PtyServer.h"

namespace zvds_tool {

namespace {

// An empty address and a tcpPort of 0 both stand for "not given"; on --tcp, 0 asks for a free
// port.
struct ServeRequest {
    std::string address;
    bool pty = false;
    std::string terminator = "lf";
    bool prologix = false;
    unsigned tcpPort = 0;
};

}  // namespace

void AddServeCommand(CLI::App& app, Context& ctx) {
    auto o = std::make_shared<ServeRequest>();
    CLI::App* sub = app.add_subcommand(
        "serve",
        "Puts the simulated bench's instrument at ADDRESS (DEV1 to DEV6) on a pseudo-terminal "
        "in raw mode: commands end at LF, replies as on RS-232. With --prologix, a simulated "
        "Prologix-compatible GPIB adapter instead, with the bench's GPIB instruments at their "
        "addresses, on a pseudo-terminal (a GPIB-USB controller) or a TCP port on 127.0.0.1 "
        "(a GPIB-ETHERNET controller). Prints where it serves and serves until SIGINT or "
        "SIGTERM.");
    CLI::Option* address = sub->add_option("ADDRESS", o->address, "the bench's address, e.g. DEV1");
    CLI::Option* pty = sub->add_flag("--pty", o->pty, "serve on a pseudo-terminal");
    CLI::Option* terminator = sub->add_option("--terminator", o->terminator,
                                              "what the instrument sends after a binary block")
                                  ->check(CLI::IsMember({"lf", "crlf", "none"}))
                                  ->capture_default_str();
    // The adapter serves every GPIB instrument of the bench at its own address, so a single
    // ADDRESS and a terminator do not apply.
    sub->add_flag("--prologix", o->prologix,
                  "the simulated GPIB adapter (read it with ZVDS_PROLOGIX=<where it serves> and "
                  "--visa prologix)")
        ->excludes(address)
        ->excludes(terminator);
    // CLI11 expresses "needs" and "excludes" but not "one of --pty or --tcp", so that rule is
    // checked in the callback.
    CLI::Option* tcp =
        sub->add_option("--tcp", o->tcpPort,
                        "with --prologix: serve on 127.0.0.1 at PORT (0: a free one)")
            ->check(CLI::Range(0, 65535))
            ->needs("--prologix")
            ->excludes(pty);
    sub->callback([&ctx, o, tcp] {
        if (o->prologix) {
            // The option's count is used instead of tcpPort because 0 is a valid value, meaning a
            // free port.
            if (!o->pty && tcp->count() == 0) {
                throw CLI::ValidationError("--prologix", "serves on --pty or --tcp PORT");
            }
            // The adapter path returns here, so the ADDRESS and --pty check below applies only
            // without --prologix.
            ctx.exit = ServeAdapter(o->pty, o->tcpPort, std::cout, std::cerr);
            return;
        }
        // Neither ADDRESS nor --pty is required by the parser because --prologix needs neither;
        // thrown from the callback, this surfaces as a CLI11 validation error.
        if (o->address.empty() || !o->pty) {
            throw CLI::ValidationError("serve", "needs ADDRESS and --pty (or --prologix)");
        }
        // Maps lf to 0, crlf to 1 and anything else to 2; the IsMember check leaves only "none"
        // for that last case.
        const int terminator = o->terminator == "lf" ? 0 : o->terminator == "crlf" ? 1 : 2;
        std::string address = o->address;
        // Upper-cased so "dev1" matches the bench's DEV1.
        for (char& c : address) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        ctx.exit = ServeOnPty(address, terminator, std::cout, std::cerr);
    });
}

}  // namespace zvds_tool
