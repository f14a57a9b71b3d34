/*
 * Builds the demonstration bench from the stations that model files register. Build turns each
 * station and its serial twins into rows, sorts them GPIB first, then by address number, and
 * TheTable keeps the result for the life of the process. Each row is stored alongside a pointer to
 * its registration and its signal text. MakeRow creates an instrument for a row, and Load fills
 * its channels with either volt signals or integer records. InstallDemoBench binds every row's
 * instrument to its resource and keeps them in g_bench under the simulator's lock, so that
 * SetDemoStep and SetDemoScale can later move or rescale the installed instruments.
 */
#include "DemoBench.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Control.h"
#include "DemoRegistry.h"
#include "ResourceName.h"

namespace zsim {

namespace {

// A station as its model file registered it, with its scale where it has one.
struct Registered {
    DemoStation station;
    // A scaled.points of 0 marks a station loaded with integer records from station.record; any
    // other value means it is given volts.
    DemoScaled scaled;
};

// Every registration so far; built before any bench is asked for.
std::vector<Registered>& Stations() {
    static auto* stations = new std::vector<Registered>;  // outlives every static user
    return *stations;
}

const char* ShapeName(WaveShape shape) {
    switch (shape) {
        case WaveShape::Sine:
            return "sine";
        case WaveShape::RingingSquare:
            return "ringing square";
        case WaveShape::Ramp:
            return "ramp";
        case WaveShape::DecayingBurst:
            return "decaying burst";
        case WaveShape::Flat:
            return "flat";
    }
    // Reached only for a value outside the listed shapes.
    return "?";
}

// "COM3" -> 3: the number after the interface's letters.
unsigned AddressNumber(const std::string& address) {
    // With no digit the number is 0; otherwise stoul reads the digits that follow, so "DEV12"
    // gives 12.
    const size_t digits = address.find_first_of("0123456789");
    return digits == std::string::npos ? 0
                                       : static_cast<unsigned>(std::stoul(address.substr(digits)));
}

// The rows with the station each one stands for, in the bench's order.
struct Table {
    std::vector<DemoRow> rows;
    // Same index as rows: the registration each row came from, which a twin row shares with its
    // GPIB row.
    std::vector<const Registered*> stations;
    std::vector<std::string> signals;  // DemoSignalsText of each row, for the C entry
};

// Table construction reads Stations() once, so a registration made after the first TheTable call
// never appears in the bench.
Table Build() {
    struct Entry {
        DemoRow row;
        const Registered* station;
    };
    std::vector<Entry> entries;
    for (const Registered& r : Stations()) {
        const DemoStation& s = r.station;
        DemoRow row;
        row.address = s.address;
        row.resource = zvds::FullResourceName(s.address);
        row.plugin = s.plugin;
        row.instrument = s.instrument;
        row.tour = s.tour;
        row.signals = s.signals;
        row.twin = s.address;
        // The twin rows reuse this row, so they keep its plugin, instrument, signals and twin (the
        // GPIB address), and override only the address, resource, tour, serial flag and
        // terminator.
        entries.push_back({row, &r});
        for (const DemoStation::Twin& t : s.twins) {
            row.address = t.address;
            row.resource = zvds::FullResourceName(t.address);
            row.tour = t.tour;
            row.serial = true;
            row.terminator = t.terminator;
            entries.push_back({row, &r});
        }
    }
    // GPIB before serial, each by number: the order does not depend on the
    // order in which the model files registered.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // For example, DEV5, COM1 and DEV2 sort to DEV2, DEV5, COM1. Rows with equal numbers keep
        // their registration order because the sort is stable.
        if (a.row.serial != b.row.serial) {
            return !a.row.serial;
        }
        return AddressNumber(a.row.address) < AddressNumber(b.row.address);
    });
    Table table;
    for (const Entry& e : entries) {
        table.rows.push_back(e.row);
        table.stations.push_back(e.station);
        table.signals.push_back(DemoSignalsText(e.row));
    }
    return table;
}

const Table& TheTable() {
    // Built on the first call and never freed, so pointers into its strings stay valid for the C
    // entries.
    static const Table* table = new Table(Build());
    return *table;
}

// The row at `address`; -1 when there is none.
long RowOf(const std::string& address) {
    // The address must match exactly, including case, and the first matching row wins.
    const std::vector<DemoRow>& rows = TheTable().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].address == address) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// The records of each station's signals at one step, worked out once for
// all the rows that show them (a GPIB row and its serial twins).
class StepRecords {
public:
    // Records are cached by station pointer, so a GPIB row and its serial twins at the same step
    // share one computation.
    explicit StepRecords(uint32_t step) : m_step(step) {}

