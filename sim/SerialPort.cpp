#include "SerialPort.h"

namespace zsim {

void SerialPort::Write(const std::string& data, ViUInt32 sessionBaud) {
    const std::string bytes = sessionBaud == baud ? data : GarbledByRate(data);
    line->FromController(bytes.data(), bytes.size());
}

void SerialPort::Arrive(ViUInt32 sessionBaud) {
    const std::string bytes = line->ToController();
    input += sessionBaud == baud ? bytes : GarbledByRate(bytes);
}

ViStatus SerialPort::Read(ViUInt32 count, bool stopAtTermChar, char termChar, std::string& out) {
    size_t n = 0;
    ViStatus status = VI_ERROR_TMO;  // a serial line has no END: it waits in vain
    while (n < input.size()) {
        if (n == count) {
            status = VI_SUCCESS_MAX_CNT;
            break;
        }
        const char c = input[n++];
        if (stopAtTermChar && c == termChar) {
            status = VI_SUCCESS_TERM_CHAR;
            break;
        }
    }
    if (status == VI_ERROR_TMO && n == count) {
        status = VI_SUCCESS_MAX_CNT;  // the last byte asked for was the last one there
    }
    out.assign(input, 0, n);
    input.erase(0, n);
    return status;
}

}  // namespace zsim
