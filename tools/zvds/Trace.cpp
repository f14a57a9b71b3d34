/*
 * Writes traces as pictures and text. RoundTicks picks the index labels for the bottom of the SVG
 * plot that WriteSvg draws. WriteSvg lays out a fixed 10 x 8 graticule, then one path per channel
 * and then one legend line per channel. Preview turns a channel into one line of block characters
 * for a terminal. XmlText and JsonString escape text for the SVG and for JSON output.
 */
#include "Trace.h"

#include <algorithm>
#include <cstdio>

namespace zvds_tool {

namespace {
// Channel c takes colour c % 8, so a ninth channel reuses the first colour.
const char* const kColours[] = {"#f2e600", "#00d8ff", "#ff4fd8", "#5cff5c",
                                "#ff8c1a", "#b48cff", "#ffffff", "#ff5050"};

// Escapes the characters that would end an element or a double-quoted attribute. The apostrophe
// and bytes from 0x80 up pass through unchanged. Tab and newline, like every byte below 0x20,
// become '?'.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters are not allowed in XML 1.0 text.
                out += (static_cast<unsigned char>(c) < 0x20) ? '?' : c;
        }
    }
    return out;
}
}  // namespace

// Returns 0 and then every multiple of the step up to `last`, which gives last / step + 1 ticks.
// When `last` is 0 the result is just {0}.
std::vector<size_t> RoundTicks(size_t last, size_t wanted) {
    std::vector<size_t> ticks;
    if (wanted == 0) {
        wanted = 1;
    }
    size_t step = 1;
    // Tries steps of 1, 2, 5, 10, 20, 50 and so on, and takes the first one that fits at most
    // `wanted` times into `last`. For example, last 999 with wanted 10 rejects every step up to 50
    // (999 / 50 = 19), then takes 100, which gives ticks 0, 100, ..., 900.
    for (size_t power = 1;; power *= 10) {
        step = power;
        if (last / step <= wanted) {
            break;
        }
        step = 2 * power;
        if (last / step <= wanted) {
            break;
        }
        step = 5 * power;
        if (last / step <= wanted) {
            break;
        }
    }
    for (size_t value = 0; value <= last; value += step) {
        ticks.push_back(value);
    }
    return ticks;
}

