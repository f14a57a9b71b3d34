/*
 * Carries a PLUGIN argument to a loaded library, an open session and read waveforms. ResolvePlugin
 * tries a short name, then a registered family name, then a file, in that order. LoadPlugin and
 * StartBench pass straight to zhost. Session owns the handle that plugin.Open hands out and closes
 * it once, from Close or the destructor. ReadChannel fills a Waveform sized from the channel's
 * point count. MatchChannels maps requested names to the offered channels and suggests the nearest
 * one by edit distance.
 */
#include "Instrument.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "Families.h"
#include "Locations.h"
#include "Registered.h"

namespace zvds_tool {

PluginChoice ResolvePlugin(const std::string& name) {
    if (const Family* family = FamilyOfShortName(name)) {
        // The path may name no existing file (ShortNamedPlugins checks that separately); loading
        // it then fails with the loader's error.
        return PluginChoice{zhost::PluginPath(family->fileName), ""};
    }
    // Family names may contain a slash ("Acme X100/X200 Series"): look them up
    // before taking the name for a path.
    for (const RegisteredPlugin& r : RegisteredPlugins()) {
        if (r.family == name) {
            return PluginChoice{r.path, ""};
        }
    }
    // A file: named with a folder or an extension, or there.
    if (name.find_first_of("/\\.") != std::string::npos || std::ifstream(name).good()) {
        return PluginChoice{name, ""};
    }
    return PluginChoice{"", "unknown plug-in '" + name + "': give a short name (" + ShortNames() +
                                "), a registered family name (zvds plugins) or a plug-in file"};
}

std::unique_ptr<zhost::PluginLibrary> LoadPlugin(const std::string& path, std::string& error) {
    return zhost::PluginLibrary::Load(path, error);
}

bool StartBench(std::string& error) {
    return zhost::LoadSimulatedBench(error);
}

Session::Session(const zhost::PluginLibrary& plugin, const std::string& address, int32_t& result)
    : m_plugin(plugin) {
    int32_t handle = 0;
    result = plugin.Open(address.c_str(), &handle);
    if (result != 0) {
        // A failed open may still hand out a handle. It is closed here and m_handle stays 0, so
        // IsOpen is false.
        if (handle != 0) {
            plugin.Close(handle);
        }
        return;
    }
    m_handle = handle;
}

Session::~Session() {
    Close();
}

void Session::Close() {
    // Zeroing the handle lets Close run twice: the destructor after an explicit Close does
    // nothing.
    if (m_handle != 0) {
        m_plugin.Close(m_handle);
        m_handle = 0;
    }
}

int32_t ReadChannel(const zhost::PluginLibrary& plugin, int32_t handle,
                    const zhost::ChannelInfo& channel, Waveform& waveform, ScaleReader* scales) {
    waveform.channel = channel.name;
    waveform.volts = ChannelVolts();
    // The export writes the announced point count; never less than one.
    waveform.samples.assign(static_cast<size_t>(std::max<int32_t>(channel.points, 1)), 0);
    const int32_t result =
        plugin.ReadWaveform(handle, channel.name.c_str(), waveform.samples.data(), 0);
    if (result == 0 && scales != nullptr) {
        // volts is replaced only after a good read; after a failure it keeps the ChannelVolts()
        // default.
        waveform.volts = scales->Read(handle, channel.name, waveform.samples);
    }
    return result;
}

namespace {

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Edits (insert, delete, replace) that turn `a` into `b`.
size_t Distance(const std::string& a, const std::string& b) {
    // This is a one-row Levenshtein table. row[j] holds the distance from the first i characters
    // of a to the first j of b, and diagonal keeps the previous row's row[j-1]. For example, "c3"
    // against "c1" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            // The three candidates are deletion, insertion and substitution; substitution costs 0
            // when the characters agree.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

ChannelMatch MatchChannels(const std::vector<std::string>& requested,
                           const std::vector<zhost::ChannelInfo>& offered) {
    ChannelMatch match;
    for (const std::string& name : requested) {
        const std::string wanted = Lower(name);
        const zhost::ChannelInfo* found = nullptr;
        const zhost::ChannelInfo* closest = nullptr;
        size_t best = 0;
        for (const zhost::ChannelInfo& c : offered) {
            const std::string have = Lower(c.name);
            if (have == wanted) {
                found = &c;
                // An exact match stops the scan, and no distance is computed for the channels
                // after it.
                break;
            }
            const size_t d = Distance(wanted, have);
            // Strict < keeps the first of two equally close channels as the suggestion.
            if (closest == nullptr || d < best) {
                closest = &c;
                best = d;
            }
        }
        if (found != nullptr) {
            match.channels.push_back(*found);
            continue;
        }
        std::string valid;
        for (const zhost::ChannelInfo& c : offered) {
            valid += (valid.empty() ? "" : ", ") + c.name;
        }
        // One unknown name discards every match so far, so the caller gets either all the
        // requested channels or none.
        match.channels.clear();
        match.error = "no channel \"" + name +
                      "\" on this instrument; valid: " + (valid.empty() ? "none" : valid);
        // A suggestion only when it is near: at most half the name changed.
        if (closest != nullptr && !wanted.empty() && best <= (wanted.size() + 1) / 2) {
            match.error += "; did you mean " + closest->name + "?";
        }
        return match;
    }
    return match;
}

}  // namespace zvds_tool
