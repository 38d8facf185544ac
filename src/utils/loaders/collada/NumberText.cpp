#include "utils/loaders/collada/NumberText.h"

#include "core/Exception.h"
#include "core/OnFailure.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// ---- sixty-four characters at a time -------------------------------------------------------
// Number lists are most of a scene file. They are cut into tokens sixty-four characters at a
// time: one mask of the block's white space and one of its digits, so each token's start and
// length come from bit scans, and no token waits for the one before it to be read. A token of
// a common form (a plain integer, a decimal with a point) is read from those masks and loads
// of eight characters; every other token, and every token within the last characters of a
// text, is read the careful way, which gives the same value or the same message.

[[gnu::always_inline]] inline uint64_t Load8(const char* at)
{
    uint64_t chunk;
    std::memcpy(&chunk, at, sizeof chunk);
    if constexpr (std::endian::native == std::endian::big)
        chunk = __builtin_bswap64(chunk);
    return chunk;
}

// The value of the chunk's first n characters as digits, n from 0 to 8.
[[gnu::always_inline]] inline uint64_t DigitsValue(uint64_t chunk, unsigned n)
{
    // Two shifts, as one of 64 bits (n = 0) is undefined.
    uint64_t v = ((chunk << (4 * (8 - n))) << (4 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

constexpr uint64_t Tens16[] = {1,           10,           100,           1000,           10000,           100000,
                                1000000,     10000000,     100000000,     1000000000,     10000000000,     100000000000,
                                1000000000000, 10000000000000, 100000000000000, 1000000000000000};

// Bit i of `space` is set when character i of the block is white space, of `digit` when it
// is a digit.
struct BlockMasks {
    uint64_t space;
    uint64_t digit;
};

[[gnu::always_inline]] inline BlockMasks Classify(const char* block)
{
#if defined(__SSE2__)
    BlockMasks masks{0, 0};
    for (int part = 0; part < 4; ++part) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i space = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(chars, _mm_set1_epi8('\n'))),
            _mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(chars, _mm_set1_epi8('\t'))));
        const __m128i fromZero = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(fromZero, _mm_set1_epi8(9)), fromZero);
        masks.space |= uint64_t(uint32_t(_mm_movemask_epi8(space))) << (16 * part);
        masks.digit |= uint64_t(uint32_t(_mm_movemask_epi8(digit))) << (16 * part);
    }
    return masks;
#else
    BlockMasks masks{0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.space |= uint64_t(IsSpace(block[i])) << i;
        masks.digit |= uint64_t(unsigned(block[i] - '0') <= 9) << i;
    }
    return masks;
#endif
}

// A float token of the form [-]digits[.digits] of at most sixteen characters; `other` has bit
// i set when character i is not a digit, the character after the token included. The integer
// of at most fifteen digits lies below 2^53 and the power of ten is at most 10^15, both exact
// in double precision, so one division rounds once; the rounding to float can only go wrong
// when the double lies exactly halfway between two floats, which is left to the careful
// reading (false), as are other forms.
[[gnu::always_inline]] inline bool QuickFloat(const char* token, unsigned length, uint64_t other, float& out)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (length > 16)
        return false;
    const unsigned negative = token[0] == '-';
    const unsigned whole = unsigned(std::countr_zero(other >> negative));
    const unsigned point = negative + whole;
    const unsigned fractionAt = point + (token[point] == '.');
    // Without a point the character at fractionAt is the non-digit that ended the whole part.
    const unsigned fraction = unsigned(std::countr_zero(other >> fractionAt));
    if (fractionAt + fraction != length || whole + fraction == 0 || whole > 8)
        return false;
    const unsigned high = fraction < 8 ? fraction : 8;
    const unsigned low = fraction - high;
    const uint64_t wholeValue = DigitsValue(Load8(token + negative), whole);
    const uint64_t fractionValue = DigitsValue(Load8(token + fractionAt), high) * Tens16[low] +
                                   DigitsValue(Load8(token + fractionAt + 8), low);
    const uint64_t mantissa = wholeValue * Tens16[fraction] + fractionValue;
    // Below 2^53, so the signed conversion (one instruction) is exact.
    const double value = double(int64_t(mantissa)) / Powers[fraction];
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28))
        return false;
    // The sign bit set without a branch (signs alternate at random in a list); the value is
    // never negative, so this is the negation, -0 included.
    out = std::bit_cast<float>(std::bit_cast<uint32_t>(static_cast<float>(value)) | (uint32_t(negative) << 31));
    return true;
}

