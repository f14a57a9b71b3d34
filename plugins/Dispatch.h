// A run-time choice of instruction set for the conversions.
//
// The plug-ins are built for the x86 baseline (SSE2 on x86-64), so that they
// load on any PC the host runs on. A conversion may add versions for AVX2
// (Intel since 2013, AMD since 2015) and AVX-512BW (Intel Xeon since 2017 and
// some desktop generations, AMD since 2022) beside its plain one and let the
// CPU choose at run time:
//
//     namespace {
//     bool BytesPlain(const uint8_t* reply, size_t received, uint16_t* samples) {...}
//     #if ZVDS_HAVE_AVX2
//     ZVDS_AVX2 bool BytesAvx2(const uint8_t* reply, size_t received, uint16_t* samples) {...}
//     #endif
//     }  // namespace
//
//     ZVDS_DISPATCH(bool, ConvertBytes, (const uint8_t* reply, size_t received, uint16_t* samples),
//                   (reply, received, samples), BytesAvx2, BytesPlain)
//
// defines `bool ConvertBytes(...)` (external linkage, as the family's header
// declares it; inside an unnamed namespace, internal) calling the AVX2
// version on a CPU and operating system with AVX2, the plain one elsewhere.
// ZVDS_DISPATCH_512(..., Avx512, Avx2, Plain) adds a version for AVX-512BW,
// written under #if ZVDS_HAVE_AVX512 and marked ZVDS_AVX512. Every version
// must give the same result bit for bit; the tests and fuzz targets compare
// them with each family's reference loop (tests/conversion/ConversionCases.h).
//
// How the version is chosen:
// - GCC or clang on x86 Linux with glibc: GCC's function multi-versioning,
//   target("default"), target("avx2") (and the AVX-512 target) versions of
//   one function, which the compiler turns into an ifunc: the dynamic linker
//   resolves it once, when the plug-in is loaded, and no check is left on
//   the call. The versions and their resolver are local symbols: a plug-in
//   still exports only its eight functions.
// - GCC or clang on other x86 targets (mingw: Windows has no ifunc), and in
//   ThreadSanitizer builds (whose instrumented ifunc resolver would run
//   before the sanitizer's start in a program): the first call asks the CPU
//   (__builtin_cpu_supports, which also checks that the operating system
//   saves the AVX and AVX-512 registers) and keeps the function chosen in a
//   function-local static, which C++ initialises exactly once even when
//   several threads make the first call together.
// - Anything else (other processors, other compilers), or ZVDS_DISPATCH_NONE
//   defined before this header: the plain version only; ZVDS_HAVE_AVX2 and
//   ZVDS_HAVE_AVX512 are 0 and the other versions are not compiled.
//   ZVDS_DISPATCH_NO_AVX512 leaves out the AVX-512 versions only (the tests
//   build the conversions both ways, so that every version runs somewhere).
#pragma once

#include <cstddef>  // also the C library's features.h, for __GLIBC__
#include <cstdint>

#if !defined(ZVDS_DISPATCH_NONE) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#define ZVDS_HAVE_AVX2 1
// A function compiled for AVX2 (and what it implies: AVX, SSE4.2, SSSE3).
#define ZVDS_AVX2 __attribute__((target("avx2")))
#if defined(ZVDS_DISPATCH_NO_AVX512)
#define ZVDS_HAVE_AVX512 0
#else
#define ZVDS_HAVE_AVX512 1
#endif
// A function compiled for AVX-512BW (and AVX-512F, AVX2 ...).
#define ZVDS_AVX512 __attribute__((target("avx512bw")))

#if defined(__SANITIZE_THREAD__)
#define ZVDS_DISPATCH_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZVDS_DISPATCH_TSAN 1
#endif
#endif

#if defined(__linux__) && defined(__GLIBC__) && !defined(ZVDS_DISPATCH_TSAN)

