/*
 * Does date arithmetic on fields that hold four bytes: century, year within it, month and day.
 * Each command reads its operands, computes on plain integers, stores the result and then sets the
 * running command's flag, which the interpreter tests for a jump right after. The weekday command
 * instead takes its date as a day number.
 */
#include "interp/date_commands.h"

#include <cstring>

#include "interp/command_support.h"
#include "interp/opcodes.h"
#include "task/environment.h"
#include "values/value_conversions.h"

namespace interp {

namespace {

struct Date {
    int year = 0;  // century x 100 + year within the century
    int month = 0;
    int day = 0;
};

Date readDate(short field) {
    ValueArea area(0, fieldRecord(field) ? fieldRecord(field)->sLength : 0);
    // Bytes 20, 24, 2, 29 give year 2024, month 2, day 29. An absent field leaves the zero fill,
    // so its month is 0, which ComputeAddDate treats as invalid.
    readValue(field, area);
    return {area[0] * 100 + area[1], area[2], area[3]};
}

// Weekday names in code page 862, reading order, blank-padded.
constexpr const char* kHebrewDays[7] = {
    "\x98\x80\x99\x85\x8f", "\x99\x90\x89  ",    "\x99\x8c\x89\x99\x89", "\x98\x81\x89\x92\x89",
    "\x87\x8e\x89\x99\x89", "\x99\x89\x99\x89 ", "\x99\x81\x9a  "};
constexpr char kHebrewDayLetters[7] = {'\x80', '\x81', '\x82', '\x83', '\x84', '\x85', '\x99'};
constexpr const char* kEnglishDays[7] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                         "Thursday ", "Friday   ", "Saturday "};

}  // namespace

void ComputeDiffDate(short a, short b, short dst, short op) {
    const Date da = readDate(a), db = readDate(b);
    // Days play no part: from 31 January to 1 February counts as one month, and from 31 December
    // to 1 January as one year.
    const int d = op == OP_MONTH_DIFF ? (da.year - db.year) * 12 + (da.month - db.month) : da.year - db.year;
    storeNumber(dst, d);
    setRunningCommandFlag(static_cast<short>(d > 0 ? 1 : (d == 0 ? 0 : -1)));
}

void ComputeAddDate(short src, short count, short dst, short op) {
    const std::int32_t k = truncToLong(fieldNumber(count));
    Date d = readDate(src);
    const task::_FldStruct* target = fieldRecord(dst);
    ValueArea out(0, target ? target->sLength : 0);
    // An empty or invalid source date has no month to count from: the target becomes the empty date
    // and the flag says the command failed.
    bool valid = d.month >= 1 && d.month <= 12;
    if (valid) {
        if (op == OP_ADD_MONTH) {
            long m = static_cast<long>(d.month) + k;
            long y = d.year;
            // Month 11 plus 3 is 14: one year on, month 2. Month 1 minus 1 is 0: one year back,
            // and the remainder 0 becomes month 12.
            if (m > 0)
                y += (m - 1) / 12;
            else
                y += m / 12 - 1;
            m %= 12;
            if (m <= 0) m += 12;
            valid = y >= 0 && y <= 9999;
            d.year = static_cast<int>(y);
            d.month = static_cast<int>(m);
        } else {
            const long y = static_cast<long>(d.year) + k;
            valid = y >= 0 && y <= 9999;
            d.year = static_cast<int>(y);
        }
    }
    if (valid) {
        const int length = values::monthLength(d.year, d.month);
        // 31 March plus one month gives 30 April; the cut has to wait until year and month are
        // final.
        if (d.day > length) d.day = length;
        out[0] = static_cast<unsigned char>(d.year / 100);
        out[1] = static_cast<unsigned char>(d.year % 100);
        out[2] = static_cast<unsigned char>(d.month);
        out[3] = static_cast<unsigned char>(d.day);
    }
    writeValue(dst, out);
    setRunningCommandFlag(valid ? 1 : -1);
}

void GetDayFld(short date, short name, short number) {
    const std::int32_t n = truncToLong(fieldNumber(date));
    // Days 1 and 8 give 0, Sunday; day 0 gives -1, which the added 7 turns into 6, Saturday.
    const int w = static_cast<int>(((static_cast<long long>(n) - 1) % 7 + 7) % 7);
    const task::_FldStruct* f = fieldRecord(name);
    ValueArea area(' ', f ? f->sLength : 0);
    if (task::Zepenviron.Language == task::kLanguageHebrew) {
        // The area holds at least 257 bytes, so the fixed-length copy fits even when the field is
        // shorter.
        if (f && f->sLength > 1)
            std::memcpy(area.data(), kHebrewDays[w], 5);
        else
            area[0] = static_cast<unsigned char>(kHebrewDayLetters[w]);
    } else if (task::Zepenviron.Language == task::kLanguageEnglish) {
        std::memcpy(area.data(), kEnglishDays[w], 9);
    }
    writeValue(name, area);
    storeNumber(number, w + 1);
    setRunningCommandFlag(1);
}

}  // namespace interp
