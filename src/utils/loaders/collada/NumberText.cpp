#include "utils/loaders/collada/NumberText.h"

#include "core/Exception.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Nimbrel::Utils::Loaders::COLLADA {

namespace collada_number_detail {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

[[noreturn]] void Fail(const char* message, const char* token, size_t length)
{
    throw Exception(String(message) + " '" + String(token, static_cast<int>(std::min<size_t>(length, 32))) + "'");
}

// Calls `each(token, length)` for every white-space separated token of the text.
template <class Each>
void ForEachToken(const char* text, int length, Each each)
{
    const char* end = text + length;
    const char* at = text;
    while (true) {
        while (at < end && IsSpace(*at))
            ++at;
        if (at == end)
            return;
        const char* start = at;
        while (at < end && !IsSpace(*at))
            ++at;
        each(start, static_cast<size_t>(at - start));
    }
}

// A number past a float's range reads as the float nearest to it: 0 or an infinity.
float OutOfFloatRange(const char* start, const char* end)
{
    double wide = 0.0;
    std::from_chars_result result = std::from_chars(start, end, wide);
    if (result.ec == std::errc())
        return static_cast<float>(wide);
    // Past a double's range too: a negative exponent makes it 0.
    for (const char* at = start; at + 1 < end; ++at)
        if ((*at == 'e' || *at == 'E') && at[1] == '-')
            return 0.0f;
    return start < end && *start == '-' ? -std::numeric_limits<float>::infinity()
                                        : std::numeric_limits<float>::infinity();
}

// The float nearest to mantissa * 10^exponent when one rounding in double precision gets
// there: an exact integer scaled by an exact power of ten rounds once, and the rounding to
// float can only go wrong when the double lies exactly halfway between two floats. Those,
// numbers outside the normal floats and powers past 22 are refused (false).
bool Compose(uint64_t mantissa, int exponent, bool negative, float& out)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (mantissa == 0) {
        out = negative ? -0.0f : 0.0f;
        return true;
    }
    // Both exact in single precision: one division or multiplication rounds once, to float.
    if (mantissa <= (uint64_t(1) << 24) && exponent >= -10 && exponent <= 10) {
        static constexpr float tens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const float value = exponent < 0 ? float(mantissa) / tens[-exponent] : float(mantissa) * tens[exponent];
        out = negative ? -value : value;
        return true;
    }
    if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return false;
    const double value = exponent < 0 ? double(mantissa) / powers[-exponent] : double(mantissa) * powers[exponent];
    if (!(value >= double(std::numeric_limits<float>::min())) || value > double(std::numeric_limits<float>::max()))
        return false;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28))
        return false;
    out = static_cast<float>(negative ? -value : value);
    return true;
}

// An exponent, (e|E)[+-]digits, at `at`: adds its value to `exponent` and returns the
// character after it; `at` itself when there is none; null for an 'e' without digits. A fifth
// digit stays unread, so the token is left to the careful reading.
[[gnu::always_inline]] inline const char* ReadExponent(const char* at, const char* end, int& exponent)
{
    if (at == end || (*at != 'e' && *at != 'E'))
        return at;
    ++at;
    const bool down = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
        ++at;
    int written = 0, count = 0;
    for (; at < end && unsigned(*at - '0') <= 9 && count < 4; ++at, ++count)
        written = written * 10 + (*at - '0');
    if (count == 0)
        return nullptr;
    exponent += down ? -written : written;
    return at;
}

