/*
 * Builds the lines printed below a plug-in's own message when it cannot open an instrument,
 * choosing them by the plug-in's result code. For a failed open, the tool asks the VISA library
 * itself about the resource. For a different model, it sends the family's identity query and tries
 * every other known plug-in on the address. For any other code, it points to scan. Each branch
 * ends with hints that repeat the command's --sim or --visa option. ModelOf is also used by
 * Scan.cpp.
 */
#include "OpenFailure.h"

#include <cctype>
#include <iostream>

#include "Context.h"
#include "Families.h"
#include "KnownPlugins.h"
#include "Messages.h"
#include "PluginChoice.h"
#include "PluginSession.h"
#include "ResourceName.h"
#include "TraceLayer.h"
#include "VisaProbe.h"
#include "VisaStatus.h"

namespace zvds_tool {

namespace {

// How long the tool waits for an identification reply of its own: an
// instrument that answers at all does so well within it.
constexpr uint32_t kQueryTimeoutMs = 2000;

// Strips whitespace from both ends: the back is trimmed first with pop_back, so the single substr
// copies only the kept part. An all-space string becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    size_t first = 0;
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    return text.substr(first);
}

// Printable: control bytes as "?", at most 80 characters.
std::string Shown(const std::string& text) {
    std::string shown;
    // Only bytes below 0x20 become '?', and others pass unchanged. A 100-character reply shows its
    // first 80 characters plus "...".
    for (char c : text.substr(0, 80)) {
        shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    }
    return text.size() > 80 ? shown + "..." : shown;
}

// Each hint ends in ';', and the last character is overwritten with the line feed, so the line
// ends with the final hint and a newline.
std::string HintLine(const Context& ctx, bool scan = true) {
    std::string hint = "  try:";
    // The --sim hint is left out when the command already uses the simulator, by either option.
    if (!ctx.sim && ctx.visa != "sim") {
        hint += " --sim for the simulated bench;";
    }
    if (scan) {
        hint += " zvds scan" + VisaOptionText(ctx) + " to list what answers;";
    }
    if (ctx.trace.empty() && zhost::TraceAvailable()) {
        hint += " --trace - to see every VISA call;";
    }
    hint.back() = '\n';
    return hint;
}

// Asks the VISA library directly whether it can open the resource, to tell a VISA-level failure
// from one inside the plug-in.
std::string ExplainNoOpen(const std::string& resource, const Context& ctx) {
    const zhost::ProbeOutcome outcome = zhost::ProbeOpen(resource);
    std::string text;
    if (!outcome.asked) {
        text = "  VISA: no library to open it with: " + outcome.library + " (zvds doctor)\n";
    } else if (outcome.status < VI_SUCCESS) {
        text = "  VISA: " + zhost::VisaStatusText(outcome.status, resource) + " (" +
               outcome.library + ")\n";
    } else {
        text = "  VISA opens " + resource + " now (" + outcome.library + ")\n";
    }
    return text + HintLine(ctx);
}

// Every other plug-in the tool knows of, tried on the address; their short
// names (or registered family names).
std::vector<std::string> OthersThatIdentify(const zhost::PluginLibrary& failed,
                                            const std::string& address) {
    // A plug-in that does not load or does not open is skipped without a message. Each session
    // goes out of scope at the end of its iteration, before the next plug-in is tried.
    std::vector<std::string> names;
    for (const KnownPlugin& p : KnownPlugins()) {
        if (p.path == failed.Path()) {
            continue;
        }
        std::string error;
        auto other = LoadPlugin(p.path, error);
        if (!other) {
            continue;
        }
        int32_t result = 0;
        zhost::PluginSession session(*other, address, result);
        if (session.IsOpen()) {
            names.push_back(p.name);
        }
    }
    return names;
}

std::string ExplainOtherModel(const zhost::PluginLibrary& plugin, const std::string& address,
                              const std::string& resource, const Context& ctx) {
    std::string text;
    const Family* family = FamilyOfPlugin(plugin.Path());
    // A family with an empty identity query skips the direct query and goes straight to trying the
    // other plug-ins.
    if (family != nullptr && family->identityQuery[0] != '\0') {
        std::string answer;
        const zhost::ProbeOutcome outcome =
            zhost::ProbeQuery(resource, family->identityQuery, kQueryTimeoutMs, answer);
        const std::string query = std::string("\"") + family->identityQuery + "\"";
        // An answer is reported whatever the status. With no answer and no error status, nothing
        // is said about the reply.
        if (!answer.empty()) {
            text += "  the instrument at " + address + " answers " + query + " with \"" +
                    Shown(answer) + "\"\n";
        } else if (outcome.asked && outcome.status < VI_SUCCESS) {
            text += "  the instrument at " + address + " gives no answer to " + query + " (" +
                    zhost::VisaStatusText(outcome.status, resource) + ")\n";
        }
    }
    const std::vector<std::string> others = OthersThatIdentify(plugin, address);
    if (others.empty()) {
        text += "  no other plug-in identifies it (zvds plugins lists them)\n";
    }
    // Names containing spaces are quoted, so the suggested probe command can be pasted into a
    // shell as it stands.
    for (const std::string& name : others) {
        const bool spaced = name.find(' ') != std::string::npos;
        const std::string shown = spaced ? "\"" + name + "\"" : name;
        text += "  " + shown + " identifies it: zvds probe " + shown + " " + address +
                VisaOptionText(ctx) + "\n";
    }
    return text;
}

}  // namespace

