/*
 * Produces the waveform values the simulated instruments put on screen. Value gives each shape's
 * noiseless level at a screen position t from 0 to 1. Generate samples it at evenly spaced t,
 * scales it by the amplitude, shifts it by the motion and adds noise drawn in order from a seeded
 * generator. PointNoise instead ties noise to a point index, and Quantise maps -1..1 onto integer
 * codes.
 */
#include "Waveforms.h"

#include <cmath>

namespace zsim {

namespace {
const double kPi = 3.14159265358979323846;

// A small fixed generator, so traces are the same from run to run.
struct Noise {
    uint32_t state;
    double Next() {
        // Each call advances the 32-bit state with wrapping arithmetic; the top 24 bits divided by
        // 2^24 give 0..1, mapped to -1 up to (but excluding) 1.
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0) * 2.0 - 1.0;
    }
};

double Value(WaveShape shape, double t) {
    switch (shape) {
        case WaveShape::Sine:
            return std::sin(2 * kPi * 3 * t);
        case WaveShape::RingingSquare: {
            const double period = 0.5;
            // Example at t = 0.3: phase 0.6 puts it in the low half (level -0.7), sinceEdge is
            // 0.05, ring is 0.3*e^-3*cos(4π) ≈ 0.015, and it is subtracted, giving about -0.715;
            // the ring is negated in the low half so overshoot follows the edge's direction.
            const double phase = std::fmod(t, period) / period;
            const double level = phase < 0.5 ? 0.7 : -0.7;
            const double sinceEdge = (phase < 0.5 ? phase : phase - 0.5) * period;
            const double ring =
                0.3 * std::exp(-sinceEdge * 60) * std::cos(2 * kPi * 40 * sinceEdge);
            return level + (phase < 0.5 ? ring : -ring);
        }
        case WaveShape::Ramp:
            return std::fmod(t * 2, 1.0) * 2 - 1;
        case WaveShape::DecayingBurst:
            return t < 0.1 ? 0.0 : std::exp(-(t - 0.1) * 4) * std::sin(2 * kPi * 10 * (t - 0.1));
        case WaveShape::Flat:
            return 0.0;
    }
    return 0.0;
}
}  // namespace

std::vector<double> Generate(WaveShape shape, size_t points, double amplitude, double noise,
                             Motion motion) {
    std::vector<double> values(points);
    Noise random{motion.seed};
    for (size_t i = 0; i < points; ++i) {
        // t runs over 0..1 inclusive: 5 points give 0, 0.25, 0.5, 0.75, 1; a single point takes t
        // = 0. Noise is drawn in point order, so the same seed repeats the same trace.
        const double t = points > 1 ? static_cast<double>(i) / static_cast<double>(points - 1) : 0;
        values[i] = amplitude * Value(shape, t + motion.shift) + noise * random.Next();
    }
    return values;
}

double ShapeAt(WaveShape shape, double t) {
    return Value(shape, t);
}

double PointNoise(uint32_t seed, size_t point) {
    // A mixing of seed and point (an integer hash), spread over -1..1.
    uint32_t x = seed ^ (static_cast<uint32_t>(point) * 0x9E3779B9u);
    // Xor-shifts and multiplies spread every input bit across x; only seed and point enter, so the
    // value never depends on earlier calls.
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return (static_cast<double>(x >> 8) / 16777216.0) * 2.0 - 1.0;
}

uint32_t Quantise(double value, uint32_t levels) {
    // Example with 256 levels: 0 scales to 127.5 and lround gives 128; -1 gives 0; anything above
    // 1 clamps to 255.
    const double scaled = (value + 1.0) / 2.0 * (levels - 1);
    if (scaled <= 0) {
        return 0;
    }
    if (scaled >= levels - 1) {
        return levels - 1;
    }
    return static_cast<uint32_t>(std::lround(scaled));
}

}  // namespace zsim
