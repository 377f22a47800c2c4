/*
 * Carries out the field commands of the interpreter: arithmetic, moving, comparing, searching and
 * cutting text, converting between numbers and text, date and user queries, and range checks.
 * Operands are field indexes; the text routines read stored bytes into local buffers, work there,
 * and write the target last, so a target may also be an operand. The outcome goes into a command
 * flag, either that of the command passed as pc or that of the running command, and its meaning
 * differs from routine to routine. The range check alone walks a table of records instead of
 * working on one set of operands.
 */
#include "interp/field_ops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "interp/command_support.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/os/dos_path.h"
#include "task/environment.h"
#include "task/environment_file.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_tables.h"
#include "values/display_conversions.h"
#include "values/message_request.h"
#include "values/value_conversions.h"

namespace interp {

namespace {

short signOf(double v) {
    return static_cast<short>(v == 0 ? 0 : (v > 0 ? 1 : -1));
}

// memcmp promises only the sign of its result, so it is reduced to the -1, 0 or 1 that the command
// flag carries.
short compareBytes(const unsigned char* a, const unsigned char* b, std::size_t n) {
    const int r = std::memcmp(a, b, n);
    return static_cast<short>(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// An index without a field record counts as length 0, so callers get an empty buffer instead of
// following a null pointer.
std::size_t storedLength(short field) {
    const task::_FldStruct* f = fieldRecord(field);
    return f ? f->sLength : 0;
}

}  // namespace

// Stores the result in p3 and sets the running command's flag to its sign. The flag comes from the
// untruncated value while the return value is truncated: 1 / 4 gives flag 1 but returns 0.
long ComputeAlgbr(short p1, short p2, short p3, short op) {
    const double a = fieldNumber(p1);
    const double b = fieldNumber(p2);
    double r = 0;
    switch (op) {
        case OP_ADD:
            r = a + b;
            break;
        case OP_SUB:
            r = a - b;
            break;
        case OP_MUL:
            r = a * b;
            break;
        // Every operation code other than add, subtract and multiply divides. A zero divisor
        // raises the message and still goes on to store 0 in p3, with flag 0.
        default:
            if (b == 0) {
                values::requestMessage({values::MSG_ILLEGAL_CALCULATION, 1, 3, 0});
                r = 0;
            } else {
                r = a / b;
            }
            break;
    }
    storeNumber(p3, r);
    setRunningCommandFlag(signOf(r));
    return static_cast<long>(truncToLong(r));
}

// Kind 13 moves a number, ignores p2 and flags the sign. Otherwise p1 and p2 are joined without
// their padding: "AB  " and "CD " give "ABCD". A p2 of -1 means there is no second part.
void MoveFld(short p1, short p2, short p3, short pc, short kind) {
    if (kind == 13) {
        const double v = fieldNumber(p1);
        storeNumber(p3, v);
        setCommandFlag(pc, signOf(v));
        return;
    }
    const std::size_t l1 = storedLength(p1), l2 = storedLength(p2), l3 = storedLength(p3);
    // Room for both parts plus a whole target of blanks, so that p3 is blank-padded even when the
    // joined text is shorter than it.
    ValueArea area(' ', l1 + l2 + l3 + 1);
    std::size_t k = 0;
    // k stays 0 when p1 cannot be read, and the second part then starts at the front.
    if (readValue(p1, area) == 0) k = static_cast<std::size_t>(trimmedLength(area.data(), l1));
    if (p2 != -1) {
        ValueArea second(' ', l2);
        if (readValue(p2, second) == 0) {
            const std::size_t k2 = static_cast<std::size_t>(trimmedLength(second.data(), l2));
            std::memcpy(area.data() + k, second.data(), k2);
        }
    }
    writeValue(p3, area);
}

// Sets the flag to -1, 0 or 1 for p1 below, equal to or above p2. Text fields of different lengths
// compare as if blank-padded, so padding never makes a difference.
void CompFld(short p1, short p2, short pc, short kind) {
    if (kind == 13) {
        const double a = fieldNumber(p1), b = fieldNumber(p2);
        setCommandFlag(pc, static_cast<short>(a == b ? 0 : (a > b ? 1 : -1)));
        return;
    }
    const std::size_t l1 = storedLength(p1), l2 = storedLength(p2);
    const std::size_t n = l1 > l2 ? l1 : l2;
    ValueArea a(0, n), b(0, n);
    readValue(p1, a);
    readValue(p2, b);
    const auto t1 = static_cast<std::size_t>(trimmedLength(a.data(), l1));
    const auto t2 = static_cast<std::size_t>(trimmedLength(b.data(), l2));
    // The shorter text is filled with blanks up to the longer trimmed length, over whatever
    // padding was stored there. "AB" against "ABC" compares "AB " with "ABC" and gives -1, since a
    // blank sorts before "C".
    const std::size_t over = t1 > t2 ? t1 : t2;
    std::memset(a.data() + t1, ' ', over - t1);
    std::memset(b.data() + t2, ' ', over - t2);
    setCommandFlag(pc, compareBytes(a.data(), b.data(), over));
}

// Looks for the first occurrence of p1 in p2: flag 0 when found, 1 when not.
void SearchFld(short p1, short p2, short p3, short pc) {
    const std::size_t l1 = storedLength(p1), l2 = storedLength(p2);
    ValueArea pattern(' ', l1), text(' ', l2);
    readValue(p1, pattern);
    readValue(p2, text);
    std::size_t plen = static_cast<std::size_t>(trimmedLength(pattern.data(), l1));
    // A pattern that trims to nothing is searched for at its full stored length, because a zero
    // length would match at once at the first position.
    if (plen == 0) plen = l1;
    long position = -1;
    if (plen <= l2) {
        for (std::size_t i = 0; i + plen <= l2; ++i) {
            if (std::memcmp(text.data() + i, pattern.data(), plen) == 0) {
                position = static_cast<long>(i);
                break;
            }
        }
    }
    setCommandFlag(pc, position >= 0 ? 0 : 1);
    // Positions are stored counting from 1, so "CD" in "ABCD" gives 3, and 0 means not found.
    if (p3 != -1) storeNumber(p3, static_cast<double>(position + 1));
}

// Cuts p3 down to len bytes from position s (counted from 1) and puts them at its front, the rest
// blank. p1 holds the length and p2 the start. A start outside the field gives flag -1 and leaves
// p3 alone.
void SubstrFld(short p1, short p2, short p3, short pc) {
    const long s = truncToLong(fieldNumber(p2));
    long len = truncToLong(fieldNumber(p1));
    const long total = static_cast<long>(storedLength(p3));
    short flag = 0;
    if (s + len > total) {
        // Shortens the piece to what is left of the field: with total 10, s 8 and len 5, three
        // bytes remain. For a start past the end this can go negative, which is why the range test
        // must come before the cast to an unsigned size.
        len = total - s + 1;
        flag = 1;
    }
    if (s >= 1 && s <= total) {
        if (len < 0) len = 0;
        ValueArea area(' ', static_cast<std::size_t>(total));
        ValueArea result(' ', static_cast<std::size_t>(total));
        readValue(p3, area);
        std::memcpy(result.data(), area.data() + (s - 1), static_cast<std::size_t>(len));
        writeValue(p3, result);
    } else {
        flag = -1;
    }
    setCommandFlag(pc, flag);
}

// Overlays p3 with the whole stored length of p1, padding included, from position s on; bytes of
// p3 outside that stretch keep their values, and nothing is shifted.
void InsertFld(short p1, short p2, short p3, short pc) {
    const long s = truncToLong(fieldNumber(p2));
    long len = static_cast<long>(storedLength(p1));
    const long total = static_cast<long>(storedLength(p3));
    short flag = 0;
    if (s + len > total) {
        len = total - s + 1;
        flag = 1;
    }
    if (s >= 1 && s <= total) {
        ValueArea source(' ', storedLength(p1));
        ValueArea area(' ', static_cast<std::size_t>(total));
        readValue(p1, source);
        readValue(p3, area);
        std::memcpy(area.data() + (s - 1), source.data(), static_cast<std::size_t>(len));
        writeValue(p3, area);
    } else {
        flag = -1;
    }
    setCommandFlag(pc, flag);
}

void StrLenFld(short p1, short p3, short pc) {
    const std::size_t l1 = storedLength(p1);
    ValueArea area(' ', l1);
    readValue(p1, area);
    storeNumber(p3, trimmedLength(area.data(), l1));
    setCommandFlag(pc, 0);
}

// Writes the number p1 right-justified into p3. For a zero value, p2 may supply a text to show
// instead. p3 is written in every case, so it ends up blank when the text does not fit (flag -1)
// or the conversion fails (flag 1).
void EncodeFld(short p1, short p2, short p3, short pc) {
    const std::size_t l3 = storedLength(p3);
    ValueArea area(' ', l3 + 1);
    short flag = 0;
    if (fieldNumber(p1) == 0 && p2 != -1) {
        const task::_FldStruct* f2 = fieldRecord(p2);
        ValueArea zero(' ', f2 ? f2->sLength : 0);
        readValue(p2, zero);
        // Only the display width of p2 is considered, capped at its stored length so that the trim
        // stays inside the bytes read.
        std::size_t look = f2 ? f2->Format.sLength : 0;
        if (f2 && look > f2->sLength) look = f2->sLength;
        const auto t = static_cast<std::size_t>(trimmedLength(zero.data(), look));
        if (t <= l3)
            std::memcpy(area.data() + (l3 - t), zero.data(), t);
        else
            flag = -1;
    } else {
        const task::_FldStruct* f1 = fieldRecord(p1);
        ValueArea text(0, f1 ? std::size_t{f1->Format.sLength} + 400 : 0);
        if (!f1 ||
            values::TransField(reinterpret_cast<char*>(text.data()), p1, 2, ValueArea::kCapacity) != 0) {
            flag = 1;
        } else {
            // The display text is at least the display width; a number too large for it comes out longer.
            const std::size_t n =
                strnlen(reinterpret_cast<const char*>(text.data()), ValueArea::kCapacity - 1);
            if (n <= l3)
                std::memcpy(area.data() + (l3 - n), text.data(), n);
            else if (text[n - l3 - 1] == ' ')
                std::memcpy(area.data(), text.data() + (n - l3), l3);
            else
                flag = -1;
        }
    }
    writeValue(p3, area);
    setCommandFlag(pc, flag);
}

// Reads a number from the start of the text in p1 into p3. Flag 0 means a clean number, 1 a number
// followed by something else, -1 no number.
void DecodeFld(short p1, short p3, short pc) {
    const task::_FldStruct* f1 = fieldRecord(p1);
    ValueArea area(' ', 257);
    if (f1 && f1->sLength <= 256)
        readValue(p1, area);
    else if (f1) {
        ValueArea whole(' ', f1->sLength);
        readValue(p1, whole);
        std::memcpy(area.data(), whole.data(), 256);
    }
    // strtod and the scan below need a terminator, so at most 256 bytes of the field take part.
    area[256] = 0;
    const char* text = reinterpret_cast<const char*>(area.data());
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) {
        // No number: the flag says so and p3 keeps its value.
        setCommandFlag(pc, -1);
        return;
    }
    std::size_t look = f1 ? f1->Format.sLength : 0;
    if (look > 256) look = 256;
    short flag = 0;
    // Anything but blanks after the number, within the display width, sets flag 1, yet the number
    // is still stored: "12A" stores 12.
    for (std::size_t i = static_cast<std::size_t>(end - text); i < look && text[i]; ++i)
        if (text[i] != ' ') flag = 1;
    storeNumber(p3, v);
    setCommandFlag(pc, flag);
}

// Both fields come from one clock reading, so date and time cannot fall on different sides of
// midnight. Either field may be missing and is then skipped.
void GetDateFld(short p1, short p2, short pc) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    if (const task::_FldStruct* f = fieldRecord(p1)) {
        ValueArea date(0, f->sLength);
        // The date is four binary bytes, the year split in two: 2031 becomes 20 and 31.
        date[0] = static_cast<unsigned char>(year / 100);
        date[1] = static_cast<unsigned char>(year % 100);
        date[2] = static_cast<unsigned char>(local.tm_mon + 1);
        date[3] = static_cast<unsigned char>(local.tm_mday);
        writeValue(p1, date);
    }
    if (const task::_FldStruct* f = fieldRecord(p2)) {
        ValueArea time(0, f->sLength);
        time[0] = static_cast<unsigned char>(local.tm_hour);
        time[1] = static_cast<unsigned char>(local.tm_min);
        // tm_sec can be 60 in a leap second; it is held at 59.
        time[2] = static_cast<unsigned char>(local.tm_sec > 59 ? 59 : local.tm_sec);
        writeValue(p2, time);
    }
    setCommandFlag(pc, 0);
}

// Puts the system code name from the environment file into p3. Flag -1 means the file could not be
// opened, 1 that its first record is too short or of another type; p3 is unchanged in both cases.
void GetEnvFld(short p3, short pc) {
    const auto path = pm::resolveForReading(task::Zepenviron.envir);
    std::FILE* file = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!file) {
        setCommandFlag(pc, -1);
        return;
    }
    task::EnvRecord record{};
    const std::size_t got = std::fread(record.data(), 1, record.size(), file);
    std::fclose(file);
    if (got < 9 || record[0] != static_cast<std::uint8_t>(task::kEnvGeneralType)) {
        setCommandFlag(pc, 1);
        return;
    }
    const task::_EnvGeneral general = task::decodeEnvGeneral(record);
    const task::_FldStruct* f = fieldRecord(p3);
    ValueArea name(' ', f ? f->sLength : 0);
    std::memcpy(name.data(), general.cSysCodename.data(), general.cSysCodename.size());
    writeValue(p3, name);
    setCommandFlag(pc, 0);
}

