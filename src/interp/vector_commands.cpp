/*
 * Carries out the commands on vector fields: positioning, inserting, updating, deleting, finding
 * and sorting. A command takes a Vec snapshot of its operand, checks it, changes the elements in
 * the variable pool and ends through finish, which sets the running command's flag and returns the
 * same value. Count and current index live with the field, and reading or writing a vector field
 * acts on its current element. Find, compare and exchange therefore address an element by moving
 * that index, and whoever calls them must expect it to have moved.
 */
#include "interp/vector_commands.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "interp/command_support.h"
#include "task/field_storage.h"
#include "task/task_tables.h"

namespace interp {

namespace {

// A vector operand as the commands see it. A header whose count exceeds the capacity (a damaged
// pool) makes the operand unusable rather than letting a move run past the field.
struct Vec {
    // Null marks an operand that cannot be used; vectorOperand sets it only after its checks have
    // passed.
    const task::_FldStruct* fld = nullptr;
    short field = -1;
    int count = 0;
    int current = 0;

    bool usable() const { return fld != nullptr; }
    bool empty() const { return count == 0; }
    bool hasCurrent() const { return count > 0 && current < count; }
    // Does no range check, so callers must keep the index within the field's sRepFactor elements.
    unsigned char* element(int index) const {
        return task::pVarPool + task::vectorElementOffset(*fld, static_cast<std::size_t>(index));
    }
    // Updates the snapshot and the field's own header together. A change made through another Vec
    // or by a called function does not reach this snapshot.
    void setCount(int n) {
        count = n;
        task::setVectorCount(field, static_cast<std::uint16_t>(n));
    }
    void setCurrent(int n) {
        current = n;
        task::setVectorCurrent(field, static_cast<std::uint16_t>(n));
    }
};

Vec vectorOperand(short field) {
    Vec v;
    const task::_FldStruct* fld = fieldRecord(field);
    if (!fld || !task::isVector(*fld)) return v;
    const int count = task::vectorCount(field);
    if (count > fld->sRepFactor) return v;
    v.fld = fld;
    v.field = field;
    v.count = count;
    v.current = task::vectorCurrent(field);
    return v;
}

// A value operand that is a vector must have a current element; an absent value operand is refused.
bool valueUsable(short field) {
    const task::_FldStruct* fld = fieldRecord(field);
    if (!fld) return false;
    if (!task::isVector(*fld)) return true;
    return task::vectorCount(field) > 0 && task::vectorCurrent(field) < task::vectorCount(field);
}

short finish(short flag) {
    setRunningCommandFlag(flag);
    return flag;
}

int sign(double a, double b) {
    return a == b ? 0 : (a > b ? 1 : -1);
}

}  // namespace

short VSetInx(short sParam1, short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam1);
    if (!v.usable()) return finish(-1);
    short flag = 0;
    if (sParam2 != -1) {
        int k = numberOperand(sParam2, 0);
        // Out-of-range positions are clamped and flagged: with 5 elements, 7 selects index 4 with
        // flag 1, and -2 selects index 0 with flag -1. On an empty vector the index becomes 0.
        if (k >= v.count) {
            k = v.count > 0 ? v.count - 1 : 0;
            flag = 1;
        } else if (k < 0) {
            k = 0;
            flag = -1;
        }
        v.setCurrent(k);
    }
    // Read back from the header, so the stored number is the clamped index, or the unchanged one
    // when no position was given.
    if (sParam3 != -1) storeNumber(sParam3, static_cast<double>(task::vectorCurrent(sParam1)));
    return finish(flag);
}

