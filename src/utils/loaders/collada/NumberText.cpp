#include "utils/loaders/collada/NumberText.h"

#include "core/Exception.h"

#include <algorithm>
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

// Decimal numbers of up to 19 significant digits and a power of ten within 22 (what exporters
// write) are read as an exact integer scaled by an exact power of ten in double precision,
// which rounds once, and then rounded to float. The second rounding can only go wrong when
// the double lies exactly halfway between two floats; those, numbers outside the normal
// floats and every other form are left to from_chars (false), so the result is always the
// float nearest to the text.
bool FastFloat(const char* at, const char* end, float& out)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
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
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool down = at < end && *at == '-';
        if (at < end && (*at == '-' || *at == '+'))
            ++at;
        int written = 0, count = 0;
        for (; at < end && unsigned(*at - '0') <= 9 && count < 4; ++at, ++count)
            written = written * 10 + (*at - '0');
        if (count == 0)
            return false;
        exponent += down ? -written : written;
    }
    if (at != end)
        return false;
    if (mantissa == 0) {
        out = negative ? -0.0f : 0.0f;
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
    collada_number_detail::ForEachToken(text, length, [&out](const char* token, size_t n) {
        out.Add(collada_number_detail::ParseFloat(token, n));
    });
}

// Index lists are most of a mesh's text: plain numbers of up to nine digits are read in one
// pass here, anything else (signs, leading zeros, long or malformed tokens) by ParseInt.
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
