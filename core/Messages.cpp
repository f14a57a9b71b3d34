/*
 * Builds the message table by including Messages.inc with ZVDS_MESSAGE expanded to a {number,
 * text} initializer, and with ZVDS_OWNS_NO_SUCH_CHANNEL_MESSAGE defined during the include.
 * GetErrMessage loads a message's text and formats it with the device name.
 */
#include "Messages.h"

#include <cstring>

namespace zvds {

#define ZVDS_OWNS_NO_SUCH_CHANNEL_MESSAGE
#define ZVDS_MESSAGE(number, text) {number, text},
const MessageText kMessageTable[] = {
#include "Messages.inc"
};
#undef ZVDS_MESSAGE
#undef ZVDS_OWNS_NO_SUCH_CHANNEL_MESSAGE
const int kMessageTableSize = static_cast<int>(sizeof(kMessageTable) / sizeof(kMessageTable[0]));

namespace {
constexpr int kLoadBuffer = 256;
}  // namespace

// "%s" inserts the argument and "%%" gives one percent sign. The output stops at
// kMessageOutputLimit - 1 characters plus a NUL; for example, "Device %s" with "GPIB0" gives
// "Device GPIB0".
int FormatMessageText(char* out, const char* format, const char* argument) {
    if (argument == nullptr) {
        argument = "";
    }
    int n = 0;
    const int last = kMessageOutputLimit - 1;
    for (const char* p = format; *p != '\0' && n < last; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            for (const char* a = argument; *a != '\0' && n < last; ++a) {
                out[n++] = *a;
            }
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            ++p;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return n;
}

int32_t GetErrMessage(const char* device, int32_t number, char* out) {
    if (out == nullptr) {
        return 0;
    }
    char text[kLoadBuffer];
    LoadMessage(number, text, kLoadBuffer - 1);
    // A null device name is formatted as empty text.
    return FormatPlatformMessage(out, text, device == nullptr ? "" : device);
}

}  // namespace zvds