short VAdd(short sParam1, short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam3);
    if (!v.usable() || !valueUsable(sParam1)) return finish(-1);
    // An empty vector needs no current element, but a filled one does, since the insertion point
    // is derived from it.
    if (!v.empty() && !v.hasCurrent()) return finish(-1);
    // The sign chooses the side, after the current element when positive and before it when
    // negative; the magnitude is the number of copies.
    const int n = numberOperand(sParam2, 1);
    if (n == 0) return finish(0);
    short flag = 0;
    int k = std::abs(n);
    const int room = v.fld->sRepFactor - v.count;
    // Inserts as many as fit: with capacity 10, count 8 and 5 wanted, 2 go in and the flag is 1. A
    // full vector stays unchanged, also with flag 1.
    if (k > room) {
        k = room;
        flag = 1;
    }
    if (k == 0) return finish(flag);

    const std::size_t len = v.fld->sLength;
    ValueArea value(' ', len);
    // Must come before the shift below: the value may be the current element of this same vector,
    // which the move can overwrite.
    readValue(sParam1, value);

    const int s = v.empty() ? 0 : (n > 0 ? v.current + 1 : v.current);
    // Opens a gap of k elements; the ranges can overlap, hence memmove. With count 5, current 2
    // and n = 2, elements 3 and 4 move to 5 and 6 and the copies fill 3 and 4. With n = -2,
    // elements 2 to 4 move to 4 to 6 and the copies fill 2 and 3.
    if (s < v.count) std::memmove(v.element(s + k), v.element(s), (v.count - s) * len);
    for (int i = s; i < s + k; ++i) std::memcpy(v.element(i), value.data(), len);
    const bool wasEmpty = v.empty();
    const int oldCurrent = v.current;
    v.setCount(v.count + k);
    // Ends on the last copy after a positive insert and on the first after a negative one; an
    // insert into an empty vector ends on element 0 either way.
    v.setCurrent(n > 0 && !wasEmpty ? oldCurrent + k : s);
    return finish(flag);
}

short VUpd(short sParam1, short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam3);
    if (!v.usable() || !valueUsable(sParam1) || !v.hasCurrent()) return finish(-1);
    int n = numberOperand(sParam2, 1);
    if (n <= 0) return finish(0);
    short flag = 0;
    // Never extends the vector: with count 5, current 3 and 4 wanted, only elements 3 and 4 are
    // overwritten, the flag is 1 and the current index ends at 4.
    if (v.count - v.current < n) {
        n = v.count - v.current;
        flag = 1;
    }
    const std::size_t len = v.fld->sLength;
    ValueArea value(' ', len);
    readValue(sParam1, value);
    for (int i = v.current; i < v.current + n; ++i) std::memcpy(v.element(i), value.data(), len);
    v.setCurrent(v.current + n - 1);
    return finish(flag);
}

short VDelete(short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam3);
    if (!v.usable()) return finish(-1);
    const int n = numberOperand(sParam2, 1);
    // Nothing to delete: no count, or no current element to start from.
    if (n <= 0 || !v.hasCurrent()) return finish(v.empty() ? 0 : 1);
    // The deletion reaches the end, so lowering the count is enough. With count 5, current 3 and n
    // = 4, the count becomes 3, the current index steps back to 2 and the flag is -1; flag 0 means
    // the vector is now empty.
    if (v.count - v.current <= n) {
        v.setCount(v.current);
        if (v.count == 0) {
            v.setCurrent(0);
            return finish(0);
        }
        v.setCurrent(v.count - 1);
        return finish(-1);
    }
    const std::size_t len = v.fld->sLength;
    // Closes the gap: with count 6, current 1 and n = 2, elements 3 to 5 move to 1 to 3. The
    // current index stays at 1, now the first element after the deleted ones.
    std::memmove(v.element(v.current), v.element(v.current + n), (v.count - v.current - n) * len);
    v.setCount(v.count - n);
    return finish(1);
}

short CompTwoFields(short sFirstField, short sSecondField) {
    const task::_FldStruct* a = fieldRecord(sFirstField);
    const task::_FldStruct* b = fieldRecord(sSecondField);
    if (!a || !b || a->Format.cType != b->Format.cType) return 1;
    if (a->Format.cType == 'X') {
        // Texts of different length are unequal without being read; the result is the length
        // difference, 3 for lengths 8 and 5.
        if (a->sLength != b->sLength) return static_cast<short>(a->sLength - b->sLength);
        ValueArea va(' ', a->sLength), vb(' ', b->sLength);
        readValue(sFirstField, va);
        readValue(sSecondField, vb);
        const int r = std::memcmp(va.data(), vb.data(), a->sLength);
        return static_cast<short>(r < 0 ? -1 : r > 0 ? 1 : 0);
    }
    return static_cast<short>(sign(fieldNumber(sFirstField), fieldNumber(sSecondField)));
}

