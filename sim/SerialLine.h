// An instrument on a serial line: the byte stream between a controller and
// one instrument model, with the line ends the instrument sends. Used by the
// simulated VISA library's serial ports and by anything else that puts a
// model on a byte stream (a pseudo-terminal, say).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Instrument.h"
#include "SimApi.h"

namespace zsim {

// What an instrument sends after a binary block (text replies always end with LF; with CrLf
// they end with CR LF).
enum class Terminator { Lf, CrLf, None };

ZSIM_API const char* TerminatorName(Terminator terminator);

// One instrument on a serial line: bytes in from the controller, bytes out to it. Commands end at
// LF.
class ZSIM_API SerialLine {
public:
    SerialLine(std::shared_ptr<Instrument> instrument, Terminator terminator);
    // Bytes the controller sent; every command ending in LF reaches the instrument.
    void FromController(const char* data, size_t size);
    // Every byte the instrument has sent since the last call, in order.
    std::string ToController();
    // How many bytes ToController() would give now.
    size_t Pending();

    Instrument& Model() { return *m_instrument; }
    Terminator LineEnd() const { return m_terminator; }

private:
    // Moves the model's replies onto the line, each with its line end.
    void Collect();

    std::shared_ptr<Instrument> m_instrument;
    Terminator m_terminator;
    std::string m_command;  // bytes of a command whose LF has not come yet
    std::string m_out;      // bytes sent, not yet taken
};

// What a receiver set to another rate than the sender makes of the bytes:
// every byte wrong (deterministically, so tests can tell).
ZSIM_API std::string GarbledByRate(const std::string& bytes);

}  // namespace zsim