// A token of up to eight digits.
[[gnu::always_inline]] inline bool QuickInt(const char* token, unsigned length, uint64_t other, int& out)
{
    if (length > 8 || (other & ((uint64_t(1) << length) - 1)) != 0)
        return false;
    out = int(DigitsValue(Load8(token), length));
    return true;
}

// Whether the characters `within` the block are digits and white space alone, with no nine
// digits in a row: every token there is an integer of one to eight digits, which QuickInt and
// the careful reading read alike.
[[gnu::always_inline]] inline bool PlainDigits(const BlockMasks& masks, uint64_t within)
{
    const uint64_t d = masks.digit;
    const uint64_t two = d & (d >> 1);
    const uint64_t four = two & (two >> 2);
    const uint64_t nine = four & (four >> 4) & (d >> 8);
    return ((d | masks.space) & within) == within && (nine & within) == 0;
}

// A quick token reads at most 32 characters from its start, which lies within the block.
constexpr ptrdiff_t BlockReach = 64 + 32;

float ParseFloat(const char* token, size_t length);
int ParseInt(const char* token, size_t length);

// The tokens that end within a block, those before its last white space (at most 32).
struct Block {
    const char* at;
    BlockMasks masks;
    uint64_t within;

    uint64_t Starts() const { return ~masks.space & ((masks.space << 1) | 1) & within; }
};

// The ways blocks are read: `Classify(block)` gives a block's masks, `QuickFloat` reads a
// common decimal token or declines (false). This one runs on every x86-64 processor (and
// elsewhere); the other, below, needs AVX2 and BMI2.
struct PortableWay {
    static BlockMasks Classify(const char* block) { return collada_number_detail::Classify(block); }
    static bool QuickFloat(const char* token, unsigned length, uint64_t other, float& out)
    {
        return collada_number_detail::QuickFloat(token, length, other, out);
    }
};

// Reads the block's tokens into values[n] on: a quick reading where it can, the careful one
// else. A token the careful reading refuses throws, with `written` set to the values read
// before it. Returns n past the last value.
template <class Way>
inline int ReadTokens(const Block& block, float* values, int n, int& written)
{
    const uint64_t other = ~block.masks.digit;
    for (uint64_t starts = block.Starts(); starts; starts &= starts - 1) {
        const int start = std::countr_zero(starts);
        const unsigned size = unsigned(std::countr_zero(block.masks.space >> start));
        if (!Way::QuickFloat(block.at + start, size, other >> start, values[n])) {
            written = n;
            values[n] = ParseFloat(block.at + start, size);
        }
        ++n;
    }
    return n;
}

template <class Way>
inline int ReadTokens(const Block& block, int* values, int n, int& written)
{
    uint64_t starts = block.Starts();
    if (PlainDigits(block.masks, block.within)) {
        for (; starts; starts &= starts - 1) {
            const int start = std::countr_zero(starts);
            const unsigned size = unsigned(std::countr_zero(block.masks.space >> start));
            values[n++] = int(DigitsValue(Load8(block.at + start), size));
        }
        return n;
    }
    const uint64_t other = ~block.masks.digit;
    for (; starts; starts &= starts - 1) {
        const int start = std::countr_zero(starts);
        const unsigned size = unsigned(std::countr_zero(block.masks.space >> start));
        if (!QuickInt(block.at + start, size, other >> start, values[n])) {
            written = n;
            values[n] = ParseInt(block.at + start, size);
        }
        ++n;
    }
    return n;
}

// Reads blocks from `at` into `values`, which has room for `room` of them, and moves `at`
// past them. Stops where fewer than BlockReach characters remain, where the room could not
// take another block's values, or before a token of sixty-four characters or more. Returns
// how many values it read.
template <class Way, class T>
inline int ReadBlocks(const char*& at, const char* end, T* values, int room, int& written)
{
    int n = 0;
    while (end - at >= BlockReach && room - n >= 32) {
        const BlockMasks masks = Way::Classify(at);
        if (masks.space == 0)
            break;
        const int last = 63 - std::countl_zero(masks.space);
        n = ReadTokens<Way>(Block{at, masks, ~uint64_t(0) >> (63 - last)}, values, n, written);
        at += last + 1;
    }
    return n;
}

