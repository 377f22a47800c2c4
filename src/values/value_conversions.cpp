/*
 * Converts field values between their stored bytes and a double used for calculation, with dates
 * as day numbers and times as seconds. Reading copies the field into a scratch buffer, pads it
 * with zeros and decodes it by type letter; writing clamps the double to the type's range, raising
 * a message for numeric types, and encodes it into a static buffer. Returned pointers refer to
 * these shared buffers, so a caller must use or copy a result before the next call that fills the
 * same one.
 */
#include "values/value_conversions.h"

#include <cmath>
#include <cstring>

#include "task/field_storage.h"
#include "task/little_endian.h"
#include "task/task_tables.h"
#include "values/message_request.h"

namespace values {

// Writable: the February entry belongs to the year converted last, so setFebruary must run before
// the table is read for another year.
short DaysInMounth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

// The largest finite float; a double beyond it could not be narrowed to a finite value.
constexpr double kSingleLimit = 3.4028234663852886e38;
constexpr int kSecondsPerDayLast = 86399;
constexpr int kLastYear = 9999;

std::uint8_t acTemp[kStoredValueBuffer];
std::uint8_t acResultDate[10];
std::uint8_t acResultTime[20];

// Every field value fits: the pool is at most 64 KB.
std::uint8_t fieldValueScratch[65536];

// Rounds towards minus infinity where plain division rounds towards zero: -1 / 4 is 0, but this
// gives -1. Years can be negative because date bytes are read as signed.
constexpr int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

void setFebruary(int year) {
    DaysInMounth[1] = static_cast<short>(isLeapYear(year) ? 29 : 28);
}

// Days of the years before 1 January of year (the day number of that 1 January minus one).
int daysBeforeYear(int year) {
    // The quotients already count the leap day of year itself, which falls after 1 January, so it
    // is taken off again. Year 4 gives 1460 and year 5 gives 1826, 366 days apart. Year 0 counts
    // as a common year of 365 days.
    return 365 * year + floorDiv(year, 4) - floorDiv(year, 100) + floorDiv(year, 400) -
           (isLeapYear(year) ? 1 : 0);
}

const int kLastDayNumber = daysBeforeYear(kLastYear + 1);  // 31 December 9999

void illegalCalculation() {
    requestMessage({MSG_ILLEGAL_CALCULATION, 1, 3, 0});
}

// The value clamped to [low, high] with the message when it lies outside; NaN becomes 0.
double clampWithMessage(double v, double low, double high) {
    // Tested first because NaN fails both range comparisons and would reach the callers' integer
    // casts, where its conversion is undefined.
    if (std::isnan(v)) {
        illegalCalculation();
        return 0.0;
    }
    if (v < low) {
        illegalCalculation();
        return low;
    }
    if (v > high) {
        illegalCalculation();
        return high;
    }
    return v;
}

// Null when the field table is not loaded or the number lies outside it; callers then fall back to
// zero.
const task::_FldStruct* fieldRecord(std::uint16_t field) {
    if (task::pFldStruct == nullptr || field >= task::tableCount(task::SLOT_FIELDS)) return nullptr;
    return &task::pFldStruct[field];
}

}  // namespace