// GCC 12's multi-versioning takes AVX-512 only as a whole level (x86-64-v4:
// AVX-512F, BW, CD, DQ, VL, which every CPU with AVX-512BW has); clang 14's
// takes no levels, but the feature. (clang 14 also takes one of the versions
// for unused; the pragmas keep it from saying so.)
#if defined(__clang__)
#define ZVDS_AVX512_VERSION "avx512bw"
#else
#define ZVDS_AVX512_VERSION "arch=x86-64-v4"
#endif

// clang-format off
#define ZVDS_DISPATCH_VERSIONS_(Result, Name, Params, Args, Avx2, Plain, More)             \
    _Pragma("GCC diagnostic push")                                                         \
    _Pragma("GCC diagnostic ignored \"-Wunused-function\"")                                \
    namespace {                                                                            \
    __attribute__((target("default"))) Result Name##Version Params { return Plain Args; }  \
    __attribute__((target("avx2"))) Result Name##Version Params { return Avx2 Args; }      \
    More                                                                                   \
    }                                                                                      \
    _Pragma("GCC diagnostic pop")                                                          \
    Result Name Params { return Name##Version Args; }

#define ZVDS_DISPATCH(Result, Name, Params, Args, Avx2, Plain) \
    ZVDS_DISPATCH_VERSIONS_(Result, Name, Params, Args, Avx2, Plain, )

#if ZVDS_HAVE_AVX512
#define ZVDS_DISPATCH_512(Result, Name, Params, Args, Avx512, Avx2, Plain)                  \
    ZVDS_DISPATCH_VERSIONS_(Result, Name, Params, Args, Avx2, Plain,                        \
        __attribute__((target(ZVDS_AVX512_VERSION))) Result Name##Version Params {          \
            return Avx512 Args;                                                             \
        })
#endif
// clang-format on

#else

namespace zvds {
inline bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
inline bool CpuHasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
}
}  // namespace zvds

#define ZVDS_DISPATCH(Result, Name, Params, Args, Avx2, Plain)                                  \
    Result Name Params {                                                                        \
        typedef Result(*Function) Params;                                                       \
        static const Function chosen = ::zvds::CpuHasAvx2() ? Function(Avx2) : Function(Plain); \
        return chosen Args;                                                                     \
    }

#if ZVDS_HAVE_AVX512
#define ZVDS_DISPATCH_512(Result, Name, Params, Args, Avx512, Avx2, Plain)       \
    Result Name Params {                                                         \
        typedef Result(*Function) Params;                                        \
        static const Function chosen = ::zvds::CpuHasAvx512() ? Function(Avx512) \
                                       : ::zvds::CpuHasAvx2() ? Function(Avx2)   \
                                                              : Function(Plain); \
        return chosen Args;                                                      \
    }
#endif

#endif

#else

#define ZVDS_HAVE_AVX2 0
#define ZVDS_HAVE_AVX512 0
#define ZVDS_DISPATCH(Result, Name, Params, Args, Avx2, Plain) \
    Result Name Params {                                       \
        return Plain Args;                                     \
    }

#endif

#if ZVDS_HAVE_AVX2
namespace zvds {
// For the vector versions: the index of the first sample on a `bytes`-byte
// boundary (32 for AVX2, 64 for AVX-512), at most one vector on. A store
// across two cache lines costs twice, and the host's buffer is aligned to 8
// or 16 bytes only; so a version writes the first vector of samples, then on
// from that boundary, and the last vector again at the end (samples written
// twice get the same value twice).
inline size_t FirstAligned(const uint16_t* samples, size_t bytes) {
    return ((0 - reinterpret_cast<uintptr_t>(samples)) & (bytes - 1)) / sizeof(uint16_t);
}
}  // namespace zvds
#endif

#if !ZVDS_HAVE_AVX512
#define ZVDS_DISPATCH_512(Result, Name, Params, Args, Avx512, Avx2, Plain) \
    ZVDS_DISPATCH(Result, Name, Params, Args, Avx2, Plain)
#endif