// ---- with AVX2 and BMI2 ----------------------------------------------------------------------
// Processors that have them (most x86-64 ones since 2013) read blocks with their instructions,
// found at run time; the others read them the portable way. Both give the same values and
// messages.
#if defined(__x86_64__) && defined(__GNUC__)
#define NIMBREL_WIDE_NUMBERS 1
#define NIMBREL_WIDE gnu::target("avx2,bmi,bmi2")

// Two halves of 32 characters. A character is white space when the entry of a table of
// sixteen, picked by its low four bits, is the character itself: ' ' at 0, '\t' at 9, '\n'
// at 10, '\r' at 13, and -1 elsewhere, which no character below 128 equals (and those from
// 128 up pick 0).
[[NIMBREL_WIDE]] inline BlockMasks ClassifyWide(const char* block)
{
    const __m256i table = _mm256_setr_epi8(' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, -1, '\r', -1, -1,  //
                                           ' ', -1, -1, -1, -1, -1, -1, -1, -1, '\t', '\n', -1, -1, '\r', -1, -1);
    BlockMasks masks{0, 0};
    for (int half = 0; half < 2; ++half) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
        const __m256i space = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, chars), chars);
        const __m256i fromZero = _mm256_sub_epi8(chars, _mm256_set1_epi8('0'));
        const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(fromZero, _mm256_set1_epi8(9)), fromZero);
        masks.space |= uint64_t(uint32_t(_mm256_movemask_epi8(space))) << (32 * half);
        masks.digit |= uint64_t(uint32_t(_mm256_movemask_epi8(digit))) << (32 * half);
    }
    return masks;
}

// Shuffles that put a decimal's digits at the end of sixteen bytes without its point, by its
// count of digits and of those before the point: byte i takes digit i - (16 - digits),
// skipping the point, and a negative index (its high bit set) makes a leading zero.
struct DigitShuffles {
    alignas(16) int8_t bytes[16][16][16];

    constexpr DigitShuffles() : bytes()
    {
        for (int digits = 0; digits < 16; ++digits)
            for (int whole = 0; whole < 16; ++whole)
                for (int i = 0; i < 16; ++i) {
                    const int digit = i - (16 - digits);
                    bytes[digits][whole][i] = int8_t(digit < 0 ? -1 : digit + (digit >= whole));
                }
    }
};
constexpr DigitShuffles Shuffles;

// A float token of the form [-]digits[.digits], fifteen digits at most, the way QuickFloat
// reads it, its digits gathered in one vector register: a shuffle puts them at its end
// without the point, and multiply-adds make the integer of the first eight and of the last
// eight.
[[NIMBREL_WIDE]] inline bool QuickFloatWide(const char* token, unsigned length, uint64_t other, float& out)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const unsigned negative = token[0] == '-';
    const unsigned size = length - negative;
    if (size > 16)
        return false;
    // The characters after the sign that are not digits: the point alone, if there is one.
    const uint64_t body = other >> negative;
    const unsigned whole = unsigned(std::countr_zero(body));
    const unsigned point = whole < size;
    const unsigned digits = size - point;
    if ((body & ((uint64_t(1) << size) - 1)) != (uint64_t(point) << whole) || digits - 1 > 14 ||
        (point && token[negative + whole] != '.'))
        return false;
    const __m128i chars = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(token + negative)),
                                       _mm_set1_epi8('0'));
    // Without a point, `whole` is past the last digit, which the shuffle treats alike.
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(Shuffles.bytes[digits][whole]));
    const __m128i pairs = _mm_maddubs_epi16(_mm_shuffle_epi8(chars, shuffle), _mm_set1_epi16(0x010A));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    // Two integers of eight digits in 64 bits each: the first four digits times 10^4 plus the
    // last four.
    const __m128i eights = _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi64x(10000)), _mm_srli_epi64(fours, 32));
    const uint64_t mantissa = uint64_t(_mm_cvtsi128_si64(eights)) * 100000000u + uint64_t(_mm_extract_epi64(eights, 1));
    // As in QuickFloat: exact integer over an exact power of ten, rounded once.
    const double value = double(int64_t(mantissa)) / Powers[digits - whole];
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & ((uint64_t(1) << 29) - 1)) == (uint64_t(1) << 28))
        return false;
    out = std::bit_cast<float>(std::bit_cast<uint32_t>(static_cast<float>(value)) | (uint32_t(negative) << 31));
    return true;
}