    // The records of `station`'s signals, in the order of its signals.
    const std::vector<std::vector<int32_t>>& Of(const DemoStation& station) {
        auto found = m_records.find(&station);
        if (found == m_records.end()) {
            std::vector<std::vector<int32_t>> records;
            for (const DemoSignal& s : station.signals) {
                // Load calls Of only for stations with no scaled points, so record is not called
                // for a station that is given volts.
                records.push_back(station.record(s.shape, m_step));
            }
            found = m_records.emplace(&station, std::move(records)).first;
        }
        return found->second;
    }

private:
    uint32_t m_step;
    std::map<const DemoStation*, std::vector<std::vector<int32_t>>> m_records;
};

// Puts the signals of row `i` into its instrument as `records` has them (or,
// for an instrument given its signals in volts, as they are at `step`).
void Load(Instrument& instrument, size_t i, StepRecords& records, uint32_t step) {
    const Registered& r = *TheTable().stations[i];
    // A scaled station gets a Signal per channel built from the channel's first scale, and the
    // instrument digitises it at whatever scale it holds now. The `records` argument is unused on
    // this path.
    if (r.scaled.points > 0) {
        for (const DemoSignal& s : r.station.signals) {
            instrument.SetSignal(s.channel, r.scaled.points,
                                 DemoVolts(s.shape, step, r.scaled.Of(s.channel)));
        }
        return;
    }
    // codes[j] belongs to signals[j], since Of builds them in the station's signal order.
    const std::vector<std::vector<int32_t>>& codes = records.Of(r.station);
    for (size_t j = 0; j < r.station.signals.size(); ++j) {
        instrument.SetRecord(r.station.signals[j].channel, codes[j]);
    }
}

// A new instrument of row `i` with its signals at `step`.
std::shared_ptr<Instrument> MakeRow(size_t i, StepRecords& records, uint32_t step) {
    const Table& table = TheTable();
    const Registered& r = *table.stations[i];
    // Each row, twin or not, gets its own instrument, so scaling DEV5 leaves its serial twins
    // unchanged.
    std::shared_ptr<Instrument> instrument = r.station.make(table.rows[i].signals);
    // The scales must be in place before Load, because SetSignal digitises with the instrument's
    // current scale.
    if (r.scaled.points > 0) {
        for (const DemoSignal& s : r.station.signals) {
            instrument->SetScale(s.channel, r.scaled.Of(s.channel));
        }
    }
    Load(*instrument, i, records, step);
    return instrument;
}

// The instruments of the installed bench, so that their signals can move.
struct Bench {
    std::vector<std::shared_ptr<Instrument>> instruments;

    Bench() {
        // One StepRecords is shared by all rows, so twins reuse their GPIB row's records.
        StepRecords records(0);
        for (size_t i = 0; i < TheTable().rows.size(); ++i) {
            instruments.push_back(MakeRow(i, records, 0));
        }
    }

    void Move(uint32_t step) {
        // A scaled instrument gets a new signal here but keeps any scale set since installation.
        StepRecords records(step);
        for (size_t i = 0; i < instruments.size(); ++i) {
            Load(*instruments[i], i, records, step);
        }
    }
};

// Guarded by the simulator's lock.
std::unique_ptr<Bench> g_bench;

}  // namespace

DemoRegistration::DemoRegistration(DemoStation station, DemoScaled scaled) {
    // Runs during static initialisation in an unspecified order across files, which is why Build
    // sorts the rows.
    Stations().push_back(Registered{std::move(station), scaled});
}

std::vector<int32_t> DemoCodes(WaveShape shape, size_t points, uint32_t levels, uint32_t step) {
    std::vector<int32_t> codes;
    codes.reserve(points);
    // Uses the same 0.8 and 0.02 figures that DemoVolts applies, and quantises each value to
    // `levels` steps.
    for (double v : Generate(shape, points, 0.8, 0.02, DemoMotion(shape, step))) {
        codes.push_back(static_cast<int32_t>(Quantise(v, levels)));
    }
    return codes;
}

const std::vector<DemoRow>& DemoRows() {
    return TheTable().rows;
}

std::vector<DemoRow> DemoRowsOf(const std::string& plugin) {
    std::vector<DemoRow> rows;
    for (const DemoRow& row : DemoRows()) {
        if (row.plugin == plugin) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::string DemoSignalsText(const DemoRow& row) {
    std::string text;
    for (const DemoSignal& s : row.signals) {
        // A separator goes only between entries; a row with no signals gives "".
        text += (text.empty() ? "" : ", ") + s.channel + " " + ShapeName(s.shape);
    }
    return text;
}

std::shared_ptr<Instrument> MakeDemoInstrument(const std::string& address) {
    // The new instrument is bound to no resource and is not part of g_bench.
    const long i = RowOf(address);
    if (i < 0) {
        return nullptr;
    }
    StepRecords records(0);
    return MakeRow(static_cast<size_t>(i), records, 0);
}

void InstallDemoBench() {
    // The bench is built and its resources are bound outside the lock; only the hand-over to
    // g_bench is done under it. Serial rows take the default rate.
    auto bench = std::make_unique<Bench>();
    const std::vector<DemoRow>& rows = DemoRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].serial) {
            AddSerialInstrument(rows[i].resource, bench->instruments[i], rows[i].terminator);
        } else {
            AddInstrument(rows[i].resource, bench->instruments[i]);
        }
    }
    WithLock([&] { g_bench = std::move(bench); });
}

