/*
 * Formats values for the VISA trace: attribute numbers by name together with the width of their
 * value, numbers in hex, and data buffers. A buffer is shown as escaped quoted text, or, when any
 * byte is not printable, as a byte count with a hex preview. Both attribute lookups share one
 * linear search of the table.
 */
#include "TraceFormat.h"

#include <cstdio>

namespace ztrace {

namespace {

struct Attribute {
    ViAttr attribute;
    const char* name;
    size_t width;
};

// Width is the number of bytes viGetAttribute writes for the attribute: 1, 2 or 4. An attribute
// absent here gets width 0 and a hex name.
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
        // Any control byte other than line feed, carriage return and tab makes the whole buffer
        // binary, and so do DEL and every byte above it.
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string Hex(unsigned long value) {
    char text[24];
    // At least eight hex digits, more for a wider value; 24 bytes hold any 64-bit value.
    snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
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
        // Binary data ignores limit and shows at most its first 16 bytes, followed by " ..." when
        // there are more.
        for (size_t i = 0; i < count && i < 16; ++i) {
            snprintf(part, sizeof(part), " %02x", bytes[i]);
            out += part;
        }
        return out + (count > 16 ? " ...>" : ">");
    }
    std::string out = "\"";
    // Limit counts input bytes, not output characters, so an escaped byte takes two characters. An
    // empty buffer counts as text and shows as two quotes.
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