void GetUsrFld(short p3) {
    // The service may be unset, which gives an empty name: p3 then becomes blank and the flag 1.
    std::string user = runServices().signedOnUser ? runServices().signedOnUser() : std::string();
    if (user.size() > 8) user.resize(8);
    const task::_FldStruct* f = fieldRecord(p3);
    ValueArea name(' ', f ? f->sLength : 0);
    std::memcpy(name.data(), user.data(), user.size());
    writeValue(p3, name);
    setRunningCommandFlag(trimmedLength(name.data(), 8) == 0 ? 1 : 0);
}

// Turns the check's 1 for "holds" into flag 0, and its 0 into flag 1.
void CompRange(short p1, short pc) {
    setCommandFlag(pc, CheckRange(p1) == 1 ? 0 : 1);
}

namespace {

// Text order of the range check: by trimmed length first, then bytes.
int compareRangeText(const unsigned char* a, int la, const unsigned char* b, int lb) {
    if (la != lb) return la < lb ? -1 : 1;
    if (la == 0) return 0;
    return std::memcmp(a, b, static_cast<std::size_t>(la));
}

// Both bounds are inclusive. Type 'X' compares as text and every other type as numbers; a missing
// field never holds.
bool rangeHolds(const task::_RANGES_STRUCTURE& r) {
    const task::_FldStruct* f = fieldRecord(r.sFieldName);
    if (!f) return false;
    if (f->Format.cType != 'X') {
        const double v = fieldNumber(r.sFieldName);
        return fieldNumber(r.sMinimName) <= v && v <= fieldNumber(r.sMaximName);
    }
    const std::size_t lv = f->sLength, llo = storedLength(r.sMinimName), lhi = storedLength(r.sMaximName);
    ValueArea value(0, lv), lo(0, llo), hi(0, lhi);
    readValue(r.sFieldName, value);
    readValue(r.sMinimName, lo);
    readValue(r.sMaximName, hi);
    const int t = trimmedLength(value.data(), lv);
    const int tlo = trimmedLength(lo.data(), llo);
    const int thi = trimmedLength(hi.data(), lhi);
    return compareRangeText(value.data(), t, hi.data(), thi) <= 0 &&
           compareRangeText(value.data(), t, lo.data(), tlo) >= 0;
}

}  // namespace

