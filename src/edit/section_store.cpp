/*
 * Holds a document of fixed-length lines as a doubly linked list whose links stay in memory, while
 * the text of node n is record n of a scratch file. A section is a run of neighbouring nodes with
 * the same first byte, and its position record keeps the top, chosen and current nodes. The Klt
 * calls change links and text; the kltSection calls above them keep positions, line counts and the
 * changed flag in step. Loading checks the whole file before adding a line, and saving writes the
 * sections in number order. kltSectionInit comes first, since it sets the line length, section
 * count and scratch file.
 */
#include "edit/section_store.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "data/record_file.h"
#include "edit/edit_services.h"
#include "pm/core/trace.h"
#include "pm/os/beep.h"
#include "task/task_tables.h"

namespace edit {

namespace {

// The links are indexes into MemPtr, and the same index is the record number in the scratch file.
// A free node uses only next, to chain the free list.
struct Node {
    std::int16_t prev = kNullLink;
    std::int16_t next = kNullLink;
};

std::array<Node, kNodes> MemPtr;
// Head of the document list, kNullLink when there are no lines. No tail is kept, so appending
// walks from here.
std::int16_t sDataPtr = kNullLink;
std::int16_t sFreeListPtr = kNullLink;
data::FileHandle TempFileHnd = 0;
std::string tempFileName;
// One length serves the lines of all sections; kltSectionInit takes it from file 1 of the task.
int FileLen = 0;
bool bZepFileChanged = false;
std::array<_SARGEL, kSectionSlots> SargelPtr;
int sectionsInUse = 0;

// Refuses both "no position" values, -1 in a position record and 9999 in a link, since valid nodes
// are 0-3999.
bool validNode(std::int16_t n) {
    return n >= 0 && n < kNodes;
}

_SARGEL* section(int s) {
    return s >= 0 && s < sectionsInUse ? &SargelPtr[static_cast<std::size_t>(s)] : nullptr;
}

// Diagnostics go to the "%ld %s" box with the number 0; the operation goes on.
void diagnostic(const char* text) {
    if (const auto& help = editScreenServices().help)
        help(0, text);
    else
        pm::traceLine(std::string("edit: ") + text);
}

// The pointer and ordinal of an object: 1 current top, 2 current, 3 chosen.
bool objectOf(_SARGEL* s, int object, std::int16_t*& ptr, std::int16_t*& line) {
    // Gives out the addresses of the fields, so one routine can read or move whichever cursor is
    // asked for. An unknown object leaves both outputs unset.
    switch (object) {
        case 1:
            ptr = &s->sCurTopPtr;
            line = &s->sCurTopLine;
            return true;
        case 2:
            ptr = &s->sCurrentPtr;
            line = &s->sCurrentLine;
            return true;
        case 3:
            ptr = &s->sChosenPtr;
            line = &s->sChosenLine;
            return true;
        default:
            return false;
    }
}

// The section of node n's line, -1 when it cannot be read.
int sectionOfNode(std::int16_t n) {
    // The links do not record a section, so the line's text must be read to learn it from the
    // first byte.
    std::uint8_t buffer[kLineBuffer];
    if (KltRetrive(n, buffer) != 0) return -1;
    return sectionOfChar(static_cast<char>(buffer[0]));
}

std::span<std::uint8_t> line(std::uint8_t* buffer) {
    return {buffer, static_cast<std::size_t>(FileLen)};
}

// Moves one cursor a line forward or back: 0 moved, 1 no further line in the section, 2 a bad
// argument or failed read. Unless it returns 0, the cursor, its ordinal and the flags stay as they
// were.
short step(int s, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen, int direction,
           const char* badOption) {
    _SARGEL* sec = section(s);
    if (!sec) return 2;
    std::int16_t *ptr = nullptr, *ordinal = nullptr;
    if (!objectOf(sec, object, ptr, ordinal)) {
        diagnostic(badOption);
        return 2;
    }
    // Works on a copy, so the cursor is moved only once the neighbour proves to be in this
    // section.
    std::int16_t node = *ptr;
    if (const short r = KltNext(&node, buffer, direction)) return r;
    // The list runs on into the next section, so a change of first byte marks the border. The
    // buffer already holds the other section's line here, so callers must not use it after a 1.
    if (sectionOfChar(static_cast<char>(buffer[0])) != s) return 1;
    *ptr = node;
    *ordinal = static_cast<std::int16_t>(*ordinal + (direction == 1 ? 1 : -1));
    *isChosen = static_cast<short>(object == 3 || node == sec->sChosenPtr);
    *isLastChosen = static_cast<short>(node == sec->sLastChosenPtr);
    return 0;
}

}  // namespace

// For example 7 gives '7' and 12 gives 'A' + 2 = 'C'.
char sectionChar(int s) {
    return static_cast<char>(s < 10 ? '0' + s : 'A' + s - 10);
}

int sectionOfChar(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return -1;
}

SectionFileContents decodeSectionFile(std::span<const std::uint8_t> bytes, std::size_t lineLength,
                                      int sections) {
    SectionFileContents out;
    if (lineLength == 0 || lineLength > kLineBuffer) {
        out.error = "The section file's line length " + std::to_string(lineLength) + " is outside 1-150";
        return out;
    }
    // With a line length of 80 and 170 bytes, records start at 0 and 80; one at 160 would need 240
    // bytes, so the last 10 are ignored.
    for (std::size_t at = 0; at + lineLength <= bytes.size(); at += lineLength) {
        const char c = static_cast<char>(bytes[at]);
        // Tested before the section lookup, which would accept '0' as section 0 rather than as the
        // end of the document.
        if (c == '0') break;
        const int s = sectionOfChar(c);
        if (s < 0) {
            out.error = "Section Number Out Of Range 0-9, A-Z!";
            break;
        }
        if (s >= sections || s >= kSectionSlots) {
            out.error = std::string("Section ") + c + " of line " + std::to_string(out.lines.size() + 1) +
                        " has no file in this task";
            break;
        }
        if (out.lines.size() == static_cast<std::size_t>(kNodes)) {
            out.error = "The section file holds more than 4000 lines";
            break;
        }
        out.lines.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                               bytes.begin() + static_cast<std::ptrdiff_t>(at + lineLength));
    }
    // A refused file yields no lines, so a caller cannot load the part before the error.
    if (!out.error.empty()) out.lines.clear();
    return out;
}