short VFind(short sParam1, short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam3);
    if (!v.usable() || !valueUsable(sParam1) || !v.hasCurrent()) return finish(-1);
    const int n = numberOperand(sParam2, 1);
    if (n <= 0) return finish(0);
    if (v.count - v.current < n) return finish(1);
    const int start = v.current;
    // Looks for n consecutive elements equal to the value, starting with the current one. For
    // value 7 and n = 2 in 5 7 5 7 7 2 from index 0, the run at index 1 breaks at index 2 and the
    // search ends at index 3.
    for (int i = start; i + n <= v.count; ++i) {
        bool match = true;
        for (int j = i; j < i + n && match; ++j) {
            v.setCurrent(j);
            match = CompTwoFields(sParam1, sParam3) == 0;
        }
        if (match) {
            v.setCurrent(i);
            return finish(0);
        }
    }
    // The comparisons moved the current index, so a failed search has to put it back.
    v.setCurrent(start);
    return finish(1);
}

short CompTwoElements(short sEmpty, short sElement1, short sElement2) {
    Vec v = vectorOperand(sEmpty);
    // An index out of range compares as equal, which a sort takes as no need to exchange.
    if (!v.usable() || sElement1 < 0 || sElement2 < 0 || sElement1 >= v.count || sElement2 >= v.count)
        return 0;
    if (v.fld->Format.cType == 'X') {
        const std::size_t len = v.fld->sLength;
        ValueArea a(0, len), b(0, len);
        v.setCurrent(sElement1);
        readValue(sEmpty, a);
        v.setCurrent(sElement2);
        readValue(sEmpty, b);
        const int r = std::memcmp(a.data(), b.data(), len);
        return static_cast<short>(r < 0 ? -1 : r > 0 ? 1 : 0);
    }
    v.setCurrent(sElement1);
    const double x = fieldNumber(sEmpty);
    v.setCurrent(sElement2);
    const double y = fieldNumber(sEmpty);
    return static_cast<short>(sign(x, y));
}

void ExchangeElements(short sEmpty, short sElement1, short sElement2) {
    Vec v = vectorOperand(sEmpty);
    if (!v.usable() || sElement1 < 0 || sElement2 < 0 || sElement1 >= v.count || sElement2 >= v.count) return;
    const std::size_t len = v.fld->sLength;
    ValueArea a(' ', len), b(' ', len);
    v.setCurrent(sElement1);
    readValue(sEmpty, a);
    v.setCurrent(sElement2);
    readValue(sEmpty, b);
    // The current index is still on sElement2, so the first value is written there before moving
    // back to sElement1 for the second.
    writeValue(sEmpty, a);
    v.setCurrent(sElement1);
    writeValue(sEmpty, b);
}

void SortVect(short sEmpty, short sTypeSort) {
    const int d = sTypeSort >= 0 ? 1 : -1;
    const int count = task::vectorCount(sEmpty);
    if (count <= 0) return;
    // Shell sort with gaps 1, 4, 13 and so on, taken from the largest down. For 100 elements the
    // logarithm to base 3 truncates to 4, giving 3 passes with gaps 13, 4 and 1; the last pass has
    // gap 1, which completes the order.
    int passes = static_cast<int>(std::trunc(std::log(static_cast<double>(count)) / std::log(3.0))) - 1;
    if (passes < 1) passes = 1;
    int h = 1;
    for (int i = 1; i < passes; ++i) h = 3 * h + 1;
    for (int p = 0; p < passes; ++p) {
        for (int i = h; i < count; ++i) {
            for (int j = i - h; j >= 0; j -= h) {
                // Multiplying by d reverses the comparison for a descending sort. Equal elements
                // give 0 and stop the inner loop.
                if (CompTwoElements(sEmpty, static_cast<short>(j + h), static_cast<short>(j)) * d < 0)
                    ExchangeElements(sEmpty, static_cast<short>(j), static_cast<short>(j + h));
                else
                    break;
            }
        }
        h = (h - 1) / 3;
    }
}

short VSort(short sParam2, short sParam3) {
    Vec v = vectorOperand(sParam3);
    if (!v.usable() || !v.hasCurrent()) return finish(-1);
    const short order = numberOperand(sParam2, 1);
    SortVect(sParam3, order);
    // Sorting leaves the index on whichever element was compared or exchanged last, so it is set
    // to the first element.
    v.setCurrent(0);
    return finish(0);
}

}  // namespace interp