// --sim takes precedence over --visa, and the default "auto" adds nothing.
std::string VisaOptionText(const Context& ctx) {
    if (ctx.sim) {
        return " --sim";
    }
    return ctx.visa == "auto" ? "" : " --visa " + ctx.visa;
}

// Example: reply "*idn LECROY,9354AM,X,Y" with query "*IDN?": the header "*IDN" matches
// case-insensitively and is dropped. The commas sit at 6 and 13, so substr(7, 6) gives "9354AM".
std::string ModelOf(const std::string& reply, const std::string& query) {
    std::string text = Trimmed(reply);
    // A response header echoes the query without its "?": "*IDN ...", "MODEL ...".
    std::string header = query;
    if (!header.empty() && header.back() == '?') {
        header.pop_back();
    }
    // The header must match case-insensitively and be followed by a space; a reply that merely
    // starts with the same letters is kept whole.
    if (!header.empty() && text.size() > header.size() && text[header.size()] == ' ') {
        bool same = true;
        for (size_t i = 0; i < header.size() && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(text[i])) ==
                   std::toupper(static_cast<unsigned char>(header[i]));
        }
        if (same) {
            text = Trimmed(text.substr(header.size() + 1));
        }
    }
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return text;
    }
    const size_t end = text.find(',', comma + 1);
    // When there is no second comma, npos is passed as the length and the rest is taken:
    // "ACME,X100" gives "X100".
    return Trimmed(text.substr(comma + 1, end == std::string::npos ? end : end - comma - 1));
}

std::string ExplainOpenFailure(const zhost::PluginLibrary& plugin, const std::string& address,
                               int32_t result, const Context& ctx) {
    // The resource the plug-in opens, as a search names it ("GPIB0::1::INSTR").
    const std::string resource = zvds::FullResourceName(address);
    // The plug-in's result code picks which explanation follows its message.
    switch (result) {
        case zvds::kMsgOpenFailed:
            return ExplainNoOpen(resource, ctx);
        case zvds::kMsgDifferentModel:
            return ExplainOtherModel(plugin, address, resource, ctx);
        default:
            // The session opened, the identification did not go through:
            // every plug-in may be tried on it (each may wait its time-out).
            return "  zvds scan " + address + VisaOptionText(ctx) + " tries every plug-in on it\n" +
                   HintLine(ctx, false);
    }
}

// The plug-in's own message comes first, then the indented explanation lines.
void ReportOpenFailure(const zhost::PluginLibrary& plugin, const std::string& address,
                       int32_t result, const Context& ctx) {
    std::cerr << "zvds: " << plugin.Message(result, address) << "\n"
              << ExplainOpenFailure(plugin, address, result, ctx);
}

}  // namespace zvds_tool
