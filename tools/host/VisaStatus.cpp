/*
 * Maps a ViStatus to its standard name and, for statuses a person looking for an instrument can
 * act on, to a short explanation with the resource filled in. Both public functions look the
 * status up in one fixed table by its 32-bit pattern. Statuses not in the table are shown as hex
 * and get no explanation.
 */
#include "VisaStatus.h"

#include <cstdio>

namespace zhost {

namespace {

struct Status {
    unsigned long value;
    const char* name;
    const char* meaning;  // %s: the resource; null when the name says enough
};

// As ViStatus, success and warning values are non-negative and errors are negative. Entries are
// matched by bit pattern, so their order does not matter.
const Status kStatuses[] = {
    {0x00000000u, "VI_SUCCESS", nullptr},
    {0x3FFF0005u, "VI_SUCCESS_TERM_CHAR", nullptr},
    {0x3FFF0006u, "VI_SUCCESS_MAX_CNT", nullptr},
    {0x3FFF0077u, "VI_WARN_CONFIG_NLOADED", nullptr},
    {0x3FFF007Du, "VI_SUCCESS_DEV_NPRESENT", nullptr},
    {0x3FFF0084u, "VI_WARN_NSUP_ATTR_STATE", nullptr},
    {0xBFFF0000u, "VI_ERROR_SYSTEM_ERROR", "the VISA library failed on %s"},
    {0xBFFF000Eu, "VI_ERROR_INV_OBJECT", "no such session"},
    {0xBFFF000Fu, "VI_ERROR_RSRC_LOCKED", "%s is locked by another session"},
    {0xBFFF0010u, "VI_ERROR_INV_EXPR", nullptr},
    {0xBFFF0011u, "VI_ERROR_RSRC_NFOUND", "no resource at %s"},
    {0xBFFF0012u, "VI_ERROR_INV_RSRC_NAME", "%s is not a resource name the VISA library knows"},
    {0xBFFF0013u, "VI_ERROR_INV_ACC_MODE", nullptr},
    {0xBFFF0015u, "VI_ERROR_TMO", "nothing came from %s in time"},
    {0xBFFF0016u, "VI_ERROR_CLOSING_FAILED", nullptr},
    {0xBFFF001Du, "VI_ERROR_NSUP_ATTR", nullptr},
    {0xBFFF001Eu, "VI_ERROR_NSUP_ATTR_STATE", nullptr},
    {0xBFFF001Fu, "VI_ERROR_ATTR_READONLY", nullptr},
    {0xBFFF003Cu, "VI_ERROR_ALLOC", nullptr},
    {0xBFFF003Eu, "VI_ERROR_IO", "the bus or line to %s failed"},
    {0xBFFF005Fu, "VI_ERROR_NLISTENERS", "no instrument listens at %s (off, or another address?)"},
    {0xBFFF0060u, "VI_ERROR_NCIC", "the GPIB board is not the controller in charge"},
    {0xBFFF0067u, "VI_ERROR_NSUP_OPER", nullptr},
    {0xBFFF006Au, "VI_ERROR_ASRL_PARITY", "parity errors on %s (the line's settings?)"},
    {0xBFFF006Bu, "VI_ERROR_ASRL_FRAMING", "framing errors on %s (the line's rate?)"},
    {0xBFFF006Cu, "VI_ERROR_ASRL_OVERRUN", nullptr},
    {0xBFFF0072u, "VI_ERROR_RSRC_BUSY", "%s is busy (another program has it open?)"},
    {0xBFFF009Eu, "VI_ERROR_LIBRARY_NFOUND", "a library the VISA library needs is missing"},
    {0xBFFF00A6u, "VI_ERROR_CONN_LOST", "the connection to %s was lost"},
    {0xBFFF00B2u, "VI_ERROR_INTF_NUM_NCONFIG",
     "the interface of %s is not set up (a GPIB adapter: ZVDS_PROLOGIX)"},
};

const Status* Find(ViStatus status) {
    for (const Status& s : kStatuses) {
        // The signed status is taken as its 32-bit pattern first. A negative ViStatus such as the
        // time-out error then matches its 0xBFFF0015 entry instead of a sign-extended value.
        if (s.value == static_cast<unsigned long>(static_cast<uint32_t>(status))) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

std::string VisaStatusName(ViStatus status) {
    if (const Status* s = Find(status)) {
        return s->name;
    }
    char text[16];
    // A 32-bit status needs at most eleven characters with the terminator, for example 0xBFFF0099.
    snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string VisaStatusText(ViStatus status, const std::string& resource) {
    std::string text = VisaStatusName(status);
    const Status* s = Find(status);
    // Statuses not in the table, and those whose name says enough such as VI_ERROR_ALLOC, stay
    // name-only.
    if (s == nullptr || s->meaning == nullptr) {
        return text;
    }
    text += ": ";
    const std::string meaning = s->meaning;
    // Only the first %s is replaced, by plain concatenation, so % signs in the resource text are
    // copied as they are. For example, VI_ERROR_RSRC_BUSY with ASRL3::INSTR gives
    // "VI_ERROR_RSRC_BUSY: ASRL3::INSTR is busy (another program has it open?)".
    const size_t at = meaning.find("%s");
    text += at == std::string::npos ? meaning
                                    : meaning.substr(0, at) + resource + meaning.substr(at + 2);
    return text;
}

}  // namespace zhost
