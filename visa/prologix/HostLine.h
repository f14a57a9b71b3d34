// What the host sends the adapter: lines. A line that starts with "++" is a
// command to the adapter; any other is one message for the instrument at the
// current address. A line ends at an unescaped CR or LF, and CR, LF, ESC and
// "+" inside a message must each follow an ESC to pass as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zprologix {

constexpr char kEscape = 27;

// The line that carries `data` to the instrument as one message: every CR,
// LF, ESC and "+" escaped, then the LF that ends it (the adapter appends
// nothing in its place with ++eos 3, and asserts EOI with the last byte with
// ++eoi 1).
std::string MessageLine(const uint8_t* data, size_t size);

// "++<command>\n".
std::string CommandLine(const std::string& command);

// The end byte the adapter appends after EOI (++eot_char): a control
// character that no instrument's text holds (ASCII EOT).
constexpr uint8_t kEndByte = 4;

}  // namespace zprologix
