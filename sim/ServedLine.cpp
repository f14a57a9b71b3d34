/*
 * Puts one demonstration-bench instrument on a SerialLine behind an opaque C handle. The host
 * creates the handle, feeds it the controller's bytes, drains the instrument's output and deletes
 * it. Output that does not fit the caller's buffer is kept in the handle and returned first on the
 * next call.
 */
#include "ServedLine.h"

#include <cstring>
#include <string>

#include "DemoBench.h"
#include "SerialLine.h"

namespace {

struct ServedLine {
    zsim::SerialLine line;
    std::string pending;  // sent by the instrument, not yet taken
};

}  // namespace

void* zsim_OpenServedLine(const char* address, int terminator) {
    // The integer indexes kinds below, so only 0, 1 and 2 are accepted.
    if (address == nullptr || terminator < 0 || terminator > 2) {
        return nullptr;
    }
    std::shared_ptr<zsim::Instrument> instrument = zsim::MakeDemoInstrument(address);
    if (!instrument) {
        return nullptr;
    }
    const zsim::Terminator kinds[] = {zsim::Terminator::Lf, zsim::Terminator::CrLf,
                                      zsim::Terminator::None};
    return new ServedLine{zsim::SerialLine(instrument, kinds[terminator]), std::string()};
}

void zsim_ServedLineIn(void* line, const char* data, size_t size) {
    if (line != nullptr && data != nullptr) {
        static_cast<ServedLine*>(line)->line.FromController(data, size);
    }
}

size_t zsim_ServedLineOut(void* line, char* data, size_t size) {
    if (line == nullptr || data == nullptr) {
        return 0;
    }
    ServedLine& served = *static_cast<ServedLine*>(line);
    served.pending += served.line.ToController();
    // Copies at most size bytes: with 10 pending and size 4, 4 are copied out and 6 wait.
    const size_t n = served.pending.size() < size ? served.pending.size() : size;
    memcpy(data, served.pending.data(), n);
    served.pending.erase(0, n);
    return n;
}

void zsim_CloseServedLine(void* line) {
    delete static_cast<ServedLine*>(line);
}
