// The demonstration bench as one table: its order, that every family has an
// instrument on it, its C entries for the host tool, and README.md's list of
// it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DemoBench.h"
#include "ZvdsFamilies.h"

namespace {

using zsim::DemoRow;
using zsim::DemoRows;

// Drops the leading '|', splits on '|' and trims spaces. Because getline yields no empty field
// after a final '|', "| a | b |" gives {"a", "b"}, and an all-space cell gives "".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        const size_t first = cell.find_first_not_of(' ');
        const size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

// The rows of README.md's table whose header starts "| address | resource |".
std::vector<std::vector<std::string>> ReadmeBench() {
    std::ifstream readme(ZVDS_README_PATH);
    EXPECT_TRUE(readme.good()) << ZVDS_README_PATH;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        // rfind at position 0 is a prefix test, so only a line that starts with this header opens
        // the table.
        if (line.rfind("| address | resource |", 0) == 0) {
            inTable = true;
            // The separator row below the header is read and skipped, so it never becomes a row.
            std::getline(readme, line);  // |---|...
            continue;
        }
        // The first line after the table that does not start with '|' ends it. The break means any
        // later table is never read.
        if (inTable && line.rfind("|", 0) != 0) {
            break;
        }
        if (inTable) {
            rows.push_back(Cells(line));
        }
    }
    return rows;
}

// The README rows must match DemoRows in order and have six cells each. For GPIB rows the
// terminator cell is "-"; for serial rows the last cell is "as " followed by the twin's address
// instead of the signals text.
TEST(DemoBench, ReadmeListsExactlyTheExportedRows) {
    const auto readme = ReadmeBench();
    const std::vector<DemoRow>& rows = DemoRows();
    ASSERT_EQ(readme.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DemoRow& row = rows[i];
        SCOPED_TRACE(row.address);
        ASSERT_EQ(readme[i].size(), 6u);
        EXPECT_EQ(readme[i][0], row.address);
        EXPECT_EQ(readme[i][1], row.resource);
        EXPECT_EQ(readme[i][2], row.plugin);
        EXPECT_EQ(readme[i][3], row.instrument);
        EXPECT_EQ(readme[i][4], row.serial ? zsim::TerminatorName(row.terminator) : "-");
        EXPECT_EQ(readme[i][5], row.serial ? "as " + row.twin : zsim::DemoSignalsText(row));
    }
}

TEST(DemoBench, GpibThenSerialEachInOrder) {
    std::vector<std::string> addresses;
    for (const DemoRow& row : DemoRows()) {
        addresses.push_back(row.address);
        // Everything after the three-letter prefix is the number: "DEV6" gives "GPIB0::6::INSTR"
        // and "COM5" gives "ASRL5::INSTR".
        const std::string number = row.address.substr(3);
        EXPECT_EQ(row.resource,
                  row.serial ? "ASRL" + number + "::INSTR" : "GPIB0::" + number + "::INSTR");
        // A row is serial exactly when its address starts with "COM".
        EXPECT_EQ(row.serial, row.address.rfind("COM", 0) == 0) << row.address;
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"DEV1", "DEV2", "DEV3", "DEV4", "DEV5", "DEV6",
                                                   "COM1", "COM2", "COM3", "COM4", "COM5"}));
}

// Checks both directions: each family in kFamilies needs at least one GPIB row and one serial row
// whose plugin is its short name, and every bench row's plugin must be one of those families.
TEST(DemoBench, EveryFamilyOnGpibAndOnASerialLine) {
    std::set<std::string> families;
    for (const auto& family : zvds_families::kFamilies) {
        families.insert(family.shortName);
        const std::vector<DemoRow> rows = zsim::DemoRowsOf(family.shortName);
        bool gpib = false, serial = false;
        for (const DemoRow& row : rows) {
            EXPECT_EQ(row.plugin, family.shortName);
            (row.serial ? serial : gpib) = true;
        }
        EXPECT_TRUE(gpib) << family.shortName;
        EXPECT_TRUE(serial) << family.shortName;
    }
    for (const DemoRow& row : DemoRows()) {
        EXPECT_EQ(families.count(row.plugin), 1u) << row.address << " " << row.plugin;
    }
    // A name that matches no family yields no rows.
    EXPECT_TRUE(zsim::DemoRowsOf("nothing").empty());
}

// Every row, GPIB ones included, must name a twin that MakeDemoInstrument accepts. Both must give
// the same identity and the same wave shape on each of the row's signal channels.
TEST(DemoBench, SerialRowsShowTheirTwin) {
    for (const DemoRow& row : DemoRows()) {
        SCOPED_TRACE(row.address);
        auto instrument = zsim::MakeDemoInstrument(row.address);
        ASSERT_NE(instrument, nullptr);
        auto twin = zsim::MakeDemoInstrument(row.twin);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(instrument->Identity(), twin->Identity());
        // The two shapes are reused across channels; each pair is filled by DemoShape before it is
        // compared.
        zsim::WaveShape shape{}, twinShape{};
        for (const zsim::DemoSignal& s : row.signals) {
            EXPECT_TRUE(zsim::DemoShape(row.address, s.channel, shape));
            EXPECT_TRUE(zsim::DemoShape(row.twin, s.channel, twinShape));
            EXPECT_EQ(shape, twinShape);
        }
    }
    // Lookup is by exact address: an address past the bench and a lower-case one both give
    // nullptr.
    EXPECT_EQ(zsim::MakeDemoInstrument("DEV7"), nullptr);
    EXPECT_EQ(zsim::MakeDemoInstrument("dev1"), nullptr);
}

// The C entries must reproduce DemoRows field by field. The terminator field is "" for GPIB rows,
// unlike the README's "-".
TEST(DemoBench, TheToolsEntriesGiveTheSameTable) {
    const std::vector<DemoRow>& rows = DemoRows();
    ASSERT_EQ(zsim_DemoRowCount(), rows.size());
    std::vector<std::string> tour;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DemoRow& row = rows[i];
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "address")), row.address);
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "resource")), row.resource);
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "plugin")), row.plugin);
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "instrument")), row.instrument);
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "signals")), zsim::DemoSignalsText(row));
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "terminator")),
                  row.serial ? zsim::TerminatorName(row.terminator) : "");
        EXPECT_EQ(std::string(zsim_DemoRowField(i, "tour")), row.tour);
        if (!row.tour.empty()) {
            tour.push_back(row.address);
        }
        // An unknown field name gives nullptr rather than an empty string.
        EXPECT_EQ(zsim_DemoRowField(i, "colour"), nullptr);
    }
    // An index equal to the row count is out of range and gives nullptr, as does a null field
    // name.
    EXPECT_EQ(zsim_DemoRowField(rows.size(), "address"), nullptr);
    EXPECT_EQ(zsim_DemoRowField(0, nullptr), nullptr);
    // zvds demo visits every GPIB instrument and one serial line.
    EXPECT_EQ(tour,
              (std::vector<std::string>{"DEV1", "DEV2", "DEV3", "DEV4", "DEV5", "DEV6", "COM1"}));
}

}  // namespace