// Decimal numbers of up to 19 significant digits and a power of ten within 22 (what exporters
// write) are read through Compose; every other form is left to from_chars (false), so the
// result is always the float nearest to the text.
bool FastFloat(const char* at, const char* end, float& out)
{
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
        ++at;
    uint64_t mantissa = 0;
    int significant = 0;
    int exponent = 0;
    bool digits = false;
    for (bool fraction = false;; ++at) {
        if (at < end && *at == '.' && !fraction) {
            fraction = true;
            continue;
        }
        if (at == end || unsigned(*at - '0') > 9)
            break;
        digits = true;
        const unsigned digit = unsigned(*at - '0');
        if (mantissa == 0 && digit == 0) {
            exponent -= fraction;
            continue;
        }
        if (++significant > 19)
            return false;
        mantissa = mantissa * 10 + digit;
        exponent -= fraction;
    }
    if (!digits)
        return false;
    at = ReadExponent(at, end, exponent);
    if (!at)
        return false;
    if (at != end)
        return false;
    return Compose(mantissa, exponent, negative, out);
}

// ---- eight characters at a time ------------------------------------------------------------
// Number lists are most of a scene file, so the common tokens (plain integers, decimals with a
// point and an optional exponent) are read eight characters per step: a load of eight bytes,
// the count of leading digits from two masks, their value from three multiplications. A step
// loads only where eight bytes remain before the end; nearer the end, and for every other
// form, the token goes the careful way.

[[gnu::always_inline]] inline uint64_t Load8(const char* at)
{
    uint64_t chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    return chunk;
}

// How many of the chunk's characters, from the first, are digits (8: all). A byte past the
// first non-digit may be misjudged (a carry from a byte above 0xF9), which cannot matter.
[[gnu::always_inline]] inline int LeadingDigits(uint64_t chunk)
{
    constexpr uint64_t High = 0xF0F0F0F0F0F0F0F0ull;
    constexpr uint64_t Threes = 0x3030303030303030ull;
    const uint64_t other = ((chunk & High) ^ Threes) | (((chunk + 0x0606060606060606ull) & High) ^ Threes);
    return other ? std::countr_zero(other) / 8 : 8;
}

