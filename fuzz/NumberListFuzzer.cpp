// COLLADA number lists (the text of float_array, int_array and p elements): each input is read
// as floats and as integers, once with the widest instructions the processor has and once the
// portable way. A reading may refuse the text with an Exception; the two must then refuse it
// with the same message, and otherwise read the same values, bit for bit. A difference aborts.
#include "core/Array.h"
#include "core/Exception.h"
#include "core/String.h"
#include "utils/loaders/collada/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Nimbrel;
using Nimbrel::Utils::Loaders::COLLADA::NumberReading;

namespace number_list_fuzzer_detail {

// The values read, or the message of the refusal.
template <class T, class Read>
String Outcome(Read read, NumberReading reading, Array<T>& values)
{
    try {
        read(values, reading);
    } catch (const Exception& error) {
        return error.GetMessage();
    }
    return String();
}

template <class T, class Read>
void Compare(const char* kind, Read read)
{
    Array<T> fastest, portable;
    const String first = Outcome(read, NumberReading::Fastest, fastest);
    const String second = Outcome(read, NumberReading::Portable, portable);
    const bool same = first == second && fastest.Count() == portable.Count() &&
                      (fastest.Count() == 0 ||
                       std::memcmp(fastest.Data(), portable.Data(), sizeof(T) * size_t(fastest.Count())) == 0);
    if (!same) {
        std::fprintf(stderr, "The two readings of %s differ: '%s' and '%s', %d and %d values\n", kind, first.CStr(),
                     second.CStr(), fastest.Count(), portable.Count());
        std::abort();
    }
}

}  // namespace number_list_fuzzer_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace number_list_fuzzer_detail;
    if (size > 1 << 20)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = int(size);
    Compare<float>("floats", [&](Array<float>& out, NumberReading reading) {
        Utils::Loaders::COLLADA::ReadFloats(text, length, out, reading);
    });
    Compare<int>("integers", [&](Array<int>& out, NumberReading reading) {
        Utils::Loaders::COLLADA::ReadInts(text, length, out, reading);
    });
    return 0;
}