void kltDataInit() {
    sDataPtr = kNullLink;
    // Chains the free list 0, 1, 2 up to 3999, whose link is kNullLink. Texts in the scratch file
    // are left alone, as KltAdd writes a node's record when it takes the node.
    for (int i = 0; i < kNodes; ++i)
        MemPtr[static_cast<std::size_t>(i)] = {kNullLink,
                                               static_cast<std::int16_t>(i + 1 < kNodes ? i + 1 : kNullLink)};
    sFreeListPtr = 0;
}

short KltRetrive(std::int16_t node, std::uint8_t* buffer) {
    if (!validNode(node)) return 2;
    return data::ReadDirect(TempFileHnd, node, line(buffer)) == data::kFileOk ? 0 : 2;
}

// Returns 1 at the end of the list and 2 on a bad node or failed read; *node changes only on
// success.
short KltNext(std::int16_t* node, std::uint8_t* buffer, int direction) {
    if (!validNode(*node)) return 2;
    const Node& n = MemPtr[static_cast<std::size_t>(*node)];
    const std::int16_t link = direction == 1 ? n.next : n.prev;
    if (link == kNullLink) return 1;
    if (KltRetrive(link, buffer) != 0) return 2;
    *node = link;
    return 0;
}

// Adds a line and returns its node in *node. An empty list ignores *node, -1 appends at the end,
// and otherwise opcode 1 puts the line before *node and other opcodes put it after. Returns 1 when
// no node is free, 2 on a bad node or failed write.
short KltAdd(std::int16_t* node, const std::uint8_t* text, int opcode) {
    if (sFreeListPtr == kNullLink) return 1;
    // Checked before a node leaves the free list, so a refusal changes neither list.
    if (sDataPtr != kNullLink && *node != -1 && !validNode(*node)) return 2;
    const std::int16_t n = sFreeListPtr;
    Node& added = MemPtr[static_cast<std::size_t>(n)];
    // The free link must be read now, because the node's links are overwritten below.
    sFreeListPtr = added.next;
    if (sDataPtr == kNullLink) {
        added = {};
        sDataPtr = n;
    } else if (*node == -1) {
        std::int16_t last = sDataPtr;
        while (MemPtr[static_cast<std::size_t>(last)].next != kNullLink)
            last = MemPtr[static_cast<std::size_t>(last)].next;
        MemPtr[static_cast<std::size_t>(last)].next = n;
        added = {last, kNullLink};
    } else {
        Node& at = MemPtr[static_cast<std::size_t>(*node)];
        if (opcode == 1) {
            // Adding node 7 before node 5, whose prev is 3, gives 7 the links {3, 5}, then sets
            // 3's next and 5's prev to 7. The old at.prev is needed for the first two steps, so it
            // is replaced last.
            added = {at.prev, *node};
            if (at.prev != kNullLink)
                MemPtr[static_cast<std::size_t>(at.prev)].next = n;
            else
                sDataPtr = n;
            at.prev = n;
        } else {
            added = {*node, at.next};
            if (at.next != kNullLink) MemPtr[static_cast<std::size_t>(at.next)].prev = n;
            at.next = n;
        }
    }
    if (data::WriteDirect(TempFileHnd, n,
                          std::span<const std::uint8_t>(text, static_cast<std::size_t>(FileLen))) !=
        data::kFileOk) {
        // A line whose text is not stored would read back as whatever the scratch record holds.
        KltDelete(n);
        return 2;
    }
    *node = n;
    return 0;
}

