// Signals that look like a real bench, for the simulated instruments: values
// from -1 to 1 over one screen, t from 0 to 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SimApi.h"

namespace zsim {

enum class WaveShape {
    Sine,           // three periods, a little noise
    RingingSquare,  // two periods, overshoot that rings down after each edge
    Ramp,           // sawtooth, two periods
    DecayingBurst,  // a tone burst whose envelope decays
    Flat,           // a quiet line at 0 with noise
};

// How far a signal has moved from its first capture: a shift along the
// screen (in t) and the seed of its noise.
struct Motion {
    double shift = 0;
    uint32_t seed = 12345;
};

// `points` values of the shape. The same motion gives the same values.
ZSIM_API std::vector<double> Generate(WaveShape shape, size_t points, double amplitude = 0.8,
                                      double noise = 0.02, Motion motion = Motion());

// Quantises -1..1 to 0..(levels - 1), clamped.
ZSIM_API uint32_t Quantise(double value, uint32_t levels);

// The shape's value at t (one screen is 0 to 1), without noise.
ZSIM_API double ShapeAt(WaveShape shape, double t);
// Noise of -1 to 1 that belongs to a point: the same seed and point give the
// same value, whatever else is asked.
ZSIM_API double PointNoise(uint32_t seed, size_t point);

}  // namespace zsim
