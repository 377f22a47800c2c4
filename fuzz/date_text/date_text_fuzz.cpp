// Feeds arbitrary text to the date and time readers, then their stored forms to the checks and the
// display conversions: nothing may be read or written outside the buffers the callers give.
#include "values/date_time_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// An exactly sized heap copy, so that the sanitizer sees any read past the text.
std::unique_ptr<char[]> copyOf(const std::uint8_t* data, std::size_t size, std::size_t room) {
    auto buf = std::make_unique<char[]>(room);
    std::memcpy(buf.get(), data, std::min(size, room));
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char order = data[0] & 1 ? 'D' : 'A';
    const short len = static_cast<short>(data[1] % 12);
    data += 2;
    size -= 2;

    auto date = copyOf(data, size, 11);
    if (values::TransText2Date(date.get(), order, std::min<short>(len, 10)) == 1) {
        values::CheckCodedDate(date.get());
        values::TransDate2Text(date.get(), order, len);
    }
    auto time = copyOf(data, size, static_cast<std::size_t>(std::max<short>(len, 8)) + 1);
    if (values::TransText2Time(time.get(), std::min<short>(len, 8)) == 1) {
        values::CheckCodedTime(time.get());
        values::TransTime2Text(time.get(), len);
    }
    auto stored = copyOf(data, size, 11);
    values::CheckCodedDate(stored.get());
    values::CheckCodedTime(stored.get());
    return 0;
}