// The value of the chunk's first n digits (1 to 8).
[[gnu::always_inline]] inline uint32_t DigitsValue(uint64_t chunk, int n)
{
    uint64_t v = (chunk << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return uint32_t(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

constexpr uint64_t Tens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads a run of digits into `mantissa`, adding their count to `digits`: the end of the run,
// or null when the run nears the end of the text or makes more than 19 digits. Inlined, so
// the mantissa and the count stay in registers.
[[gnu::always_inline]] inline const char* ReadDigits(const char* at, const char* end, uint64_t& mantissa, int& digits)
{
    while (true) {
        if (end - at < 8)
            return nullptr;
        const uint64_t chunk = Load8(at);
        const int n = LeadingDigits(chunk);
        if (digits + n > 19)
            return nullptr;
        if (n > 0)
            mantissa = mantissa * Tens[n] + DigitsValue(chunk, n);
        digits += n;
        at += n;
        if (n < 8)
            return at;
    }
}

// A token of the form [-]digits[.digits][(e|E)[+-]digits] followed by white space, at least
// eight characters before the end: `at` moves past it. False leaves `at` and the token to the
// careful reading.
bool QuickFloat(const char*& at, const char* end, float& out)
{
    const char* p = at;
    const bool negative = *p == '-';
    p += negative;
    uint64_t mantissa = 0;
    int digits = 0;
    p = ReadDigits(p, end, mantissa, digits);
    if (!p)
        return false;
    int exponent = 0;
    if (*p == '.') {
        const int whole = digits;
        p = ReadDigits(p + 1, end, mantissa, digits);
        if (!p)
            return false;
        exponent = whole - digits;
    }
    if (digits == 0)
        return false;
    p = ReadExponent(p, end, exponent);
    if (!p)
        return false;
    if (p < end && !IsSpace(*p))
        return false;
    if (!Compose(mantissa, exponent, negative, out))
        return false;
    at = p;
    return true;
}

float ParseFloat(const char* token, size_t length)
{
    const char* start = token;
    const char* end = token + length;
    float value = 0.0f;
    if (FastFloat(start, end, value))
        return value;
    if (start < end && *start == '+')
        ++start;
    std::from_chars_result result = std::from_chars(start, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        return value;
    if (result.ec == std::errc::result_out_of_range && result.ptr == end)
        return OutOfFloatRange(start, end);
    // A decimal comma: the same token with the comma as a point.
    const char* comma = static_cast<const char*>(std::memchr(start, ',', static_cast<size_t>(end - start)));
    if (comma && !std::memchr(start, '.', static_cast<size_t>(end - start)) && end - start < 64) {
        char copy[64];
        size_t n = static_cast<size_t>(end - start);
        std::memcpy(copy, start, n);
        copy[comma - start] = '.';
        result = std::from_chars(copy, copy + n, value);
        if (result.ec == std::errc() && result.ptr == copy + n)
            return value;
        if (result.ec == std::errc::result_out_of_range && result.ptr == copy + n)
            return OutOfFloatRange(copy, copy + n);
    }
    Fail("Malformed number", token, length);
}

// Index lists are most of a mesh's text, so digits are read here directly.
int ParseInt(const char* token, size_t length)
{
    const char* at = token;
    const char* end = token + length;
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+')
        ++at;
    if (at == end)
        Fail("Malformed number", token, length);
    while (at + 1 < end && *at == '0')
        ++at;
    int64_t value = 0;
    for (const char* digit = at; digit < end; ++digit) {
        const unsigned d = unsigned(*digit - '0');
        if (d > 9)
            Fail("Malformed number", token, length);
        if (digit - at < 11)
            value = value * 10 + d;
    }
    if (end - at > 10 || (negative ? -value < INT32_MIN : value > INT32_MAX))
        Fail("Number out of range", token, length);
    return static_cast<int>(negative ? -value : value);
}

}  // namespace collada_number_detail

void ReadFloats(const char* text, int length, Array<float>& out)
{
    using collada_number_detail::IsSpace;
    const char* at = text;
    const char* end = text + length;
    while (true) {
        while (at < end && IsSpace(*at))
            ++at;
        if (at == end)
            return;
        float value;
        if (collada_number_detail::QuickFloat(at, end, value)) {
            out.Add(value);
            continue;
        }
        const char* start = at;
        while (at < end && !IsSpace(*at))
            ++at;
        out.Add(collada_number_detail::ParseFloat(start, static_cast<size_t>(at - start)));
    }
}

// Index lists are most of a mesh's text: plain numbers of up to seven digits are read eight
// characters at a time, of up to nine digit by digit, anything else (signs, leading zeros, long or malformed tokens) by ParseInt.
void ReadInts(const char* text, int length, Array<int>& out)
{
    using collada_number_detail::IsSpace;
    const char* at = text;
    const char* end = text + length;
    while (true) {
        while (at < end && IsSpace(*at))
            ++at;
        if (at == end)
            return;
        if (end - at >= 8) {
            const uint64_t chunk = collada_number_detail::Load8(at);
            const int n = collada_number_detail::LeadingDigits(chunk);
            if (n > 0 && n < 8 && IsSpace(at[n])) {
                out.Add(int(collada_number_detail::DigitsValue(chunk, n)));
                at += n + 1;
                continue;
            }
        }
        const char* start = at;
        uint32_t value = 0;
        while (at < end && at - start < 10 && unsigned(*at - '0') <= 9)
            value = value * 10 + unsigned(*at++ - '0');
        if (at > start && at - start <= 9 && (at == end || IsSpace(*at))) {
            out.Add(int(value));
            continue;
        }
        while (at < end && !IsSpace(*at))
            ++at;
        out.Add(collada_number_detail::ParseInt(start, static_cast<size_t>(at - start)));
    }
}

void ReadNames(const char* text, int length, Array<String>& out)
{
    collada_number_detail::ForEachToken(text, length, [&out](const char* token, size_t n) {
        out.Add(String(token, static_cast<int>(n)));
    });
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
