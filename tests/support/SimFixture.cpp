/*
 * Turns the simulator's recorded VISA calls into forms that tests compare easily: one text line
 * per call with its key argument, the records of one kind of call, and the written texts before a
 * given record index.
 */
#include "SimFixture.h"

#include <cstdio>

namespace ztest {

// Each line starts with the call's name and adds one argument: the quoted resource for Open, the
// attribute as eight hex digits, then "=" and the set value in decimal, quoted data for Write, and
// the count for Read. Setting 0x1A to 5 gives " 0x0000001A=5". Other calls stay bare.
std::vector<std::string> Dialogue(const std::vector<zsim::CallRecord>& records) {
    std::vector<std::string> lines;
    char text[64];
    for (const zsim::CallRecord& r : records) {
        std::string line = zsim::CallName(r.call);
        switch (r.call) {
            case zsim::Call::Open:
                line += " \"" + r.resource + "\"";
                break;
            case zsim::Call::GetAttribute:
                snprintf(text, sizeof(text), " 0x%08X", r.attribute);
                line += text;
                break;
            case zsim::Call::SetAttribute:
                snprintf(text, sizeof(text), " 0x%08X=%llu", r.attribute,
                         static_cast<unsigned long long>(r.value));
                line += text;
                break;
            case zsim::Call::Write:
                line += " \"" + r.data + "\"";
                break;
            case zsim::Call::Read:
                snprintf(text, sizeof(text), " %u", r.count);
                line += text;
                break;
            default:
                break;
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<zsim::CallRecord> Only(const std::vector<zsim::CallRecord>& records, zsim::Call call) {
    std::vector<zsim::CallRecord> out;
    for (const zsim::CallRecord& r : records) {
        if (r.call == call) {
            out.push_back(r);
        }
    }
    return out;
}

// `before` counts records, not writes: with 3, only the writes among the first three records are
// returned.
std::vector<std::string> WrittenTexts(const std::vector<zsim::CallRecord>& records, size_t before) {
    std::vector<std::string> out;
    for (size_t i = 0; i < records.size() && i < before; ++i) {
        if (records[i].call == zsim::Call::Write) {
            out.push_back(records[i].data);
        }
    }
    return out;
}

}  // namespace ztest