short KltUpdate(std::int16_t node, const std::uint8_t* text) {
    if (!validNode(node)) return 2;
    return data::WriteDirect(TempFileHnd, node,
                             std::span<const std::uint8_t>(text, static_cast<std::size_t>(FileLen))) ==
                   data::kFileOk
               ? 0
               : 2;
}

// The node must be linked in the document, as only its range is checked. Position records are not
// touched; kltSectionDelete moves them.
short KltDelete(std::int16_t node) {
    if (!validNode(node)) return 1;
    Node& n = MemPtr[static_cast<std::size_t>(node)];
    if (n.prev != kNullLink) MemPtr[static_cast<std::size_t>(n.prev)].next = n.next;
    if (n.next != kNullLink) MemPtr[static_cast<std::size_t>(n.next)].prev = n.prev;
    if (sDataPtr == node) sDataPtr = n.next;
    // The node goes to the front of the free list, so the next KltAdd reuses it and its scratch
    // record.
    n = {kNullLink, sFreeListPtr};
    sFreeListPtr = node;
    return 0;
}

void closeSectionStore() {
    // A zero handle means no file is open, which makes a repeated call harmless.
    if (TempFileHnd) data::FileClose(TempFileHnd, 1);
    TempFileHnd = 0;
    tempFileName.clear();
}

void endSectionStore() {
    closeSectionStore();
    // The document is given up with its scratch file: the next run starts without changes.
    bZepFileChanged = false;
    kltDataInit();
    // With no sections in use, section() returns null for every number, so section calls find no
    // record until the next kltSectionInit.
    sectionsInUse = 0;
}

const std::string& scratchFileName() {
    return tempFileName;
}

int lineLength() {
    return FileLen;
}

