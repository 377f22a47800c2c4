/*
 * Compares break fields with their saved old values and queues the end, init and add routines that
 * a change calls for. Routines are not run here: they are pushed on the interpreter's control
 * stack, the last to run first, and the returned command number starts the first one. A level's
 * sStatus (0 not started, 1 started) links rBreak, which starts levels, with LastBreak, which ends
 * those still open.
 */
#include "print/report_breaks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interp/command_support.h"
#include "interp/opcodes.h"
#include "task/field_storage.h"
#include "task/interp_state.h"

namespace print {

namespace {

int breakCount() {
    return task::pBreakStruct ? task::tableCount(task::SLOT_BREAKS) : 0;
}

// Routines run from their own command: the frame resumes after the one before it.
void pushRoutine(short label) {
    if (!interp::commandRecord(label)) return;
    task::_PcStackStruct frame;
    frame.ProgramCounter = static_cast<short>(label - 1);
    task::pushControlFrame(frame);
}

void pushReturn(short pc) {
    task::_PcStackStruct frame;
    frame.ProgramCounter = pc;
    task::pushControlFrame(frame);
}

// Pops the top entry and goes on after it.
short popAndContinue() {
    // Entries hold the command before their target: a routine at label 40 is pushed as 39 and
    // starts at 39 + 1, and a break command's own number leads to the command after it.
    task::_PcStackStruct* top = task::topControlFrame();
    if (!top) return -1;
    const short next = static_cast<short>(top->ProgramCounter + 1);
    task::popControlFrame();
    return next;
}

std::size_t valueLength(short field) {
    const task::_FldStruct* f = interp::fieldRecord(field);
    return f ? f->sLength : 0;
}

std::vector<std::uint8_t> valueOf(short field, std::size_t length) {
    // Holds at least the field's own length, even when the caller asks for less; bytes the field
    // does not fill stay zero.
    std::vector<std::uint8_t> bytes(std::max(length, valueLength(field)), 0);
    if (interp::fieldRecord(field)) task::VsHighGet(field, bytes.data());
    return bytes;
}

void keepOldValue(const task::_BREAKSTRUCT& level) {
    // The longer length, so that an old field wider than the break field is written from a
    // zero-padded buffer.
    const std::size_t length = std::max(valueLength(level.sBreakField), valueLength(level.sOldField));
    std::vector<std::uint8_t> value = valueOf(level.sBreakField, length);
    if (interp::fieldRecord(level.sOldField)) task::VsHighPut(level.sOldField, value.data());
}

bool changed(const task::_BREAKSTRUCT& level) {
    const std::size_t length = valueLength(level.sBreakField);
    const std::vector<std::uint8_t> now = valueOf(level.sBreakField, length);
    const std::vector<std::uint8_t> old = valueOf(level.sOldField, length);
    return std::memcmp(now.data(), old.data(), length) != 0;
}

// The group of the level at `first`: it and the consecutive levels with its break number.
int groupEnd(int first) {
    int last = first;
    while (last + 1 < breakCount() &&
           task::pBreakStruct[last + 1].sBreakNumber == task::pBreakStruct[first].sBreakNumber)
        ++last;
    return last;
}

}  // namespace

short rBreak(const task::_COMMANDSCTL& command, short pc) {
    const int first = command.sParam1;
    if (first < 0 || first >= breakCount()) {
        interp::setCommandFlag(pc, -1);
        return -1;
    }
    pushReturn(pc);
    const int last = groupEnd(first);
    task::_BREAKSTRUCT* levels = task::pBreakStruct;
    const bool firstTime = levels[first].sStatus == 0;
    if (firstTime) {
        for (int i = first; i <= last; ++i) {
            keepOldValue(levels[i]);
            levels[i].sStatus = 1;
        }
    }
    // The first changed level takes the later levels of its group with it, whatever their values.
    // With levels 2 to 4 and a change in 3, the order is end 4, end 3, init 3, init 4, then add 4,
    // 3, 2.
    for (int i = first; i <= last; ++i) {
        if (!firstTime && !changed(levels[i])) continue;
        for (int k = first; k <= last; ++k) pushRoutine(levels[k].sAddLab);
        for (int k = last; k >= i; --k) pushRoutine(levels[k].sInitLabel);
        bool ends = false;
        if (!firstTime)
            for (int k = i; k <= last; ++k)
                ends = interp::commandRecord(levels[k].sEndLabel) != nullptr || ends;
        if (!ends) {
            // With no end routine to wait for, the old values are refreshed at once.
            BreakNewStatus(static_cast<short>(kBreakStatusBase + i));
            return popAndContinue();
        }
        // What runs after the last end routine first brings the old values up to date.
        task::topControlFrame()->Status = static_cast<short>(kBreakStatusBase + i);
        for (int k = i; k <= last; ++k) pushRoutine(levels[k].sEndLabel);
        return popAndContinue();
    }
    for (int k = last; k >= first; --k) pushRoutine(levels[k].sAddLab);
    return popAndContinue();
}

bool isBreakStatus(short status) {
    return status >= kBreakStatusBase && status - kBreakStatusBase < breakCount();
}

void BreakNewStatus(short status) {
    if (!isBreakStatus(status)) return;
    const int first = status - kBreakStatusBase;
    for (int k = first; k <= groupEnd(first); ++k) keepOldValue(task::pBreakStruct[k]);
}

short LastBreak(short taskNumber, const task::_COMMANDSCTL& command, short pc) {
    if (breakCount() == 0) return -1;
    int first = 0, last = breakCount() - 1;
    // A break command ends its own group and resumes after itself; for another opcode the whole
    // table is searched and no return entry is pushed, so control goes on from what the stack
    // already held.
    const bool ownGroup = command.sCmdOpCode == interp::OP_BREAK;
    if (ownGroup) {
        if (command.sParam1 < 0 || command.sParam1 >= breakCount()) return -1;
        pushReturn(pc);
        first = command.sParam1;
        last = groupEnd(first);
    }
    bool pushed = false;
    for (int i = first; i <= last; ++i) {
        task::_BREAKSTRUCT& level = task::pBreakStruct[i];
        if (level.sStatus != 1 || level.sTaskNum != taskNumber || !interp::commandRecord(level.sEndLabel))
            continue;
        pushRoutine(level.sEndLabel);
        // Keeps a second call from ending the level again; on a group's first level it also makes
        // the next rBreak start the group afresh.
        level.sStatus = 0;
        pushed = true;
    }
    if (!pushed) {
        if (ownGroup) task::popControlFrame();  // the return entry: the command simply goes on
        return -1;
    }
    return popAndContinue();
}

}  // namespace print
