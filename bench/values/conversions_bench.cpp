// Conversions of a table of mixed fields, both ways; each iteration converts one field, so the
// time per iteration is the time per conversion. The reference converts the same numbers with the
// C library alone (snprintf with a fixed format, strtod).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "task/field_storage.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/value_conversions.h"

namespace {

// Measures the conversion functions over one fixed table of sample fields. Building the table lays
// the samples out in a variable pool, points the global task tables at it, and prepares for each
// field its stored bytes and the display text they convert to. The benchmarks then step through
// the fields in a circle: two work on the prepared bytes and texts, two go through the global
// field table and pool, and the reference uses the sample values alone. Those that rely on the
// globals must call table() first, even when they ignore its result.
struct Sample {
    char type;
    char subType;
    std::uint16_t width;
    double value;  // working value; text fields take their text below
    const char* text;
};

// A screen's worth of fields of every kind.
const Sample kSamples[] = {
    {'B', ' ', 4, -17, nullptr},        {'I', ' ', 6, -5, nullptr},
    {'I', ' ', 6, 31000, nullptr},      {'L', ' ', 11, 123456789, nullptr},
    {'L', ' ', 8, -42, nullptr},        {'R', '2', 10, 2718.25, nullptr},
    {'F', '2', 12, 3.14159, nullptr},   {'F', '4', 14, -98765.4321, nullptr},
    {'M', '2', 12, 1999.99, nullptr},   {'D', 'D', 10, 730544, nullptr},
    {'D', 'A', 10, 739311, nullptr},    {'D', 'D', 7, 727609, nullptr},
    {'T', ' ', 8, 45296, nullptr},      {'T', ' ', 5, 3600, nullptr},
    {'X', ' ', 20, 0, "CUSTOMER NAME"}, {'X', 'H', 12, 0, "\x99\x8B\x85\x8C"},
};
constexpr std::size_t kCount = sizeof kSamples / sizeof kSamples[0];

class Table {
  public:
    Table() {
        std::size_t offset = 0;
        for (const Sample& s : kSamples) {
            task::_FldStruct f;
            f.Format.cType = s.type;
            f.Format.cSubType = s.subType;
            f.Format.sLength = s.width;
            // A text field occupies its display width, while the size of the other types depends
            // on the type alone, whatever width they are shown in.
            f.sLength = static_cast<std::uint16_t>(s.type == 'X' ? s.width : values::storedWidth(s.type));
            f.lBufPtr = static_cast<std::int32_t>(offset);
            offset += f.sLength;
            fields_.push_back(f);
        }
        // The pool can be sized here because offset has become the sum of the field lengths;
        // fields_ is complete too, so its data pointer stays valid for the globals.
        pool_.assign(offset, 0);
        task::pFldStruct = fields_.data();
        task::Directory[task::SLOT_FIELDS].usTimes = static_cast<std::uint16_t>(kCount);
        task::pVarPool = pool_.data();
        task::ulVarPoolSize = pool_.size();
        for (std::size_t i = 0; i < kCount; ++i) {
            const Sample& s = kSamples[i];
            // Blanks pad the text samples: the 13 letters of CUSTOMER NAME are followed by 7
            // blanks in a field of 20. The lower bound gives numeric values enough room even when
            // their display width is smaller.
            std::vector<std::uint8_t> stored(std::max<std::size_t>(s.width, values::kStoredValueBuffer), ' ');
            if (s.type == 'X') {
                std::memcpy(stored.data(), s.text, std::strlen(s.text));
            } else {
                values::storeWorkingValue(s.type, s.value, stored.data());
            }
            // Puts the value into the pool as well, where TransField and TransInpToDouble look for
            // it by field number.
            task::VsHighPut(static_cast<short>(i), stored.data());
            stored_.push_back(stored);
            // The text keeps its full capacity, which textSize later hands to TransText2Num as the
            // size of the buffer.
            std::vector<char> text(values::displayTextCapacity(fields_[i].Format));
            values::TransNum2Text(stored.data(), text.data(), fields_[i].Format, text.size());
            texts_.push_back(text);
        }
    }

    const task::_FldFormat& format(std::size_t i) const { return fields_[i].Format; }
    const std::uint8_t* stored(std::size_t i) const { return stored_[i].data(); }
    const char* text(std::size_t i) const { return texts_[i].data(); }
    std::size_t textSize(std::size_t i) const { return texts_[i].size(); }

  private:
    std::vector<task::_FldStruct> fields_;
    std::vector<std::uint8_t> pool_;
    // Copies apart from the pool, so benchmarks that write to fields do not change the input of
    // BM_StoredToText.
    std::vector<std::vector<std::uint8_t>> stored_;
    std::vector<std::vector<char>> texts_;
};

Table& table() {
    static Table t;
    return t;
}

void BM_StoredToText(benchmark::State& state) {
    Table& t = table();
    char text[400];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values::TransNum2Text(t.stored(i), text, t.format(i), sizeof text));
        // Makes the compiler assume that memory is read here, so the writes into the buffer cannot
        // be dropped.
        benchmark::ClobberMemory();
        // Compare and reset, which keeps a division out of the timed loop.
        if (++i == kCount) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoredToText);

void BM_TextToStored(benchmark::State& state) {
    Table& t = table();
    std::uint8_t stored[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values::TransText2Num(t.text(i), stored, t.format(i), t.textSize(i)));
        benchmark::ClobberMemory();
        if (++i == kCount) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToStored);

void BM_FieldToTextAndBack(benchmark::State& state) {
    // Called for its side effect: the first call fills the tables that TransField uses.
    table();
    char text[400];
    short field = 0;
    for (auto _ : state) {
        values::TransField(text, field, values::TRANS_FIELD_TO_TEXT, sizeof text);
        // Parses the text written by the line above and stores it in the same field, so later
        // rounds start from the value that came back from the display form.
        benchmark::DoNotOptimize(values::TransField(text, field, values::TRANS_TEXT_TO_FIELD, sizeof text));
        if (++field == static_cast<short>(kCount)) field = 0;
    }
    state.SetItemsProcessed(2 * state.iterations());  // two conversions per iteration
}
BENCHMARK(BM_FieldToTextAndBack);

void BM_WorkingValueRoundTrip(benchmark::State& state) {
    table();
    std::uint16_t field = 0;
    for (auto _ : state) {
        // Text samples have no working value and are passed over.
        if (kSamples[field].type != 'X') {
            const double v = values::TransInpToDouble(field);
            task::VsHighPut(static_cast<short>(field), values::TransDoubleToOut(field, v));
        }
        if (++field == kCount) field = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorkingValueRoundTrip);

// Reference: the C library's own conversion of the same numbers with fixed formats.
void BM_ReferenceSnprintfStrtod(benchmark::State& state) {
    char text[64];
    std::size_t i = 0;
    for (auto _ : state) {
        // The width is a minimum: -98765.4321 becomes -98765.43 with three blanks in front, which
        // strtod skips. Text samples take part with the value 0.
        std::snprintf(text, sizeof text, "%12.2f", kSamples[i].value);
        benchmark::DoNotOptimize(std::strtod(text, nullptr));
        if (++i == kCount) i = 0;
    }
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_ReferenceSnprintfStrtod);

}  // namespace

BENCHMARK_MAIN();
