/*
 * Moves lines between the section line store and the task's record buffers on behalf of an edit
 * window. Calls that work on a section turn their window number into a section number with
 * FindSec. Reads then copy the store's line into that section's record buffer, while Update and
 * Insert build a full line from the buffer and hand it to the store. Delete and the calls on the
 * chosen, current and top positions pass just the section number.
 */
#include "edit/edit_sections.h"

#include <algorithm>
#include <cstring>

#include "edit/edit_actions.h"
#include "edit/section_store.h"
#include "task/task_tables.h"

namespace edit {

namespace {

// The record buffer of section `s`'s file and how many of a line's bytes it holds.
std::uint8_t* bufferOf(int s, std::size_t& length) {
    std::uint8_t* record = recordBufferOf(s);
    // The smaller length bounds the copies in both directions: a record of 80 bytes with a line
    // length of 128 gives 80, and one of 200 gives 128.
    length = record ? std::min<std::size_t>(task::pFilStruct[s].usRecordLength,
                                            static_cast<std::size_t>(lineLength()))
                    : 0;
    return record;
}

using Walk = short (*)(int, int, std::uint8_t*, short*, short*);

// A line read from the store lands in the record buffer (no more of it than the buffer holds).
short readInto(int editWindow, int object, short* isChosen, short* isLastChosen, Walk walk) {
    const int s = FindSec(editWindow);
    std::size_t length = 0;
    std::uint8_t* record = bufferOf(s, length);
    if (!record) return 2;
    std::uint8_t line[kLineBuffer] = {};
    const short r = walk(s, object, line, isChosen, isLastChosen);
    // On any other result the record buffer keeps what it held before the call.
    if (r == 0) std::memcpy(record, line, length);
    return r;
}

// The record buffer as a whole line (blank past the buffer's end).
bool lineFrom(int s, std::uint8_t* line) {
    std::size_t length = 0;
    const std::uint8_t* record = bufferOf(s, length);
    if (!record) return false;
    std::memset(line, ' ', kLineBuffer);
    std::memcpy(line, record, length);
    return true;
}

}  // namespace

int FindSec(int editWindow, char) {
    if (editWindow < 0 || editWindow >= task::tableCount(task::SLOT_EDIT_WINDOWS)) return -1;
    const RecordRange r = windowRecords(static_cast<short>(task::pEditWindow[editWindow].sWindowID));
    for (int i = r.first; i < r.end; ++i) {
        const int field = task::pWindowFields[i].sOutFieldPtr;
        if (field < 0 || field >= task::tableCount(task::SLOT_FIELDS)) continue;
        const char c = task::pFldStruct[field].cDictType;
        if (c == '0') continue;
        // Digits '1' to '9' give 1 to 9 and capital letters carry on from there: 'A' is 65, less
        // 55 gives section 10, and 'B' gives 11.
        return c >= '0' && c <= '9' ? c - '0' : static_cast<unsigned char>(c) - 55;
    }
    return -1;
}

short EditFind(int e, int object, short* isChosen, short* isLastChosen) {
    return readInto(e, object, isChosen, isLastChosen, kltSectionFind);
}

short EditNext(int e, int object, short* isChosen, short* isLastChosen) {
    return readInto(e, object, isChosen, isLastChosen, kltSectionNext);
}

short EditPrev(int e, int object, short* isChosen, short* isLastChosen) {
    return readInto(e, object, isChosen, isLastChosen, kltSectionPrev);
}

short EditUpdate(int e) {
    std::uint8_t line[kLineBuffer];
    const int s = FindSec(e);
    return lineFrom(s, line) ? kltSectionUpdate(s, line) : 2;
}

short EditInsert(int e, int opcode) {
    std::uint8_t line[kLineBuffer];
    const int s = FindSec(e);
    // With no record buffer an insert answers 1, where EditUpdate and the reads answer 2.
    return lineFrom(s, line) ? kltSectionInsert(s, line, opcode) : 1;
}

short EditDelete(int e) {
    return kltSectionDelete(FindSec(e));
}

void EditSaveChosen(int e) {
    kltSectionSaveChosen(FindSec(e));
}

void EditTop2Current(int e) {
    kltSectionTop2Current(FindSec(e));
}

void EditTop2Chosen(int e) {
    kltSectionTop2Chosen(FindSec(e));
}

void EditCurrent2Top(int e) {
    kltSectionCurrent2Top(FindSec(e));
}

short EditInit(const std::string& fileName) {
    return kltSectionInit(fileName);
}

short EditSave(const std::string& fileName) {
    return kltSectionSave(fileName);
}

short EditQueryNoOfLines(int) {
    return kNominalLines;
}

}  // namespace edit