// Evaluates the run of adjacent records that share the label of the first one, and returns 1 or 0.
// Records of one label must therefore stand together in the table, and first should be the start
// of its group.
short CheckRange(short first) {
    const int count = task::tableCount(task::SLOT_RANGES);
    if (first < 0 || first >= count) {
        programingError(task::ExecArea.sPrgCount, "range record " + std::to_string(first) +
                                                      " does not exist; the range does not hold.");
        return 0;
    }
    const std::int16_t label = task::pRangeStruct[first].sLabel;
    bool result = rangeHolds(task::pRangeStruct[first]);
    for (int i = first + 1; i < count && task::pRangeStruct[i].sLabel == label; ++i) {
        const bool ok = rangeHolds(task::pRangeStruct[i]);
        // The operator joining two records sits in the earlier one: 0 is and, 1 is or, 2 is
        // exclusive or. Evaluation is strictly left to right without precedence, so true or true
        // and false gives false. With another operator the later record has no effect.
        switch (task::pRangeStruct[i - 1].sOperator) {
            case 0:
                result = result && ok;
                break;
            case 1:
                result = result || ok;
                break;
            case 2:
                result = result != ok;
                break;
            default:
                break;
        }
    }
    return result ? 1 : 0;
}

// Only records the exit value; no command flag is set and the run is not ended here.
void ExtVal(short p1) {
    sExitValue = numberOperand(p1, 0);
}

}  // namespace interp
