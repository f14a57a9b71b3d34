// The SVG plot of a capture (WriteSvg in Plot.h): a scope screen in codes
// against sample indexes, or in volts against seconds where the instrument
// told its scale.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Plot.h"

namespace zvds_tool {

namespace {

const char* const kColours[] = {"#f2e600", "#00d8ff", "#ff4fd8", "#5cff5c",
                                "#ff8c1a", "#b48cff", "#ffffff", "#ff5050"};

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

// 10 x 8 divisions of 80; room for the axis labels and titles on the left,
// the title above, the labels of the bottom axis and one legend line per
// channel below.
struct Screen {
    static constexpr int left = 104, top = 84, width = 800, height = 640, division = 80;
    static constexpr int bottom = top + height;
};

// Where a path goes: "M" at its start and after a gap, "L" on.
class PathText {
public:
    explicit PathText(std::ostream& out, const char* colour) : m_out(out) {
        m_out << "<path fill=\"none\" stroke-width=\"1.6\" stroke=\"" << colour << "\" d=\"";
    }
    ~PathText() { m_out << "\"/>\n"; }
    void To(double x, double y) {
        char text[64];
        snprintf(text, sizeof(text), "%s%.1f %.1f", m_first ? "M" : m_gap ? " M" : " L", x, y);
        m_out << text;
        m_first = m_gap = false;
    }
    void Gap() { m_gap = true; }

private:
    std::ostream& m_out;
    bool m_first = true;
    bool m_gap = false;
};

// The screen's height for a code: its highest code at the top.
double CodeY(uint16_t sample, double fullScale) {
    return Screen::bottom - Screen::height * std::min(1.0, sample / fullScale);
}

void WriteCodeAxes(std::ostream& out, size_t points, uint32_t fullScale) {
    char text[256];
    // Sample indexes at round numbers, each at its own place along the bottom.
    out << "<g class=\"index-ticks\" fill=\"#b0bcc8\" text-anchor=\"middle\">\n";
    const size_t last = points > 1 ? points - 1 : 0;
    for (size_t index : RoundTicks(last, 10)) {
        const double x =
            Screen::left + (last > 0 ? Screen::width * static_cast<double>(index) / last : 0.0);
        snprintf(text, sizeof(text), "<text x=\"%.1f\" y=\"%d\">%zu</text>\n", x,
                 Screen::bottom + 26, index);
        out << text;
    }
    out << "</g>\n";
    out << "<text x=\"" << Screen::left + Screen::width / 2 << "\" y=\"" << Screen::bottom + 52
        << "\" fill=\"#b0bcc8\" text-anchor=\"middle\">sample index (" << points
        << " points)</text>\n";
    // The codes' axis title, up the left edge.
    const int middle = Screen::top + Screen::height / 2;
    out << "<text class=\"code-title\" x=\"28\" y=\"" << middle
        << "\" fill=\"#b0bcc8\" text-anchor=\"middle\" transform=\"rotate(-90 28 " << middle
        << ")\">code (0.." << fullScale << ")</text>\n";
    // Codes up the side, from the family's table.
    out << "<g class=\"code-ticks\" fill=\"#b0bcc8\" text-anchor=\"end\">\n";
    for (int i = 0; i <= 8; ++i) {
        const unsigned code = static_cast<unsigned>((fullScale * static_cast<uint64_t>(i) + 4) / 8);
        out << "<text x=\"" << Screen::left - 10 << "\" y=\""
            << Screen::bottom - i * Screen::division + 6 << "\">" << code << "</text>\n";
    }
    out << "</g>\n";
}

// The instrument's own graticule: its volts per division about the centre
// line up the side, its time base along the bottom.
void WriteVoltAxes(std::ostream& out, const zvds::InstrumentScale& s, const std::string& channel) {
    char text[256];
    // Every other division from the first: the screen's middle among them.
    out << "<g class=\"time-ticks\" fill=\"#b0bcc8\" text-anchor=\"middle\">\n";
    for (int i = 1; i < 10; i += 2) {
        snprintf(text, sizeof(text), "<text x=\"%d\" y=\"%d\">%s</text>\n",
                 Screen::left + i * Screen::division, Screen::bottom + 26,
                 XmlText(SiText(s.screenStartSeconds + i * s.secondsPerDivision, "s",
                                s.secondsPerDivision))
                     .c_str());
        out << text;
    }
    out << "</g>\n";
    out << "<text class=\"time-title\" x=\"" << Screen::left + Screen::width / 2 << "\" y=\""
        << Screen::bottom + 52 << "\" fill=\"#b0bcc8\" text-anchor=\"middle\">"
        << "time from the trigger (" << XmlText(SiText(s.secondsPerDivision, "s"))
        << "/div)</text>\n";
    // Further left than the codes' title: "-500 mV" is longer than "4080".
    const int middle = Screen::top + Screen::height / 2;
    out << "<text class=\"volt-title\" x=\"14\" y=\"" << middle
        << "\" fill=\"#b0bcc8\" text-anchor=\"middle\" transform=\"rotate(-90 14 " << middle
        << ")\">volts, " << XmlText(channel) << " (" << XmlText(SiText(s.voltsPerDivision, "V"))
        << "/div)</text>\n";
    out << "<g class=\"volt-ticks\" fill=\"#b0bcc8\" text-anchor=\"end\">\n";
    for (int i = 0; i <= 8; ++i) {
        out << "<text x=\"" << Screen::left - 10 << "\" y=\""
            << Screen::bottom - i * Screen::division + 6 << "\">"
            << XmlText(
                   SiText(s.centreVolts + (i - 4) * s.voltsPerDivision, "V", s.voltsPerDivision))
            << "</text>\n";
    }
    out << "</g>\n";
}

// A channel in volts against seconds on the screen of `s`; points off the
// screen's time are left out, volts beyond it drawn at its edge.
void WriteVoltPath(std::ostream& out, const Waveform& t, const char* colour,
                   const zvds::InstrumentScale& s) {
    PathText path(out, colour);
    const double bottomVolts = s.centreVolts - 4 * s.voltsPerDivision;
    const double span = 10 * s.secondsPerDivision;
    for (size_t i = 0; i < t.volts.volts.size() && i < t.volts.seconds.size(); ++i) {
        const double v = t.volts.volts[i], seconds = t.volts.seconds[i];
        const double along = (seconds - s.screenStartSeconds) / span;
        if (!std::isfinite(v) || !std::isfinite(along) || along < -1e-9 || along > 1 + 1e-9) {
            path.Gap();
            continue;
        }
        const double level =
            std::max(0.0, std::min(1.0, (v - bottomVolts) / (8 * s.voltsPerDivision)));
        path.To(Screen::left + Screen::width * along, Screen::bottom - Screen::height * level);
    }
}

void WriteCodePath(std::ostream& out, const Waveform& t, const char* colour, double fullScale) {
    PathText path(out, colour);
    const size_t n = t.samples.size();
    for (size_t i = 0; i < n; ++i) {
        const double x =
            Screen::left + (n > 1 ? Screen::width * static_cast<double>(i) / (n - 1) : 0.0);
        path.To(x, CodeY(t.samples[i], fullScale));
    }
}

// A channel's line of the legend: its range, in volts with its scale where
// it has one, or why it was not read (`error`, "" when it was).
std::string LegendText(const Waveform& t, uint32_t fullScale, bool screenInVolts,
                       const std::string& error) {
    const std::string codes = "  (of 0.." + std::to_string(fullScale) + ")";
    if (t.samples.empty() && !error.empty()) {
        return "  not read: " + error;
    }
    if (t.samples.empty()) {
        return screenInVolts ? "  no data" : "  no data" + codes;
    }
    if (t.volts.known) {
        double lo = 0, hi = 0;
        bool any = false;
        for (double v : t.volts.volts) {
            if (std::isfinite(v)) {
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
        }
        const zvds::InstrumentScale& s = t.volts.scale;
        std::string text = "  " + SiText(s.voltsPerDivision, "V") + "/div  " +
                           SiText(s.secondsPerDivision, "s") + "/div";
        if (any) {
            text += "  min " + SiText(lo, "V", s.voltsPerCode) + "  max " +
                    SiText(hi, "V", s.voltsPerCode);
        }
        return text;
    }
    const auto range = std::minmax_element(t.samples.begin(), t.samples.end());
    return std::string(screenInVolts ? "  in codes (no scale)" : "") + "  min " +
           std::to_string(*range.first) + "  max " + std::to_string(*range.second) + codes;
}

}  // namespace

void WriteSvg(std::ostream& out, const std::vector<Waveform>& waveforms,
              const CaptureSource& source, const std::string& time,
              const std::vector<std::string>* errors) {
    const uint32_t fullScale = source.fullScale;
    const int left = Screen::left, top = Screen::top, width = Screen::width;
    const int bottom = Screen::bottom, division = Screen::division;
    const int total = left + width + 28;
    const int legendTop = bottom + 76;
    const int totalHeight = legendTop + 26 * static_cast<int>(waveforms.size()) + 12;
    const double scale = fullScale > 0 ? fullScale : 1;
    // The first channel in volts gives the screen.
    const Waveform* reference = nullptr;
    for (const Waveform& t : waveforms) {
        if (reference == nullptr && t.volts.known && !t.samples.empty()) {
            reference = &t;
        }
    }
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
    for (int i = 0; i <= 10; ++i) {
        snprintf(text, sizeof(text), "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n",
                 left + i * division, top, left + i * division, bottom + (i % 10 ? 0 : 6));
        out << text;
    }
    for (int i = 0; i <= 8; ++i) {
        snprintf(text, sizeof(text), "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>\n", left - 6,
                 top + i * division, left + width, top + i * division);
        out << text;
    }
    out << "</g>\n";

    size_t points = 0;
    for (const Waveform& t : waveforms) {
        points = std::max(points, t.samples.size());
    }
    if (reference != nullptr) {
        WriteVoltAxes(out, reference->volts.scale, reference->channel);
    } else {
        WriteCodeAxes(out, points, fullScale);
    }

    for (size_t c = 0; c < waveforms.size(); ++c) {
        const Waveform& t = waveforms[c];
        if (t.samples.empty()) {
            continue;
        }
        if (reference != nullptr && t.volts.known) {
            WriteVoltPath(out, t, kColours[c % 8], reference->volts.scale);
        } else {
            WriteCodePath(out, t, kColours[c % 8], scale);
        }
    }

    out << "<g class=\"legend\">\n";
    for (size_t c = 0; c < waveforms.size(); ++c) {
        const Waveform& t = waveforms[c];
        const int y = legendTop + 26 * static_cast<int>(c);
        const std::string error =
            errors != nullptr && c < errors->size() ? (*errors)[c] : std::string();
        // Its blanks kept: they keep the figures apart.
        out << "<text x=\"" << left << "\" y=\"" << y << "\" fill=\"" << kColours[c % 8]
            << "\" xml:space=\"preserve\">" << XmlText(t.channel)
            << XmlText(LegendText(t, fullScale, reference != nullptr, error)) << "</text>\n";
    }
    out << "</g>\n</svg>\n";
}

std::string SiText(double value, const char* unit, double resolution) {
    if (!std::isfinite(value)) {
        return "-";
    }
    if (value == 0 || std::fabs(value) < std::fabs(resolution) / 1000) {
        return std::string("0 ") + unit;
    }
    static const char* const kPrefixes[] = {"p", "n", "\u00b5", "m", "", "k", "M"};
    int power = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3)) * 3;
    power = std::max(-12, std::min(6, power));
    char text[32];
    for (;;) {
        snprintf(text, sizeof(text), "%.3g", value / std::pow(10.0, power));
        // 999.7 rounds to 1000: the next prefix up.
        if (std::fabs(strtod(text, nullptr)) >= 1000 && power < 6) {
            power += 3;
            continue;
        }
        break;
    }
    return std::string(text) + " " + kPrefixes[(power + 12) / 3] + unit;
}

}  // namespace zvds_tool