// Sets up an empty store and then loads fileName into it; returns 0 on success and 1 on failure.
// The old document is dropped first, so a failed load does not bring it back.
short kltSectionInit(const std::string& fileName) {
    sectionsInUse = std::min(task::pFilStruct ? task::tableCount(task::SLOT_FILES) : 0, kSectionSlots);
    FileLen = task::tableCount(task::SLOT_FILES) > 1 ? task::pFilStruct[1].usRecordLength : 0;
    kltDataInit();
    for (int s = 0; s < kSectionSlots; ++s) SargelPtr[static_cast<std::size_t>(s)] = _SARGEL{};
    // Starts at 1 because recordBufferOf gives no buffer for unit 0.
    for (int s = 1; s < sectionsInUse; ++s)
        if (std::uint8_t* b = recordBufferOf(s)) std::memset(b, ' ', task::pFilStruct[s].usRecordLength);
    closeSectionStore();
    // Lines are read into stack buffers of kLineBuffer bytes, so a longer record would overrun
    // them.
    if (FileLen <= 0 || FileLen > kLineBuffer) {
        diagnostic("The task's first file has no line length of 1-150 for sections");
        return 1;
    }
    std::string name;
    data::GetUniqName("T", ".TMP", name, 12);
    if (data::FileOpen(TempFileHnd, name, static_cast<std::uint16_t>(FileLen), 0) != data::kFileOk) {
        // Keeps closeSectionStore from closing a file that did not open.
        TempFileHnd = 0;
        return 1;
    }
    tempFileName = name;
    // This name stands for a new document: the scratch file is open, but there is nothing to read.
    if (fileName == "UNTITLED") return 0;
    data::FileHandle file = 0;
    if (data::FileOpen(file, fileName, static_cast<std::uint16_t>(FileLen), 1) != data::kFileOk) return 1;
    // Never more than the node table and the terminating record: a longer file is refused below.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(FileLen));
    // Reads at most 4001 records, one more than the node table holds, so that decodeSectionFile
    // can see an excess line and refuse the file.
    for (std::int32_t k = 0; k <= kNodes; ++k) {
        if (data::ReadDirect(file, k, record) != data::kFileOk) break;
        bytes.insert(bytes.end(), record.begin(), record.end());
        if (record[0] == '0') break;
    }
    data::FileClose(file, 0);
    const SectionFileContents contents =
        decodeSectionFile(bytes, static_cast<std::size_t>(FileLen), sectionsInUse);
    if (!contents.error.empty()) {
        diagnostic(contents.error.c_str());
        return 1;
    }
    for (const std::vector<std::uint8_t>& l : contents.lines) {
        // -1 makes KltAdd append, which keeps the lines in file order.
        std::int16_t node = -1;
        if (KltAdd(&node, l.data(), 2) != 0) {
            diagnostic("The section file could not be copied to the scratch file");
            // Takes back the lines already added, so a failed copy leaves an empty document rather
            // than part of one.
            kltDataInit();
            for (_SARGEL& s : SargelPtr) s = _SARGEL{};
            return 1;
        }
        // The index needs no check here, since decodeSectionFile refused characters without a
        // slot.
        _SARGEL& s = SargelPtr[static_cast<std::size_t>(sectionOfChar(static_cast<char>(l[0])))];
        if (s.sTopPtr == -1) {
            s.sTopPtr = node;
            s.sChosenLine = 0;
        }
        ++s.sLines;
    }
    // Empty sections return 1 here and keep their positions at -1, so the result is ignored.
    for (int s = 0; s < sectionsInUse; ++s) kltSectionFirst(s);
    bZepFileChanged = false;
    return 0;
}

// Puts the chosen, current and current-top cursors on the section's first line. Ordinals count
// from 0; an empty section returns 1 unchanged.
short kltSectionFirst(int s) {
    _SARGEL* sec = section(s);
    if (!sec || sec->sTopPtr == -1) return 1;
    sec->sChosenPtr = sec->sCurrentPtr = sec->sCurTopPtr = sec->sTopPtr;
    sec->sChosenLine = sec->sCurrentLine = sec->sCurTopLine = 0;
    return 0;
}

