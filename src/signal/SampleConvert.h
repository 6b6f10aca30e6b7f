#pragma once
// The one conversion rule between the sample types of the data vectors:
// - integer to integer keeps the low bits (C++20 integer conversion is modular);
// - floating to integer truncates toward zero to 64 bits and keeps the low bits;
//   NaN and magnitudes of 2^63 or more give 0 (the low bits of INT64_MIN);
// - integer to floating is exact (rounded to nearest for float);
// - double to float rounds to nearest, overflowing to infinity as IEEE does.
// Written so that no input is undefined behaviour, and so that the block
// loops below vectorise at -O2.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

template <class T>
concept SampleType = std::is_same_v<T, double> || std::is_same_v<T, float> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>;

namespace sampleconv {

// Truncation to 64 bits without touching out-of-range values: the select comes
// before the conversion, so the conversion itself is always defined.
inline int64_t truncToInt64(double v) {
    const bool inRange = std::fabs(v) < 0x1p63; // false for NaN
    return static_cast<int64_t>(inRange ? v : 0.0);
}

// Round to nearest float; a finite double beyond the float range rounds to the
// largest float or to infinity exactly as the hardware does, but without the
// out-of-range conversion the language leaves undefined.
inline float toFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::fabs(v) <= kMax || std::isnan(v)) return static_cast<float>(v);
    // Halfway between FLT_MAX and the next power of two rounds to even: infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    if (std::fabs(v) >= kOverflow)
        return std::signbit(v) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
    return std::signbit(v) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
}

} // namespace sampleconv

template <SampleType To, SampleType From> inline To convertSample(From v) {
    if constexpr (std::is_same_v<To, From>) {
        return v;
    } else if constexpr (std::is_integral_v<To> && std::is_integral_v<From>) {
        return static_cast<To>(v);
    } else if constexpr (std::is_integral_v<To>) {
        return static_cast<To>(sampleconv::truncToInt64(static_cast<double>(v)));
    } else if constexpr (std::is_same_v<To, float> && std::is_same_v<From, double>) {
        return sampleconv::toFloat(v);
    } else {
        return static_cast<To>(v); // integer to floating, float to double
    }
}

// The rule applied to a double argument for any destination (used where a
// caller writes a double into a vector of any class).
template <SampleType To> inline To fromDouble(double v) {
    return convertSample<To, double>(v);
}

namespace sampleconv {

// Copies where the bits do not change: same type, or integers of one width.
template <class To, class From>
constexpr bool kBitwise = std::is_same_v<To, From> ||
                          (std::is_integral_v<To> && std::is_integral_v<From> && sizeof(To) == sizeof(From));

} // namespace sampleconv

// n converted samples from src to dst. Same-width integer and same-type copies
// are one memmove (a view may overlap its own storage); the rest runs in blocks
// of a fixed size, a shape the compiler vectorises without -O3.
template <SampleType To, SampleType From> inline void convertSamples(To* dst, const From* src, size_t n) {
    if constexpr (sampleconv::kBitwise<To, From>) {
        if (n) std::memmove(dst, src, n * sizeof(To));
    } else {
        constexpr size_t kBlock = 16;
        size_t i = 0;
        for (; i + kBlock <= n; i += kBlock) {
            To tmp[kBlock];
            if constexpr (std::is_floating_point_v<From> && std::is_integral_v<To>) {
                // A block of values below 2^31 in magnitude (the usual case) converts
                // through 32 bits, which the hardware does in vectors; its low bits are
                // those of the 64-bit truncation. Anything else (NaN included) takes the
                // full rule.
                int outside = 0;
                for (size_t k = 0; k < kBlock; ++k)
                    outside |= !(std::fabs(double(src[i + k])) < 0x1p31);
                if (!outside) {
                    for (size_t k = 0; k < kBlock; ++k)
                        tmp[k] = static_cast<To>(static_cast<int32_t>(src[i + k]));
                    std::memcpy(dst + i, tmp, sizeof(tmp));
                    continue;
                }
            }
            for (size_t k = 0; k < kBlock; ++k)
                tmp[k] = convertSample<To>(src[i + k]);
            std::memcpy(dst + i, tmp, sizeof(tmp));
        }
        for (; i < n; ++i)
            dst[i] = convertSample<To>(src[i]);
    }
}