struct WideWay {
    static BlockMasks Classify(const char* block) { return ClassifyWide(block); }
    static bool QuickFloat(const char* token, unsigned length, uint64_t other, float& out)
    {
        return QuickFloatWide(token, length, other, out);
    }
};

template <class T>
[[NIMBREL_WIDE]] int ReadBlocksWide(const char*& at, const char* end, T* values, int room, int& written)
{
    return ReadBlocks<WideWay>(at, end, values, room, written);
}

bool HasWideInstructions()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2");
    return has;
}
#else
#define NIMBREL_WIDE_NUMBERS 0
#endif

// Appends the n values to the array, growing it as Add would.
template <class T>
void Append(Array<T>& out, const T* values, int n)
{
    const int count = out.Count();
    if (int64_t(count) + n > out.Capacity())
        out.Reserve(int(std::min<int64_t>(std::max<int64_t>(int64_t(count) + n, int64_t(count) * 2 + 10), INT32_MAX)));
    out.SetSize(count + n);
    std::copy(values, values + n, out.Data() + count);
}

// Adds the numbers of the text to `out`: blocks(at, end, values, room, written) reads blocks
// as ReadBlocks does, careful(token, length) any token or throws.
//
// Blocks' values are written straight into the room the array holds past its count, and the
// count then takes them in; only an array with room for fewer than a block's 32 values
// gathers them on the stack first. A token the careful reading refuses leaves that room
// holding default values again, as Array keeps it.
template <class T, class Blocks, class Careful>
void ReadNumbers(const char* text, int length, Array<T>& out, Blocks blocks, Careful careful)
{
    const char* at = text;
    const char* end = text + length;
    T spare[32];
    T* values = spare;
    int written = 0;
    OnFailure tidy([&] {
        if (values != spare)
            std::fill(values, values + written, T());
    });
    // `at` is always where a token may start: the text's start, or after white space.
    while (end - at >= BlockReach) {
        const bool room = out.Capacity() - out.Count() >= 32;
        values = room ? out.Data() + out.Count() : spare;
        const int n = blocks(at, end, values, room ? out.Capacity() - out.Count() : 32, written);
        if (room)
            out.SetSize(out.Count() + n);
        else
            Append(out, spare, n);
        values = spare;
        if (end - at >= BlockReach && std::none_of(at, at + 64, IsSpace)) {
            // A token of sixty-four characters or more.
            const char* start = at;
            while (at < end && !IsSpace(*at))
                ++at;
            out.Add(careful(start, size_t(at - start)));
        }
    }
    ForEachToken(at, int(end - at), [&](const char* token, size_t n) { out.Add(careful(token, n)); });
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

// Reads the list the wide way where the processor has it and `reading` allows it, else the
// portable way.
template <class T, class Careful>
void ReadList(const char* text, int length, Array<T>& out, NumberReading reading, Careful careful)
{
#if NIMBREL_WIDE_NUMBERS
    if (reading == NumberReading::Fastest && HasWideInstructions())
        return ReadNumbers(text, length, out, ReadBlocksWide<T>, careful);
#endif
    (void)reading;
    ReadNumbers(text, length, out, ReadBlocks<PortableWay, T>, careful);
}

}  // namespace collada_number_detail

void ReadFloats(const char* text, int length, Array<float>& out, NumberReading reading)
{
    collada_number_detail::ReadList(text, length, out, reading, collada_number_detail::ParseFloat);
}

void ReadInts(const char* text, int length, Array<int>& out, NumberReading reading)
{
    collada_number_detail::ReadList(text, length, out, reading, collada_number_detail::ParseInt);
}

void ReadNames(const char* text, int length, Array<String>& out)
{
    collada_number_detail::ForEachToken(text, length, [&out](const char* token, size_t n) {
        out.Add(String(token, static_cast<int>(n)));
    });
}

}  // namespace Nimbrel::Utils::Loaders::COLLADA