short kltSectionLast(int s) {
    if (kltSectionFirst(s) != 0) return 1;
    std::uint8_t buffer[kLineBuffer];
    short a = 0, b = 0;
    // Only the current cursor walks to the end. In a section of three lines it stops at ordinal 2,
    // while the chosen line and current top stay on the first line.
    while (kltSectionNext(s, 2, buffer, &a, &b) == 0) {
    }
    return 0;
}

// Reads the line under a cursor without moving it. An unset cursor (-1) gives 2 from KltRetrive,
// though the flags are still filled in.
short kltSectionFind(int s, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen) {
    _SARGEL* sec = section(s);
    if (!sec) return 2;
    std::int16_t *ptr = nullptr, *ordinal = nullptr;
    if (!objectOf(sec, object, ptr, ordinal)) {
        diagnostic("Bad Option in kltSectionFind");
        return 2;
    }
    *isChosen = static_cast<short>(object == 3 || *ptr == sec->sChosenPtr);
    *isLastChosen = static_cast<short>(*ptr == sec->sLastChosenPtr);
    return KltRetrive(*ptr, buffer);
}

short kltSectionNext(int s, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen) {
    const _SARGEL* sec = section(s);
    // An empty section has no line to step from; it is reported here with its own message instead
    // of as a bad node.
    if (sec && sec->sTopPtr == -1) {
        pm::DosBeep(100, 100);
        pm::DosBeep(150, 100);
        diagnostic("Trying to do next without first");
        return 1;
    }
    return step(s, object, buffer, isChosen, isLastChosen, 1, "Bad Option in kltSectionNext");
}

short kltSectionPrev(int s, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen) {
    return step(s, object, buffer, isChosen, isLastChosen, 0, "Bad Option in kltSectionPrev");
}

short kltSectionQueryNoOfLines(int s) {
    const _SARGEL* sec = section(s);
    return sec ? sec->sLines : 0;
}

short kltSectionUpdate(int s, const std::uint8_t* buffer) {
    _SARGEL* sec = section(s);
    if (!sec || sec->sChosenPtr == -1) return 2;
    // The section character goes into a copy, so the caller's buffer stays unchanged, unlike in
    // kltSectionInsert.
    std::uint8_t text[kLineBuffer];
    std::memcpy(text, buffer, static_cast<std::size_t>(FileLen));
    text[0] = static_cast<std::uint8_t>(sectionChar(s));
    bZepFileChanged = true;
    return KltUpdate(sec->sChosenPtr, text);
}

short kltSectionInsert(int s, std::uint8_t* buffer, int opcode) {
    _SARGEL* sec = section(s);
    if (!sec) return 1;
    const bool wasEmpty = sec->sTopPtr == -1;
    // Without a chosen line a non-empty section has no place for the line (it would land after
    // another section and split this one).
    if (!wasEmpty && sec->sChosenPtr == -1) return 1;
    // The first byte is what places a line in its section, so it is set here whatever the caller
    // passed, and the caller's buffer shows it afterwards.
    buffer[0] = static_cast<std::uint8_t>(sectionChar(s));
    // The new line becomes the section's top if it is the first one or goes in before the present
    // top.
    const bool topChanges = wasEmpty || (opcode == 1 && sec->sChosenPtr == sec->sTopPtr);
    // The first line of an empty section goes to the end of the document. The list therefore need
    // not follow section numbers: filling section 5 and then 2 links 5 before 2, and saving writes
    // 2 first.
    std::int16_t node = wasEmpty ? -1 : sec->sChosenPtr;
    const short r = KltAdd(&node, buffer, opcode);
    if (r == 0) {
        sec->sChosenPtr = node;
        if (topChanges) sec->sTopPtr = sec->sCurTopPtr = node;
        ++sec->sLines;
        // The new line is the only one, so every cursor and ordinal is set to it.
        if (wasEmpty) kltSectionFirst(s);
    }
    bZepFileChanged = true;
    return r;
}

