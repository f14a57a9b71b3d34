#include "DemoBench.h"

#include "Bench.h"

#include <memory>

#include "models/LeCroy93xx.h"
#include "models/Rhx6000.h"
#include "models/RhxInstruments.h"
#include "models/Tds300.h"

namespace zsim {

namespace {

struct Assignment {
    const char* address;
    const char* channel;
    WaveShape shape;
};

const Assignment kAssignments[] = {
    {"DEV1", "C1", WaveShape::Sine},           {"DEV1", "C2", WaveShape::RingingSquare},
    {"DEV1", "C3", WaveShape::Ramp},           {"DEV1", "C4", WaveShape::DecayingBurst},
    {"DEV2", "C1", WaveShape::Ramp},           {"DEV2", "C2", WaveShape::DecayingBurst},
    {"DEV3", "CH1", WaveShape::Sine},          {"DEV3", "CH2", WaveShape::RingingSquare},
    {"DEV3", "REF1", WaveShape::Ramp},         {"DEV4", "CH1", WaveShape::Sine},
    {"DEV4", "CH2", WaveShape::RingingSquare}, {"DEV5", "CH1", WaveShape::Sine},
    {"DEV5", "CH2", WaveShape::DecayingBurst}, {"DEV5", "MATH1", WaveShape::RingingSquare},
    {"DEV5", "REF1", WaveShape::Ramp},         {"DEV5", "REF2", WaveShape::Ramp},
    {"DEV6", "CH1", WaveShape::RingingSquare}, {"DEV6", "CH2", WaveShape::Ramp},
    {"DEV6", "MEM1", WaveShape::Sine},
};

// Instrument codes of a shape at a capture step: `levels` steps over the screen.
std::vector<uint32_t> Codes(WaveShape shape, size_t points, uint32_t levels, uint32_t step) {
    std::vector<uint32_t> codes;
    codes.reserve(points);
    for (double v : Generate(shape, points, 0.8, 0.02, DemoMotion(shape, step))) {
        codes.push_back(Quantise(v, levels));
    }
    return codes;
}

bool At(const Assignment& a, const char* address) {
    return std::string(a.address) == address;
}

void LoadLeCroy(LeCroy93xx& scope, const char* address, uint32_t step) {
    for (const Assignment& a : kAssignments) {
        if (!At(a, address)) {
            continue;
        }
        // 8-bit ADC code in the high byte as a signed value; the low byte is noise.
        std::vector<int16_t> words;
        uint32_t low = 0x5A;
        for (uint32_t code : Codes(a.shape, kDemoLeCroyRecord, 256, step)) {
            low = (low * 75 + 74) % 257;
            words.push_back(
                static_cast<int16_t>(static_cast<uint16_t>(((code ^ 0x80) << 8) | (low & 0xFF))));
        }
        scope.SetTrace(a.channel, std::move(words));
    }
}

void LoadRhx4403(Rhx4402Instrument& scope, uint32_t step) {
    for (const Assignment& a : kAssignments) {
        if (At(a, "DEV3")) {
            std::vector<uint16_t> words;
            for (uint32_t code : Codes(a.shape, Rhx4402Instrument::kWords, 65536, step)) {
                words.push_back(static_cast<uint16_t>(code));
            }
            scope.SetWaveform(a.channel, words);
        }
    }
}

template <class Scope>
void LoadRecords(Scope& scope, const char* address, uint32_t step) {
    for (const Assignment& a : kAssignments) {
        if (At(a, address)) {
            typename Scope::Record record{};
            const std::vector<uint32_t> codes = Codes(a.shape, record.size(), 256, step);
            for (size_t i = 0; i < record.size(); ++i) {
                record[i] = static_cast<uint8_t>(codes[i]);
            }
            scope.SetRecord(a.channel, record);
        }
    }
}

void LoadRvt8801(Rvt8800Instrument& scope, uint32_t step) {
    for (const Assignment& a : kAssignments) {
        if (At(a, "DEV6")) {
            std::vector<uint8_t> bytes;
            // Four points per sample: the plug-in adds them up.
            for (uint32_t code : Codes(a.shape, Rvt8800Instrument::kBytes, 256, step)) {
                bytes.push_back(static_cast<uint8_t>(code));
            }
            scope.SetWaveform(a.channel, bytes);
        }
    }
}

// A new instrument as the bench has it at a GPIB address (DEV1 to DEV6),
// before its signals are loaded; null for any other address.
std::shared_ptr<Instrument> NewScope(const std::string& address) {
    if (address == "DEV1" || address == "DEV2") {
        return std::make_shared<LeCroy93xx>(address == "DEV1" ? "9354AM" : "9350AM");
    }
    if (address == "DEV3") {
        auto scope = std::make_shared<Rhx4402Instrument>();
        scope->SetModelReply("RHX4403A\n");
        for (const Assignment& a : kAssignments) {
            if (At(a, "DEV3")) {
                scope->SetChannelOn(a.channel, true);
            }
        }
        return scope;
    }
    if (address == "DEV4") {
        auto scope = std::make_shared<Rhx6000>();
        scope->SetVerticalMode("DUAL");
        return scope;
    }
    if (address == "DEV5") {
        return std::make_shared<Tds300>("TDS 320");
    }
    if (address == "DEV6") {
        auto scope = std::make_shared<Rvt8800Instrument>();
        for (const Assignment& a : kAssignments) {
            if (At(a, "DEV6")) {
                scope->SetChannelOn(a.channel, true);
            }
        }
        return scope;
    }
    return nullptr;
}

// Puts the signals of `address` at `step` into a scope that NewScope made for it.
void LoadScope(Instrument& scope, const std::string& address, uint32_t step) {
    if (address == "DEV1" || address == "DEV2") {
        LoadLeCroy(static_cast<LeCroy93xx&>(scope), address.c_str(), step);
    } else if (address == "DEV3") {
        LoadRhx4403(static_cast<Rhx4402Instrument&>(scope), step);
    } else if (address == "DEV4") {
        LoadRecords(static_cast<Rhx6000&>(scope), "DEV4", step);
    } else if (address == "DEV5") {
        LoadRecords(static_cast<Tds300&>(scope), "DEV5", step);
    } else if (address == "DEV6") {
        LoadRvt8801(static_cast<Rvt8800Instrument&>(scope), step);
    }
}

// Where the bench's instruments stand: the GPIB ones, then the same families
// on serial ports at VISA's default rate (so that they answer without any
// setting), each showing what its GPIB twin shows, with the terminator a real
// one sends after its blocks.
struct Station {
    const char* resource;
    const char* twin;  // the GPIB address whose signals it shows
    bool serial;
    Terminator terminator;
};

const Station kStations[] = {
    {"GPIB0::1", "DEV1", false, Terminator::Lf}, {"GPIB0::2", "DEV2", false, Terminator::Lf},
    {"GPIB0::3", "DEV3", false, Terminator::Lf}, {"GPIB0::4", "DEV4", false, Terminator::Lf},
    {"GPIB0::5", "DEV5", false, Terminator::Lf}, {"GPIB0::6", "DEV6", false, Terminator::Lf},
    {"ASRL1", "DEV5", true, Terminator::Lf},     {"ASRL2", "DEV1", true, Terminator::CrLf},
    {"ASRL3", "DEV3", true, Terminator::None},   {"ASRL4", "DEV4", true, Terminator::Lf},
    {"ASRL5", "DEV6", true, Terminator::CrLf},
};

// The instruments of the installed bench, so that their signals can move.
struct Bench {
    std::vector<std::shared_ptr<Instrument>> scopes;