void WriteSvg(std::ostream& out, const std::vector<Trace>& traces, const CaptureSource& source,
              const std::string& time, const std::vector<std::string>* errors) {
    const uint32_t fullScale = source.fullScale;
    // 10 x 8 divisions of 80; room for the code labels and the axis title on
    // the left, the title above, the index labels and one legend line per
    // channel below.
    const int left = 104, top = 84, width = 800, height = 640, division = 80;
    const int bottom = top + height;
    const int total = left + width + 28;
    const int legendTop = bottom + 76;
    const int totalHeight = legendTop + 26 * static_cast<int>(traces.size()) + 12;
    // A full scale of 0 becomes 1, so the division below never divides by zero; every nonzero
    // sample then sits at the top.
    const double scale = fullScale > 0 ? fullScale : 1;
    char text[256];
    snprintf(text, sizeof(text),
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 "
             "%d %d\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"17\">\n",
             total, totalHeight, total, totalHeight);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << text;
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#101820\"/>\n";
    out << "<text x=\"" << left << "\" y=\"32\" font-size=\"22\" font-weight=\"bold\" "
        << "fill=\"#e8eef4\">" << XmlText(source.family.empty() ? source.plugin : source.family)
        << " \u00b7 " << XmlText(source.address) << "</text>\n";
    out << "<text x=\"" << left << "\" y=\"60\" fill=\"#b0bcc8\">" << XmlText(time) << " \u00b7 "
        << XmlText(source.file) << "</text>\n";

    out << "<g stroke=\"#3a4a58\" stroke-width=\"1\">\n";
    // Draws 11 vertical lines. Only the two edge lines (i % 10 == 0) reach 6 below the bottom.
    for (int i = 0; i <= 10; ++i) {
        snprintf(text, sizeof(text), "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n",
                 left + i * division, top, left + i * division, bottom + (i % 10 ? 0 : 6));
        out << text;
    }
    // Draws 9 horizontal lines, each starting 6 to the left of the screen as a tick.
    for (int i = 0; i <= 8; ++i) {
        snprintf(text, sizeof(text), "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", left - 6,
                 top + i * division, left + width, top + i * division);
        out << text;
    }
    out << "</g>\n";

    // The index axis follows the longest trace.
    size_t points = 0;
    for (const Trace& t : traces) {
        points = std::max(points, t.samples.size());
    }
    // Sample indexes at round numbers, each at its own place along the bottom.
    out << "<g class=\"index-ticks\" fill=\"#b0bcc8\" text-anchor=\"middle\">\n";
    // Maps index 0..last across the full width. With 0 or 1 points, last is 0 and the only tick,
    // 0, sits at the left edge.
    const size_t last = points > 1 ? points - 1 : 0;
    for (size_t index : RoundTicks(last, 10)) {
        const double x = left + (last > 0 ? width * static_cast<double>(index) / last : 0.0);
        snprintf(text, sizeof(text), "<text x=\"%.1f\" y=\"%d\">%zu</text>\n", x, bottom + 26,
                 index);
        out << text;
    }
    out << "</g>\n";
    out << "<text x=\"" << left + width / 2 << "\" y=\"" << bottom + 52
        << "\" fill=\"#b0bcc8\" text-anchor=\"middle\">sample index (" << points
        << " points)</text>\n";
    // The codes' axis title, up the left edge.
    out << "<text class=\"code-title\" x=\"28\" y=\"" << top + height / 2
        << "\" fill=\"#b0bcc8\" text-anchor=\"middle\" transform=\"rotate(-90 28 "
        << top + height / 2 << ")\">code (0.." << fullScale << ")</text>\n";
    // Codes up the side, from the family's table.
    out << "<g class=\"code-ticks\" fill=\"#b0bcc8\" text-anchor=\"end\">\n";
    for (int i = 0; i <= 8; ++i) {
        // Rounds fullScale * i / 8 to the nearest code; the 64-bit product cannot overflow. For a
        // full scale of 4095 and i = 1, (4095 + 4) / 8 = 512.
        const unsigned code = static_cast<unsigned>((fullScale * static_cast<uint64_t>(i) + 4) / 8);
        out << "<text x=\"" << left - 10 << "\" y=\"" << bottom - i * division + 6 << "\">" << code
            << "</text>\n";
    }
    out << "</g>\n";

    for (size_t c = 0; c < traces.size(); ++c) {
        const Trace& t = traces[c];
        const size_t n = t.samples.size();
        if (n == 0) {
            continue;
        }
        out << "<path fill=\"none\" stroke-width=\"1.6\" stroke=\"" << kColours[c % 8] << "\" d=\"";
        for (size_t i = 0; i < n; ++i) {
            // Each trace is spread over the whole width by its own length, so a shorter trace is
            // stretched rather than ending early against the index axis.
            const double x = left + (n > 1 ? width * static_cast<double>(i) / (n - 1) : 0.0);
            // Codes above the full scale are drawn at the top. For a full scale of 4095, code 2048
            // gives level 0.5001, so y is about 724 - 320 = 404.
            const double level = std::min(1.0, t.samples[i] / scale);
            const double y = bottom - height * level;
            snprintf(text, sizeof(text), "%s%.1f %.1f", i == 0 ? "M" : " L", x, y);
            out << text;
        }
        out << "\"/>\n";
    }

    out << "<g class=\"legend\">\n";
    for (size_t c = 0; c < traces.size(); ++c) {
        const Trace& t = traces[c];
        const int y = legendTop + 26 * static_cast<int>(c);
        out << "<text x=\"" << left << "\" y=\"" << y << "\" fill=\"" << kColours[c % 8] << "\">"
            << XmlText(t.channel);
        if (t.samples.empty()) {
            // errors may be null or shorter than traces; a missing or empty entry gives "no data".
            const bool said = errors != nullptr && c < errors->size() && !(*errors)[c].empty();
            out << (said ? "  not read: " + XmlText((*errors)[c]) : std::string("  no data"));
        } else {
            const auto range = std::minmax_element(t.samples.begin(), t.samples.end());
            out << "  min " << *range.first << "  max " << *range.second << "  (of 0.." << fullScale
                << ")";
        }
        out << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

// Each column is the mean of its share of the samples, drawn as one of 8 heights.
std::string Preview(const std::vector<uint16_t>& samples, size_t width, uint32_t fullScale) {
    static const char* const kBlocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                          "\u2585", "\u2586", "\u2587", "\u2588"};
    std::string line;
    if (samples.empty() || width == 0) {
        return line;
    }
    // Dividing by fullScale + 1 keeps the top code in the top block: 4095 / 4096 * 8 = 7.998,
    // which truncates to 7.
    const double scale = fullScale + 1.0;
    for (size_t col = 0; col < width; ++col) {
        const size_t from = col * samples.size() / width;
        // When width exceeds the sample count, a share would be empty; from + 1 makes each column
        // average at least one sample, so samples repeat across columns.
        const size_t to = std::max(from + 1, (col + 1) * samples.size() / width);
        double sum = 0;
        for (size_t i = from; i < to && i < samples.size(); ++i) {
            sum += samples[i];
        }
        const double mean = sum / static_cast<double>(to - from);
        int level = static_cast<int>(mean / scale * 8);
        line += kBlocks[std::min(7, std::max(0, level))];
    }
    return line;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace zvds_tool
