/*
 * Resolves the channel names a person asked for against the channels a plug-in offered, comparing
 * lower-cased names. An exact case-insensitive match is copied into the result in the instrument's
 * spelling and point count. The first name that misses ends the whole match at once: the result
 * then has no channels and an error listing every offered name, plus the nearest one by edit
 * distance when it is close enough.
 */
#include "ChannelMatch.h"

#include <algorithm>
#include <cctype>

namespace zhost {

namespace {

// Each byte goes to tolower as an unsigned char, so bytes above 127 never reach it as negative
// values.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Edits (insert, delete, replace) that turn `a` into `b`.
size_t Distance(const std::string& a, const std::string& b) {
    // Keeps one row of the edit table: row[j] is the distance from the first i letters of `a` to
    // the first j of `b`, and `diagonal` holds the previous row's row[j-1]. For example, "ch1" to
    // "chan1" is 2, two insertions.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

ChannelMatch MatchChannels(const std::vector<std::string>& requested,
                           const std::vector<ChannelInfo>& offered) {
    ChannelMatch match;
    for (const std::string& name : requested) {
        const std::string wanted = Lower(name);
        const ChannelInfo* found = nullptr;
        const ChannelInfo* closest = nullptr;
        size_t best = 0;
        for (const ChannelInfo& c : offered) {
            const std::string have = Lower(c.name);
            if (have == wanted) {
                found = &c;
                break;
            }
            const size_t d = Distance(wanted, have);
            // The strict < keeps the first offered channel among equally close ones.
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
        for (const ChannelInfo& c : offered) {
            valid += (valid.empty() ? "" : ", ") + c.name;
        }
        // Channels matched before the unknown name are dropped, so a caller gets either every
        // channel or an error.
        match.channels.clear();
        match.error = "no channel \"" + name +
                      "\" on this instrument; valid: " + (valid.empty() ? "none" : valid);
        // A suggestion only when it is near: at most half the name changed.
        if (closest != nullptr && !wanted.empty() && best <= (wanted.size() + 1) / 2) {
            // With "ch1" against "chan1", best is 2 and (3+1)/2 is 2, so the name is suggested.
            match.error += "; did you mean " + closest->name + "?";
        }
        return match;
    }
    return match;
}

}  // namespace zhost