bool isLeapYear(int year) {
    return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int monthLength(int year, int month) {
    // A table of its own, so the answer neither depends on nor changes the February entry of
    // DaysInMounth.
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kLengths[month - 1];
}

double workingValue(char cType, const void* stored) {
    const auto* bytes = static_cast<const std::uint8_t*>(stored);
    switch (cType) {
        case 'B':
            // Stored with an offset of 128: byte 0 is -128, 128 is 0 and 255 is 127.
            return bytes[0] - 128.0;
        case 'I':
            return task::getI16(bytes);
        case 'L':
            return task::getI32(bytes);
        case 'R':
            return task::getF32(bytes);
        case 'F':
        case 'M': {
            // The low word comes first. The double is rebuilt from its bits, which keeps the
            // stored order independent of the machine's.
            const std::uint64_t bits =
                std::uint64_t{task::getU32(bytes)} | (std::uint64_t{task::getU32(bytes + 4)} << 32);
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case 'D':
            return TransDateToDays(bytes);
        case 'T':
            return TransTimeToSec(bytes);
        default:
            return 0.0;
    }
}

void storeWorkingValue(char cType, double v, std::uint8_t* out) {
    // Clears the whole buffer, not just the type's width, so out must have kStoredValueBuffer
    // bytes; an unknown type leaves all zeros.
    std::memset(out, 0, kStoredValueBuffer);
    switch (cType) {
        case 'F':
        case 'M': {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            task::putU32(out, static_cast<std::uint32_t>(bits));
            task::putU32(out + 4, static_cast<std::uint32_t>(bits >> 32));
            break;
        }
        case 'R':
            // NaN passes unchanged, as in an F field; only finite overflow is clamped.
            if (v < -kSingleLimit || v > kSingleLimit) {
                illegalCalculation();
                v = v < 0 ? -kSingleLimit : kSingleLimit;
            }
            task::putF32(out, static_cast<float>(v));
            break;
        case 'B':
            v = clampWithMessage(v, -128.0, 127.0);
            out[0] = static_cast<std::uint8_t>(static_cast<int>(std::trunc(v + 128.0)));
            break;
        case 'I':
            // The range is symmetric, so -32768 is also clamped, with the message.
            v = clampWithMessage(v, -32767.0, 32767.0);
            task::putI16(out, static_cast<std::int16_t>(std::trunc(v)));
            break;
        case 'L':
            v = clampWithMessage(v, -2147483647.0, 2147483647.0);
            task::putI32(out, static_cast<std::int32_t>(std::trunc(v)));
            break;
        case 'D':
            std::memcpy(out, TransDaysToDate(v), 4);
            break;
        case 'T':
            std::memcpy(out, TransSecToTime(v), 3);
            break;
        default:
            break;
    }
}

short readFieldValue(short field, std::size_t minimumSize, const std::uint8_t** value) {
    *value = fieldValueScratch;
    if (minimumSize > sizeof fieldValueScratch) minimumSize = sizeof fieldValueScratch;
    const short result = task::VsHighGet(field, fieldValueScratch);
    if (result != 0) return result;
    const std::size_t length = task::pFldStruct[field].sLength;
    // Without this, a short field would be decoded together with bytes left from an earlier read.
    if (length < minimumSize) std::memset(fieldValueScratch + length, 0, minimumSize - length);
    return 0;
}

double TransInpToDouble(std::uint16_t field) {
    const task::_FldStruct* fld = fieldRecord(field);
    if (fld == nullptr) return 0.0;
    // A field shorter than its type's width reads zero bytes for the rest.
    const std::uint8_t* value = nullptr;
    // Eight bytes cover the widest types decoded, F and M.
    if (readFieldValue(static_cast<short>(field), 8, &value) != 0) return 0.0;
    return workingValue(fld->Format.cType, value);
}

const std::uint8_t* TransDoubleToOut(std::uint16_t field, double v) {
    const task::_FldStruct* fld = fieldRecord(field);
    if (fld == nullptr) {
        std::memset(acTemp, 0, sizeof acTemp);
        return acTemp;
    }
    storeWorkingValue(fld->Format.cType, v, acTemp);
    return acTemp;
}

double TransDateToDays(const void* date) {
    const auto* bytes = static_cast<const std::int8_t*>(date);
    // Bytes are century, year within the century, month and day. For 20, 24, 3, 1 the sum is
    // 739250 days before 2024, plus 31 and 29, plus 1, which is 739311.
    const int year = bytes[0] * 100 + bytes[1];
    const int month = bytes[2];
    const int day = bytes[3];
    setFebruary(year);
    if (year == 0 && month == 0 && day == 0) return 0.0;
    int days = daysBeforeYear(year);
    // The bound on m keeps a month above 12 inside the table.
    for (int m = 1; m < month && m <= 12; ++m) days += DaysInMounth[m - 1];
    return days + day;
}

const std::uint8_t* TransDaysToDate(double v) {
    std::memset(acResultDate, 0, sizeof acResultDate);
    if (!(v >= 1.0)) return acResultDate;  // below day 1, or not a number
    // Capped before the cast, since converting a double too large for int is undefined.
    const int n = v >= kLastDayNumber ? kLastDayNumber : static_cast<int>(v);
    // Only an estimate from the average year length; the two loops then settle on the last year
    // whose preceding days number fewer than n.
    int year = static_cast<int>((n - 1) / 365.2425);
    while (daysBeforeYear(year + 1) < n) ++year;
    while (year > 0 && daysBeforeYear(year) >= n) --year;
    setFebruary(year);
    const int dayOfYear = n - daysBeforeYear(year);
    // Days before each month, in a common and a leap year. No month has 32 days, so dayOfYear / 32
    // names the month or the one before it.
    static constexpr short kDaysBefore[2][13] = {
        {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
    const short* before = kDaysBefore[isLeapYear(year) ? 1 : 0];
    // Day 739311 is day 61 of 2024: 61 / 32 + 1 names month 2, but 61 exceeds the 60 days before
    // March, so the month becomes 3 and the day 61 - 60 = 1.
    int month = dayOfYear / 32 + 1;
    if (month < 12 && dayOfYear > before[month]) ++month;
    acResultDate[0] = static_cast<std::uint8_t>(year / 100);
    acResultDate[1] = static_cast<std::uint8_t>(year % 100);
    acResultDate[2] = static_cast<std::uint8_t>(month);
    acResultDate[3] = static_cast<std::uint8_t>(dayOfYear - before[month - 1]);
    return acResultDate;
}

double TransTimeToSec(const void* time) {
    const auto* bytes = static_cast<const std::int8_t*>(time);
    const int seconds = bytes[0] * 3600 + bytes[1] * 60 + bytes[2];
    // A total past the last second is held there: 24:00:00 gives 86399.
    return seconds > kSecondsPerDayLast ? kSecondsPerDayLast : seconds;
}

const std::uint8_t* TransSecToTime(double v) {
    std::memset(acResultTime, 0, sizeof acResultTime);
    if (!(v >= 1.0)) return acResultTime;  // n <= 0, or not a number
    // Drops the fraction and stops at 23:59:59 rather than wrapping into the next day. 45296
    // splits into 12, 34 and 56.
    const int n = v >= kSecondsPerDayLast ? kSecondsPerDayLast : static_cast<int>(v);
    acResultTime[0] = static_cast<std::uint8_t>(n / 3600);
    acResultTime[1] = static_cast<std::uint8_t>(n % 3600 / 60);
    acResultTime[2] = static_cast<std::uint8_t>(n % 60);
    return acResultTime;
}

}  // namespace values