    Bench() {
        for (const Station& s : kStations) {
            scopes.push_back(NewScope(s.twin));
        }
        Load(0);
    }

    void Load(uint32_t step) {
        for (size_t i = 0; i < scopes.size(); ++i) {
            LoadScope(*scopes[i], kStations[i].twin, step);
        }
    }
};

// Guarded by the simulator's lock.
std::unique_ptr<Bench> g_bench;

}  // namespace

std::shared_ptr<Instrument> MakeDemoInstrument(const std::string& address) {
    std::string twin = address;
    for (const Station& s : kStations) {
        if (s.serial && "COM" + std::string(s.resource + 4) == address) {
            twin = s.twin;
        }
    }
    std::shared_ptr<Instrument> scope = NewScope(twin);
    if (scope) {
        LoadScope(*scope, twin, 0);
    }
    return scope;
}

void InstallDemoBench() {
    auto bench = std::make_unique<Bench>();
    for (size_t i = 0; i < bench->scopes.size(); ++i) {
        const Station& s = kStations[i];
        if (s.serial) {
            AddSerialInstrument(s.resource, bench->scopes[i], s.terminator);
        } else {
            AddInstrument(s.resource, bench->scopes[i]);
        }
    }
    WithLock([&] { g_bench = std::move(bench); });
}

Motion DemoMotion(WaveShape shape, uint32_t step) {
    Motion motion;
    if (step == 0) {
        return motion;
    }
    // A free-running signal walks one period in kDemoStepsPerPeriod captures;
    // the burst's trigger point jitters a little.
    const double along = static_cast<double>(step % kDemoStepsPerPeriod) / kDemoStepsPerPeriod;
    switch (shape) {
        case WaveShape::Sine:
            motion.shift = along / 3;
            break;
        case WaveShape::RingingSquare:
        case WaveShape::Ramp:
            motion.shift = along / 2;
            break;
        case WaveShape::DecayingBurst:
            motion.shift = 0.004 * (static_cast<int>(step * 7 % 5) - 2);
            break;
        case WaveShape::Flat:
            break;
    }
    motion.seed = 12345u + step * 2654435761u;
    return motion;
}

void SetDemoStep(uint32_t step) {
    WithLock([&] {
        if (g_bench) {
            g_bench->Load(step);
        }
    });
}

bool DemoShape(const std::string& address, const std::string& channel, WaveShape& shape) {
    for (const Assignment& a : kAssignments) {
        if (address == a.address && channel == a.channel) {
            shape = a.shape;
            return true;
        }
    }
    return false;
}

}  // namespace zsim

void zsim_InstallDemoBench() {
    zsim::InstallDemoBench();
}

void zsim_SetDemoStep(uint32_t step) {
    zsim::SetDemoStep(step);
}

void zsim_SetRecording(int on) {
    zsim::SetRecording(on != 0);
}