short kltSectionDelete(int s) {
    _SARGEL* sec = section(s);
    if (!sec || sec->sChosenPtr == -1) return 1;
    const std::int16_t gone = sec->sChosenPtr;
    const bool wasCurTop = gone == sec->sCurTopPtr;
    const bool wasTop = gone == sec->sTopPtr;
    // Copied because KltDelete reuses the node's link for the free list.
    const Node n = MemPtr[static_cast<std::size_t>(gone)];
    std::int16_t chosen = -1;
    std::int16_t chosenLine = sec->sChosenLine;
    // The following line takes over with the same ordinal; if there is none in the section, the
    // previous one does with the ordinal less one. In a section of five, deleting ordinal 2 keeps
    // 2, and deleting ordinal 4 gives 3. With neither, the chosen line becomes -1.
    if (n.next != kNullLink && sectionOfNode(n.next) == s) {
        chosen = n.next;
    } else if (n.prev != kNullLink && sectionOfNode(n.prev) == s) {
        chosen = n.prev;
        --chosenLine;
    }
    const short r = KltDelete(gone);
    if (r == 0) --sec->sLines;
    sec->sChosenPtr = sec->sLastChosenPtr = chosen;
    sec->sChosenLine = chosenLine;
    if (wasCurTop) {
        sec->sCurTopPtr = chosen;
        sec->sCurTopLine = chosenLine;
    }
    // Nothing of the section precedes its top, so chosen is the following line here, or -1 when
    // the section is now empty.
    if (wasTop) sec->sTopPtr = chosen;
    // A walking cursor on the deleted line would read a free node.
    if (sec->sCurrentPtr == gone) {
        sec->sCurrentPtr = chosen;
        sec->sCurrentLine = chosenLine;
    }
    bZepFileChanged = true;
    return r;
}

// Returns 1 when the file cannot be opened and 2 when reading a section's first line or writing
// fails.
short kltSectionSave(const std::string& fileName) {
    if (FileLen <= 0) return 1;
    data::FileHandle file = 0;
    if (data::FileOpen(file, fileName, static_cast<std::uint16_t>(FileLen), 0) != data::kFileOk) return 1;
    std::int32_t k = 0;
    bool ok = true;
    std::uint8_t buffer[kLineBuffer];
    for (int s = 0; s < sectionsInUse && ok; ++s) {
        _SARGEL& sec = SargelPtr[static_cast<std::size_t>(s)];
        if (sec.sTopPtr == -1) continue;
        _SARGEL kept;
        // The walk below uses the section's current cursor, so the positions are set aside and put
        // back afterwards.
        MoveSargelStruct(&kept, &sec, 2);
        sec.sCurrentPtr = sec.sTopPtr;
        short a = 0, b = 0;
        // The first line is read separately, because kltSectionNext delivers only the lines after
        // the cursor.
        if (KltRetrive(sec.sCurrentPtr, buffer) != 0) ok = false;
        while (ok) {
            ok = data::WriteDirect(file, k++, line(buffer)) == data::kFileOk;
            if (kltSectionNext(s, 2, buffer, &a, &b) != 0) break;
        }
        MoveSargelStruct(&kept, &sec, 1);
    }
    // Ends the file with a blank record marked '0', where decodeSectionFile stops. After 12 lines
    // in records 0-11 it is record 12.
    std::memset(buffer, ' ', static_cast<std::size_t>(FileLen));
    buffer[0] = '0';
    ok = ok && data::WriteDirect(file, k, line(buffer)) == data::kFileOk;
    data::FileClose(file, 0);
    if (!ok) return 2;
    // Reached only after a complete save, so a failed one still counts as having unsaved changes.
    bZepFileChanged = false;
    return 0;
}

