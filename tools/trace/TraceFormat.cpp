#include "TraceFormat.h"

#include <cstdio>

namespace ztrace {

namespace {

struct Named {
    unsigned long value;
    const char* name;
};

const Named kStatuses[] = {
    {0x00000000u, "VI_SUCCESS"},
    {0x3FFF0005u, "VI_SUCCESS_TERM_CHAR"},
    {0x3FFF0006u, "VI_SUCCESS_MAX_CNT"},
    {0x3FFF0077u, "VI_WARN_CONFIG_NLOADED"},
    {0x3FFF007Du, "VI_SUCCESS_DEV_NPRESENT"},
    {0x3FFF0084u, "VI_WARN_NSUP_ATTR_STATE"},
    {0xBFFF0000u, "VI_ERROR_SYSTEM_ERROR"},
    {0xBFFF000Eu, "VI_ERROR_INV_OBJECT"},
    {0xBFFF000Fu, "VI_ERROR_RSRC_LOCKED"},
    {0xBFFF0010u, "VI_ERROR_INV_EXPR"},
    {0xBFFF0011u, "VI_ERROR_RSRC_NFOUND"},
    {0xBFFF0012u, "VI_ERROR_INV_RSRC_NAME"},
    {0xBFFF0013u, "VI_ERROR_INV_ACC_MODE"},
    {0xBFFF0015u, "VI_ERROR_TMO"},
    {0xBFFF0016u, "VI_ERROR_CLOSING_FAILED"},
    {0xBFFF001Du, "VI_ERROR_NSUP_ATTR"},
    {0xBFFF001Eu, "VI_ERROR_NSUP_ATTR_STATE"},
    {0xBFFF001Fu, "VI_ERROR_ATTR_READONLY"},
    {0xBFFF003Cu, "VI_ERROR_ALLOC"},
    {0xBFFF003Eu, "VI_ERROR_IO"},
    {0xBFFF0067u, "VI_ERROR_NSUP_OPER"},
    {0xBFFF006Au, "VI_ERROR_ASRL_PARITY"},
    {0xBFFF006Bu, "VI_ERROR_ASRL_FRAMING"},
    {0xBFFF006Cu, "VI_ERROR_ASRL_OVERRUN"},
    {0xBFFF009Eu, "VI_ERROR_LIBRARY_NFOUND"},
    {0xBFFF00A6u, "VI_ERROR_CONN_LOST"},
};

struct Attribute {
    ViAttr attribute;
    const char* name;
    size_t width;
};

const Attribute kAttributes[] = {
    {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR", 1},
    {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE", 4},
    {VI_ATTR_GPIB_READDR_EN, "VI_ATTR_GPIB_READDR_EN", 2},
    {VI_ATTR_ASRL_BAUD, "VI_ATTR_ASRL_BAUD", 4},
    {VI_ATTR_ASRL_DATA_BITS, "VI_ATTR_ASRL_DATA_BITS", 2},
    {VI_ATTR_ASRL_PARITY, "VI_ATTR_ASRL_PARITY", 2},
    {VI_ATTR_ASRL_STOP_BITS, "VI_ATTR_ASRL_STOP_BITS", 2},
    {VI_ATTR_ASRL_FLOW_CNTRL, "VI_ATTR_ASRL_FLOW_CNTRL", 2},
    {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN", 2},
    {VI_ATTR_ASRL_END_IN, "VI_ATTR_ASRL_END_IN", 2},
    {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE", 2},
    {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM", 2},
};

const Attribute* FindAttribute(ViAttr attribute) {
    for (const Attribute& a : kAttributes) {
        if (a.attribute == attribute) {
            return &a;
        }
    }
    return nullptr;
}

bool IsText(const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Hex(unsigned long value) {
    char text[24];
    snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
}

std::string StatusName(ViStatus status) {
    const unsigned long value = static_cast<ViUInt32>(status);
    for (const Named& n : kStatuses) {
        if (n.value == value) {
            return n.name;
        }
    }
    return Hex(value);
}

std::string AttributeName(ViAttr attribute) {
    const Attribute* a = FindAttribute(attribute);
    return a ? a->name : Hex(attribute);
}

size_t AttributeWidth(ViAttr attribute) {
    const Attribute* a = FindAttribute(attribute);
    return a ? a->width : 0;
}

std::string Data(const void* data, size_t count, size_t limit) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr) {
        return "(null)";
    }
    char part[8];
    if (!IsText(bytes, count)) {
        std::string out = "<" + std::to_string(count) + " bytes:";
        for (size_t i = 0; i < count && i < 16; ++i) {
            snprintf(part, sizeof(part), " %02x", bytes[i]);
            out += part;
        }
        return out + (count > 16 ? " ...>" : ">");
    }
    std::string out = "\"";
    for (size_t i = 0; i < count && i < limit; ++i) {
        const char c = static_cast<char>(bytes[i]);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    if (count > limit) {
        out += "... (" + std::to_string(count) + " bytes)";
    }
    return out;
}

}  // namespace ztrace
