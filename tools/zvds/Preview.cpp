/*
 * Computes round axis ticks and a one-line block-character preview of samples, both from their
 * arguments alone.
 */
#include "Plot.h"

#include <algorithm>
#include <cstdio>

namespace zvds_tool {

std::vector<size_t> RoundTicks(size_t last, size_t wanted) {
    std::vector<size_t> ticks;
    if (wanted == 0) {
        wanted = 1;
    }
    // Tries steps 1, 2, 5, 10, 20, 50 and so on until last/step is at most `wanted`. Example: last
    // 1000, wanted 8: 100 gives 10, which is too many, and 200 gives 5, so the ticks are 0, 200,
    // ..., 1000.
    size_t step = 1;
    for (size_t power = 1;; power *= 10) {
        step = power;
        if (last / step <= wanted) {
            break;
        }
        step = 2 * power;
        if (last / step <= wanted) {
            break;
        }
        step = 5 * power;
        if (last / step <= wanted) {
            break;
        }
    }
    // A `last` of 0 still yields the single tick 0.
    for (size_t value = 0; value <= last; value += step) {
        ticks.push_back(value);
    }
    return ticks;
}

std::string Preview(const std::vector<uint16_t>& samples, size_t width, uint32_t fullScale) {
    static const char* const kBlocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                          "\u2585", "\u2586", "\u2587", "\u2588"};
    std::string line;
    if (samples.empty() || width == 0) {
        return line;
    }
    const double scale = fullScale + 1.0;
    for (size_t col = 0; col < width; ++col) {
        // Each column averages its share of the samples. With fewer samples than columns, `to` is
        // raised to from+1, so a sample repeats across columns and the division below never uses
        // zero.
        const size_t from = col * samples.size() / width;
        const size_t to = std::max(from + 1, (col + 1) * samples.size() / width);
        double sum = 0;
        for (size_t i = from; i < to && i < samples.size(); ++i) {
            sum += samples[i];
        }
        const double mean = sum / static_cast<double>(to - from);
        // Dividing by fullScale+1 splits the code range into eight equal bands; the clamp covers
        // samples above fullScale.
        int level = static_cast<int>(mean / scale * 8);
        line += kBlocks[std::min(7, std::max(0, level))];
    }
    return line;
}

}  // namespace zvds_tool