short IsItOkTOExit() {
    return static_cast<short>(!bZepFileChanged);
}

void ChangeWasDone() {
    bZepFileChanged = true;
}

// op 2 copies b to a, any other op copies a to b.
void MoveSargelStruct(_SARGEL* a, _SARGEL* b, int op) {
    _SARGEL* to = op == 2 ? a : b;
    const _SARGEL* from = op == 2 ? b : a;
    // The two Cap fields belong to the destination and survive the copy, so restoring saved
    // positions does not undo them.
    const std::int16_t start = to->sStrCapLine, end = to->sEndCapLine;
    *to = *from;
    to->sStrCapLine = start;
    to->sEndCapLine = end;
}

std::uint8_t* recordBufferOf(int unit) {
    if (unit <= 0 || unit >= task::tableCount(task::SLOT_FILES) || !task::pVarPool) return nullptr;
    const task::_FilStruct& f = task::pFilStruct[unit];
    // The whole record must fit in the pool: in a pool of 1000 bytes, a record of 60 at 950 would
    // end at 1010 and gets null.
    if (f.usRecordLength == 0 || std::size_t{f.usBufferAddres} + f.usRecordLength > task::ulVarPoolSize)
        return nullptr;
    return task::pVarPool + f.usBufferAddres;
}

_SARGEL* sectionRecord(int s) {
    return section(s);
}

// Each use defines a function that does nothing for a section outside the table. The body needs
// its own parentheses: they keep its commas from splitting the macro arguments and make both
// assignments one statement under the if.
#define ZEPHON_SECTION_MOVE(name, body)    \
    void name(int s) {                     \
        if (_SARGEL* p = section(s)) body; \
    }
// A cursor's node and ordinal are copied together so they go on naming the same line. The Cap
// fields have no ordinal, so moves from them change only the node.
ZEPHON_SECTION_MOVE(kltSectionTop2Current, (p->sCurrentPtr = p->sCurTopPtr, p->sCurrentLine = p->sCurTopLine))
ZEPHON_SECTION_MOVE(kltSectionChosen2Current,
                    (p->sCurrentPtr = p->sChosenPtr, p->sCurrentLine = p->sChosenLine))
ZEPHON_SECTION_MOVE(kltSectionTop2Chosen, (p->sChosenPtr = p->sCurTopPtr, p->sChosenLine = p->sCurTopLine))
ZEPHON_SECTION_MOVE(kltSectionChosen2Top, (p->sCurTopPtr = p->sChosenPtr, p->sCurTopLine = p->sChosenLine))
ZEPHON_SECTION_MOVE(kltSectionCurrent2Top, (p->sCurTopPtr = p->sCurrentPtr, p->sCurTopLine = p->sCurrentLine))
ZEPHON_SECTION_MOVE(kltSectionCurrent2Chosen,
                    (p->sChosenPtr = p->sCurrentPtr, p->sChosenLine = p->sCurrentLine))
ZEPHON_SECTION_MOVE(kltSectionSaveChosen, (p->sLastChosenPtr = p->sChosenPtr))
ZEPHON_SECTION_MOVE(kltSectionSetFirstCap, (p->sStrCapLine = p->sChosenPtr))
ZEPHON_SECTION_MOVE(kltSectionSetLastCap, (p->sEndCapLine = p->sCurrentPtr))
ZEPHON_SECTION_MOVE(kltSectionCap2Current, (p->sCurrentPtr = p->sStrCapLine))
ZEPHON_SECTION_MOVE(kltSectionCap2Chosen, (p->sChosenPtr = p->sStrCapLine))
#undef ZEPHON_SECTION_MOVE

void kltSectionPtr2Chosen(int s, std::int16_t node) {
    // Only the node is set; sChosenLine keeps its former value.
    if (_SARGEL* p = section(s)) p->sChosenPtr = node;
}

}  // namespace edit
