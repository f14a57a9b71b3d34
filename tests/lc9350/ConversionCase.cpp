// The LeCroy conversion beside its plainest form (ConversionCases.h), and
// replies of every shape the conversion must take apart.
#include <algorithm>
#include <string>
#include <vector>

#include "ConversionCases.h"
#include "LeCroyConversion.h"
#include "LeCroyReplies.h"
#include "Messages.h"

namespace {

// LeCroy: anything, then "#", a digit n, n digits, then the block: a WAVEDESC
// descriptor (its length at byte 36, the point count at byte 116, both most
// significant byte first) and 16-bit points. Sample s is floor(16 x mean) of
// the codes of points 12s .. 12s+11 (the first byte of a point with its top
// bit inverted), at most 12288 points; a last, incomplete group gives its
// plain sum. A trace without points clears the 1024 samples (1304); a reply
// that cannot be interpreted within the bytes received leaves them (1236).
int32_t Reference(const uint8_t* reply, size_t received, uint16_t* samples) {
    if (reply == nullptr) {
        return zvds::kMsgBadResponse;
    }
    size_t hash = 0;
    while (hash < received && reply[hash] != '#') {
        ++hash;
    }
    if (hash + 1 >= received || reply[hash + 1] < '0' || reply[hash + 1] > '9') {
        return zvds::kMsgBadResponse;
    }
    const size_t start = hash + 2 + (reply[hash + 1] - '0');
    if (start + 120 > received) {
        return zvds::kMsgBadResponse;
    }
    const uint8_t* block = reply + start;
    const size_t available = received - start;
    uint32_t descriptor = 0;
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) {
        descriptor = descriptor * 256 + block[36 + i];
        count = count * 256 + block[116 + i];
    }
    if (descriptor > available || count >= 0x80000000u) {
        return zvds::kMsgBadResponse;
    }
    const size_t points = std::min<size_t>(count, 12288);
    if (descriptor + 2 * points > available) {
        return zvds::kMsgBadResponse;
    }
    for (int s = 0; s < 1024; ++s) {
        samples[s] = 0;
    }
    if (count == 0) {
        return zvds::kMsgNoSuchChannel;
    }
    const uint8_t* data = block + descriptor;
    for (size_t first = 0; first < points; first += 12) {
        const size_t last = std::min<size_t>(first + 12, points);
        unsigned sum = 0;
        for (size_t p = first; p < last; ++p) {
            sum += data[2 * p] ^ 0x80u;
        }
        const bool full = last - first == 12;
        samples[first / 12] = static_cast<uint16_t>(full ? 16 * sum / 12 : sum);
    }
    return 0;
}

// Point counts around the group of twelve, around 16 groups (the AVX2
// version's step) and around the 12288 points asked for.
const uint32_t kCounts[] = {0,    1,     11,    12,    13,    23,    24,    25,
                            191,  192,   193,   204,   383,   384,   385,   1000,
                            6144, 12096, 12228, 12276, 12287, 12288, 12289, 20000};

// A reply whose descriptor length field tells the truth, with a line feed.
std::string Reply(const std::string& points, uint32_t count, size_t descriptor,
                  const std::string& before = "C1:WF ALL,") {
    return ztest::LeCroyBlockReply(points, static_cast<uint32_t>(descriptor), count, descriptor,
                                   before) +
           "\n";
}

std::vector<ztest::ShapedReply> Replies(std::mt19937& random) {
    std::vector<ztest::ShapedReply> replies;
    // More points sent than counted, the count exactly, or too few.
    for (const uint32_t count : kCounts) {
        const size_t points = std::min<uint32_t>(count, 12288);
        for (int round = 0; round < 4; ++round) {
            const size_t sent = round == 3 ? (points == 0 ? 0 : points - 1) : points + round;
            replies.push_back({"random, count " + std::to_string(count),
                               Reply(ztest::RandomBytes(random, 2 * sent), count, 120 + 7 * round),
                               false, false});
        }
    }
    for (const uint32_t count : {12u, 192u, 12288u, 12276u, 7u}) {
        for (const auto& pattern : ztest::EdgePatterns(2 * count)) {
            replies.push_back({pattern.first + ", count " + std::to_string(count),
                               Reply(pattern.second, count, 346), false, false});
        }
    }
    replies.push_back(
        {"every length", Reply(ztest::RandomBytes(random, 2 * 200), 200, 160, "x"), true, false});
    // The points end at the last byte received.
    for (const uint32_t count : {12u, 192u, 385u, 12288u}) {
        std::string reply = Reply(ztest::RandomBytes(random, 2 * count), count, 346);
        reply.pop_back();
        replies.push_back(
            {"ends with the points, count " + std::to_string(count), reply, false, true});
    }
    const std::string points = ztest::RandomBytes(random, 2 * 48);
    for (const char* text : {"no block at all", "#", "#x", "#0"}) {
        replies.push_back({text, text, false, false});
    }
    for (const uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        replies.push_back(
            {"count " + std::to_string(count), Reply(points, count, 120), false, false});
    }
    replies.push_back({"descriptor longer than everything",
                       ztest::LeCroyBlockReply(points, 0xFFFFFFFF, 48, 120) + "\n", false, false});
    for (int i = 0; i < 200; ++i) {
        std::string reply = ztest::RandomBytes(random, 1 + random() % 700);
        if (i % 2 == 0) {
            reply[random() % reply.size()] = '#';
        }
        replies.push_back({"random bytes", reply, false, false});
    }
    return replies;
}

ztest::ConversionCase Case() {
    ztest::ConversionCase c{};
    c.convert = zvds::lc9350::ConvertWaveformReply;  // 0 or a message number already
    c.reference = Reference;
    c.points = zvds::lc9350::kSamples;
    c.writesOnFailure = zvds::kMsgNoSuchChannel;  // a trace without points: cleared
    c.replies = Replies;
    return c;
}

}  // namespace

ZTEST_CONVERSION_CASE(lc9350, Case());