Signal DemoVolts(WaveShape shape, uint32_t step, const ChannelScale& scale) {
    // For example, 0.5 V/div, 1 ms/div and a 0.2 V offset give a 10 ms screen, an amplitude of 1.6
    // V, noise of 0.04 V and a centre of -0.2 V.
    const double screen = 10 * scale.secondsPerDivision;
    const double amplitude = 0.8 * 4 * scale.voltsPerDivision;
    const double noise = 0.02 * 4 * scale.voltsPerDivision;
    const double centre = -scale.offset;
    const Motion motion = DemoMotion(shape, step);
    return [=](double seconds, size_t point) {
        // Time is measured in screen widths from the left edge: for a 10 ms screen, -5 ms gives 0
        // and 0 s (the trigger) gives 0.5, before the shift is added.
        const double t = (seconds + screen / 2) / screen + motion.shift;
        return centre + amplitude * ShapeAt(shape, t) + noise * PointNoise(motion.seed, point);
    };
}

bool SetDemoScale(const std::string& address, const std::string& channel,
                  const ChannelScale& scale) {
    // The table does not change once built, so the lookup needs no lock. Returns false when the
    // bench is not installed or the instrument rejects the channel.
    const long i = RowOf(address);
    bool set = false;
    WithLock([&] {
        if (g_bench && i >= 0) {
            set = g_bench->instruments[static_cast<size_t>(i)]->SetScale(channel, scale);
        }
    });
    return set;
}

Motion DemoMotion(WaveShape shape, uint32_t step) {
    Motion motion;
    if (step == 0) {
        // Step 0 keeps Motion's defaults, so the installed bench and DemoMotion(shape, 0) agree.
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
            // step * 7 % 5 lies in 0..4, so the shift takes one of -0.008, -0.004, 0, 0.004 and
            // 0.008; step 2 gives 14 % 5 = 4 and a shift of 0.008.
            motion.shift = 0.004 * (static_cast<int>(step * 7 % 5) - 2);
            break;
        case WaveShape::Flat:
            break;
    }
    // The multiplier is odd, so its product wraps as a bijection modulo 2^32 and distinct steps
    // give distinct seeds.
    motion.seed = 12345u + step * 2654435761u;
    return motion;
}

void SetDemoStep(uint32_t step) {
    WithLock([&] {
        // Does nothing before InstallDemoBench.
        if (g_bench) {
            g_bench->Move(step);
        }
    });
}

bool DemoShape(const std::string& address, const std::string& channel, WaveShape& shape) {
    const long i = RowOf(address);
    if (i < 0) {
        return false;
    }
    // Twin rows carry their GPIB row's signals, so a serial address answers the same as its twin.
    for (const DemoSignal& s : DemoRows()[static_cast<size_t>(i)].signals) {
        if (s.channel == channel) {
            shape = s.shape;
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

size_t zsim_DemoRowCount() {
    return zsim::DemoRows().size();
}

const char* zsim_DemoRowField(size_t row, const char* field) {
    const auto& table = zsim::DemoRows();
    if (row >= table.size() || field == nullptr) {
        return nullptr;
    }
    const zsim::DemoRow& r = table[row];
    const std::string name = field;
    if (name == "address") {
        return r.address.c_str();
    }
    if (name == "resource") {
        return r.resource.c_str();
    }
    if (name == "plugin") {
        return r.plugin.c_str();
    }
    if (name == "instrument") {
        return r.instrument.c_str();
    }
    if (name == "tour") {
        return r.tour.c_str();
    }
    if (name == "signals") {
        // Taken from the stored table rather than from DemoSignalsText, whose temporary string
        // would not outlive this call.
        return zsim::TheTable().signals[row].c_str();
    }
    if (name == "terminator") {
        // Empty for a GPIB row and for a row without signals.
        return r.serial ? zsim::TerminatorName(r.terminator) : "";
    }
    if (name == "channel") {
        return r.signals.empty() ? "" : r.signals.front().channel.c_str();
    }
    return nullptr;
}

int zsim_SetDemoScale(const char* address, const char* channel, double voltsPerDivision,
                      double offset, double secondsPerDivision) {
    if (address == nullptr || channel == nullptr) {
        // Null arguments give 0 without touching the bench.
        return 0;
    }
    zsim::ChannelScale scale;
    scale.voltsPerDivision = voltsPerDivision;
    scale.offset = offset;
    scale.secondsPerDivision = secondsPerDivision;
    return zsim::SetDemoScale(address, channel, scale) ? 1 : 0;
}

void zsim_SetRecording(int on) {
    // Any non-zero value switches recording on.
    zsim::SetRecording(on != 0);
}
