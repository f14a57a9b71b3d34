#include "GpibFaultCases.h"

#include "Messages.h"

namespace ztest {

namespace {

using zsim::Call;
using zsim::CallRecord;
using zsim::FaultKind;

// Whether the termination character is on before call `at`: as the last
// setting of it made it, else VISA's default (off).
bool TermCharOnBefore(const std::vector<CallRecord>& records, size_t at) {
    bool on = false;
    for (size_t i = 0; i < at; ++i) {
        if (records[i].call == Call::SetAttribute && records[i].attribute == VI_ATTR_TERMCHAR_EN &&
            records[i].status >= VI_SUCCESS) {
            on = records[i].value != VI_FALSE;
        }
    }
    return on;
}

// The bytes of the first read after `at`.
const std::string& NextRead(const std::vector<CallRecord>& records, size_t at) {
    static const std::string none;
    for (size_t i = at; i < records.size(); ++i) {
        if (records[i].call == Call::Read) {
            return records[i].data;
        }
    }
    return none;
}

}  // namespace

const char* ExportName(Export e) {
    switch (e) {
        case Export::Open:
            return "ZVDS_Open";
        case Export::EnumValidChannels:
            return "ZVDS_EnumValidChannels";
        case Export::ReadWaveform:
            return "ZVDS_ReadWaveform";
        case Export::Close:
            return "ZVDS_Close";
    }
    return "?";
}

std::string Printable(const std::string& bytes) {
    std::string out;
    for (char c : bytes.substr(0, 32)) {
        if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
            out += '.';
        } else {
            out += c;
        }
    }
    return bytes.size() > 32 ? out + "..." : out;
}

bool CasesAt(const Step& step, const std::vector<CallRecord>& good, const FamilyProfile& family,
             Export exported, std::vector<FaultCase>& table, std::string& why) {
    zsim::Fault fault;
    fault.call = step.record.call;
    fault.nth = step.nth;
    switch (step.record.call) {
        case Call::Write:
            fault.status = VI_ERROR_IO;
            table.push_back({fault, "fails with an I/O error", zvds::kMsgWriteFailed});
            return true;
        case Call::Close:
            fault.status = VI_ERROR_CLOSING_FAILED;
            table.push_back({fault, "fails", 0});  // the library may keep the session
            return true;
        case Call::SetAttribute: {
            fault.attribute = step.record.attribute;
            fault.status = VI_ERROR_NSUP_ATTR_STATE;
            FaultCase refused{fault, "is refused", 0};
            if (step.record.attribute == VI_ATTR_TMO_VALUE && exported == Export::Open) {
                // Passed over: the session keeps the library's time-out.
            } else if (step.record.attribute == VI_ATTR_TERMCHAR_EN &&
                       step.record.value == VI_TRUE) {
                // Switching it on again after a binary read: the next text
                // reply could not be trusted.
                refused.expected = zvds::kMsgReadFailed;
            } else if (step.record.attribute == VI_ATTR_TERMCHAR_EN) {
                // Passed over: the session keeps its setting. Off (VISA's
                // default, before any binary read), the block comes whole;
                // on, the read ends at the block's first line feed, if one
                // comes before its end, and the short block is refused.
                const std::string& block = NextRead(good, step.at);
                const size_t lineFeed = block.find('\n');
                const bool cut = TermCharOnBefore(good, step.at) && lineFeed != std::string::npos &&
                                 lineFeed + 1 < block.size();
                refused.expected = cut ? zvds::kMsgBadResponse : 0;
            } else if (exported == Export::Close) {
                refused.handedOut = false;  // closed all the same
            } else {
                why = "no rule for a refused setting of " + std::to_string(step.record.attribute);
                return false;
            }
            table.push_back(refused);
            return true;
        }
        case Call::Read: {
            fault.status = VI_ERROR_TMO;
            table.push_back({fault, "times out", zvds::kMsgReadFailed});
            const ztest::TextRule* rule = step.binary ? nullptr : family.RuleFor(step.lastCommand);
            if (!step.binary && rule == nullptr) {
                why = "no rule for a damaged reply to \"" + step.lastCommand + "\"";
                return false;
            }
            zsim::Fault empty = fault;
            empty.kind = FaultKind::Empty;
            zsim::Fault cut = fault;
            cut.kind = FaultKind::Short;
            cut.keep = step.record.data.size() / 2;
            if (step.binary) {
                table.push_back({empty, "comes back empty", zvds::kMsgBadResponse});
                table.push_back({cut, "comes back cut to half", zvds::kMsgBadResponse});
            } else {
                table.push_back({empty, "comes back empty", rule->emptyResult, rule->tellsPause});
                table.push_back(
                    {cut, "comes back cut to half", rule->shortResult, rule->tellsPause});
            }
            return true;
        }
        default:
            return true;
    }
}

}  // namespace ztest
