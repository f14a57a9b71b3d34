// How the VISA trace shows what went over the bus: attributes by their VISA
// names (statuses: zhost::VisaStatusName), text escaped, binary data as its length and first bytes.
#pragma once

#include <cstddef>
#include <string>

#include "Visa.h"

namespace ztrace {

// VI_ERROR_NSUP_OPER: what a library without the function would answer.
constexpr ViStatus kNotSupported = static_cast<ViStatus>(0xBFFF0067u);

// "VI_ATTR_TMO_VALUE", or the number in hex.
std::string AttributeName(ViAttr attribute);
// Bytes that viGetAttribute writes for this attribute; 0 when not known here.
size_t AttributeWidth(ViAttr attribute);
// "0x00000101".
std::string Hex(unsigned long value);
// Text as a quoted C string ("*IDN?\n"), shortened after `limit` characters;
// anything else as "<2006 bytes: 23 39 30 ...>".
std::string Data(const void* bytes, size_t count, size_t limit = 160);

}  // namespace ztrace
