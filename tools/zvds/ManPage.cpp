/*
 * Builds the zvds(1) manual page in roff from the CLI11 app's own subcommands, options and
 * descriptions, followed by fixed sections on exit status, environment, files and examples. Roff
 * escapes each piece of text taken from the app; typed text such as option names also gets its
 * hyphens escaped. For each subcommand, Usage writes the synopsis line, the grouped positionals
 * are described next, and Options lists the grouped non-positional options except --help.
 */
#include "ManPage.h"

#include "Families.h"

namespace zvds_tool {

namespace {

// Text for roff: backslashes escaped, hyphens as minus signs where they are
// typed (options), and no line that roff would take for a request.
std::string Roff(const std::string& text, bool typed = false) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // roff reads a line that starts with a dot or an apostrophe as a request. The zero-width
        // \& put before it makes the line plain text. lineStart is true only right after a
        // newline, so only line starts are guarded.
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            // \e prints a literal backslash in roff.
            out += "\\e";
        } else if (c == '-' && typed) {
            // \- renders as a minus sign, which typed options need; in prose a hyphen stays a
            // hyphen.
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// "csv|jsonl" for a choice, else the first word of the type ("INT" of
// "INT:UINT:INTin[1-9]").
std::string TypeShown(const std::string& type) {
    const size_t open = type.find('{');
    // find starting from npos gives npos, so a type without '{' reaches the fallback below.
    const size_t close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        std::string choices = type.substr(open + 1, close - open - 1);
        for (char& c : choices) {
            c = c == ',' ? '|' : c;
        }
        return choices;
    }
    // With no colon, find gives npos and substr keeps the whole type, so "INT:UINT" gives "INT"
    // and "TEXT" stays "TEXT".
    return type.substr(0, type.find(':'));
}

std::string OptionHeading(const CLI::Option* option) {
    std::string names = option->get_name(false, true);
    const std::string type = TypeShown(option->get_type_name());
    std::string heading = ".B " + Roff(names, true);
    // Only an option that takes a value and has a type name shows that type, in italics after the
    // bold names (.BI alternates bold and italic); a flag gets plain .B.
    if (option->get_items_expected_max() > 0 && !type.empty()) {
        heading = ".BI \"" + Roff(names, true) + " \" " + Roff(type, true);
    }
    return heading;
}

std::string Usage(const CLI::App* sub) {
    std::string usage = "zvds " + sub->get_name();
    for (const CLI::Option* option : sub->get_options()) {
        // A positional with an empty group is left out of both the usage line and the page.
        if (option->get_positional() && !option->get_group().empty()) {
            std::string name = option->get_name(true);
            // An argument that takes more than one item is shown with "..." as repeatable.
            if (option->get_items_expected_max() > 1) {
                name += "...";
            }
            // Optional positionals are shown in brackets and required ones bare.
            usage += option->get_required() ? " " + name : " [" + name + "]";
        }
    }
    return usage + " [options]";
}

void Options(const CLI::App* sub, std::string& page) {
    for (const CLI::Option* option : sub->get_options()) {
        // Ungrouped options, positionals (already listed under the subcommand) and --help are left
        // out.
        if (option->get_group().empty() || option->get_positional() ||
            option->get_name() == "--help") {
            continue;
        }
        page += ".TP\n" + OptionHeading(option) + "\n" + Roff(option->get_description());
        // A default is shown only when CLI11 holds one as text.
        if (!option->get_default_str().empty()) {
            page += " (default " + Roff(option->get_default_str(), true) + ")";
        }
        page += "\n";
    }
}

}  // namespace

std::string ManPage(const CLI::App& app, const std::string& version) {
    // The empty third field leaves the date out of the title line.
    std::string page = ".TH ZVDS 1 \"\" \"zvds " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\nzvds \\- register, probe and read the ZVDS oscilloscope plug-ins\n";
    page +=
        ".SH SYNOPSIS\n.B zvds\n.I command\n.RI [ options ]\n.br\n"
        ".B zvds \\-\\-version\n.br\n.B zvds \\-\\-help\n";
    page += ".SH DESCRIPTION\n" + Roff(app.get_description()) + "\n";
    // The short names come from the declared families, so the page follows kFamilies.
    page += ".PP\nA\n.I PLUGIN\nis a short name (" + Roff(ShortNames()) +
            ", any case), a registered family name or a plug-in file. A short name is looked "
            "up beside the program, then in\n.IR /usr/lib/zvds/plugins/ .\n";
    page += ".SH COMMANDS\n";
    // An empty filter takes every subcommand of the app.
    for (const CLI::App* sub : app.get_subcommands({})) {
        page += ".SS \"" + Roff(Usage(sub), true) + "\"\n" + Roff(sub->get_description()) + "\n";
        for (const CLI::Option* option : sub->get_options()) {
            if (option->get_positional() && !option->get_group().empty()) {
                page += ".TP\n.I " + option->get_name(true) + "\n" +
                        Roff(option->get_description()) + "\n";
            }
        }
        Options(sub, page);
    }
    // These literals are roff already, since Roff is not applied to them: \\- writes a minus and
    // \\e a backslash. The exit statuses listed match the values of Exit.
    page +=
        ".SH EXIT STATUS\n0 on success, 1 on an instrument failure, 2 on a usage error, 130 "
        "when interrupted.\n"
        ".SH ENVIRONMENT\n"
        ".TP\n.B ZVDS_REGISTRY_DIR\nThe directory of the registry store to use instead of\n"
        ".I /var/lib/zvds/registry\n(for tests, or to register without root).\n"
        ".TP\n.BI ZVDS_SERIAL_ n\nThe device of serial port COM\n.I n\nfor the VISA library "
        "over pyvisa-py (for example ZVDS_SERIAL_1=/dev/ttyUSB0).\n"
        ".TP\n.B ZVDS_PROLOGIX\nWhere the GPIB adapter of \\-\\-visa prologix is: a serial "
        "device (/dev/ttyUSB0) or host[:port] (port 1234 when none is given); zvds serve "
        "\\-\\-prologix puts a simulated one on a pseudo-terminal or a TCP port and prints "
        "the value to give.\n"
        ".SH FILES\n"
        ".TP\n.I /var/lib/zvds/registry/machine.reg\nThe plug-ins' registry entries, under\n"
        "HKEY_LOCAL_MACHINE\\eSoftware\\eMorvane\\eLumetra\\e1.0\\eVesk\\eScopes.\n"
        ".TP\n.I /usr/lib/zvds/\nThe simulated VISA library and the VISA helpers, on no "
        "library path, so that they never stand in for a real VISA library.\n"
        ".SH EXAMPLES\n.nf\nzvds demo \\-\\-out zvds-demo\nzvds scan \\-\\-sim\n"
        "zvds read lc9350 DEV1 C1 C2 \\-\\-sim \\-o capture.csv\n"
        "zvds register /usr/lib/zvds/plugins/*.so\n.fi\n"
        ".SH SEE ALSO\n.I /usr/share/doc/zvds/README.md\n";
    return page;
}

}  // namespace zvds_tool
