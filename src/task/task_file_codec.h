// The task file's byte layout: each record type decoded and encoded field by field (little-endian,
// padding kept), a raw image of a whole file that reproduces it byte for byte, and the typed program
// decoded from that image.
//
//   bytes --decodeTaskFileImage--> TaskFileImage --decodeTaskProgram--> TaskProgram
//   bytes <--encodeTaskFileImage-- TaskFileImage <--encodeTaskProgram-- TaskProgram
//                                                <--layoutTaskFileImage-- (a fresh file layout)
//
// The image keeps the version, all 25 directory entries as they stand (unused slots included), the
// bytes of every used slot's table and every byte of the file outside the header and those tables
// (gaps, stray data, trailing bytes), so encoding an image rebuilds the file it came from exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "task/task_tables.h"

namespace task {

// ---- Records ---------------------------------------------------------------------------------------
// decodeRecord reads exactly T::kRecordSize bytes at in; encodeRecord writes exactly as many at out.

void decodeRecord(const std::uint8_t* in, _ZepVersion& out);  // 3 bytes
void decodeRecord(const std::uint8_t* in, _DIRECTORY& out);
void decodeRecord(const std::uint8_t* in, _ZepPoint& out);
void decodeRecord(const std::uint8_t* in, _GnrlStruct& out);
void decodeRecord(const std::uint8_t* in, _PrinterStruct& out);
void decodeRecord(const std::uint8_t* in, _FilStruct& out);
void decodeRecord(const std::uint8_t* in, _FldStruct& out);
void decodeRecord(const std::uint8_t* in, _WindowStruct& out);
void decodeRecord(const std::uint8_t* in, _WindowFields& out);
void decodeRecord(const std::uint8_t* in, _COMMANDSCTL& out);
void decodeRecord(const std::uint8_t* in, _BREAKSTRUCT& out);
void decodeRecord(const std::uint8_t* in, _RANGES_STRUCTURE& out);
void decodeRecord(const std::uint8_t* in, _EditWindow& out);
void decodeRecord(const std::uint8_t* in, _KeyStruct& out);
void decodeRecord(const std::uint8_t* in, _EditOp& out);
void decodeRecord(const std::uint8_t* in, _ExternalCommand& out);

void encodeRecord(const _ZepVersion& in, std::uint8_t* out);
void encodeRecord(const _DIRECTORY& in, std::uint8_t* out);
void encodeRecord(const _ZepPoint& in, std::uint8_t* out);
void encodeRecord(const _GnrlStruct& in, std::uint8_t* out);
void encodeRecord(const _PrinterStruct& in, std::uint8_t* out);
void encodeRecord(const _FilStruct& in, std::uint8_t* out);
void encodeRecord(const _FldStruct& in, std::uint8_t* out);
void encodeRecord(const _WindowStruct& in, std::uint8_t* out);
void encodeRecord(const _WindowFields& in, std::uint8_t* out);
void encodeRecord(const _COMMANDSCTL& in, std::uint8_t* out);
void encodeRecord(const _BREAKSTRUCT& in, std::uint8_t* out);
void encodeRecord(const _RANGES_STRUCTURE& in, std::uint8_t* out);
void encodeRecord(const _EditWindow& in, std::uint8_t* out);
void encodeRecord(const _KeyStruct& in, std::uint8_t* out);
void encodeRecord(const _EditOp& in, std::uint8_t* out);
void encodeRecord(const _ExternalCommand& in, std::uint8_t* out);

// ---- Problems --------------------------------------------------------------------------------------

// One thing wrong with a task file. record is -1 when the problem concerns the table as a whole.
struct TaskFileProblem {
    std::string table;  // "directory", "pFldStruct", ... (kSlotInfos names)
    int record = -1;
    std::string what;
};

// "pFldStruct record 12: storage 100..140 lies outside the variable pool (128 bytes)"
std::string formatProblem(const TaskFileProblem& problem);

// ---- Raw image -------------------------------------------------------------------------------------

struct TaskFileGap {
    std::size_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

struct TaskFileImage {
    _ZepVersion version;
    _DIRECTORY directory[kDirectoryEntries];
    // For a used slot the bytes of its table as the loader reads them (slotExtent bytes from usBase);
    // empty for unused slots and for tables that do not fit in the file.
    std::vector<std::uint8_t> slotBytes[kDirectoryEntries];
    // Every byte outside the header and the used tables, in file order.
    std::vector<TaskFileGap> gaps;
};

// Bytes a used slot's table occupies in the file: usTimes records of the record type's own size, or
// usTimes blocks of usLen bytes; 0 for an unused slot.
std::size_t slotExtent(int slot, const _DIRECTORY& entry);

// Splits a file into its image. Returns false, with the problems, when the file is too short for the
// header; a table that does not fit in the file is reported and left empty, the rest still decoded.
bool decodeTaskFileImage(const std::uint8_t* data, std::size_t size, TaskFileImage& image,
                         std::vector<TaskFileProblem>& problems);

// Rebuilds the file: header, each used table at its usBase, each gap at its offset.
std::vector<std::uint8_t> encodeTaskFileImage(const TaskFileImage& image);

// ---- Typed program ---------------------------------------------------------------------------------

// A slot's table in a TaskProgram: its records, or the bytes of a byte block.
template <SlotKind K, class T>
using SlotTable = std::conditional_t<K == SlotKind::Bytes, std::vector<std::uint8_t>, std::vector<T>>;

// The tables of a task file, one element per record (no spare record), byte blocks as read; one
// member per slot of ZEPHON_TASK_SLOTS.
struct TaskProgram {
    _ZepVersion version;
    _DIRECTORY directory[kDirectoryEntries];
#define ZEPHON_SLOT_MEMBER(slot, kind, type, member, global) SlotTable<SlotKind::kind, type> member;
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_MEMBER)
#undef ZEPHON_SLOT_MEMBER
};

// Decodes the records of every used slot (as many whole records as its bytes hold).
void decodeTaskProgram(const TaskFileImage& image, TaskProgram& program);

// Writes the program's tables into the image's slot bytes and sets each used slot's usTimes from the
// table's size (a byte block keeps its usLen and gets usTimes = size / usLen). Bases, unused slots and
// gaps stay as the image has them. Returns false, with a problem, when a table cannot be expressed
// (more than 65535 records, a byte block whose size is no multiple of its usLen).
bool encodeTaskProgram(const TaskProgram& program, TaskFileImage& image,
                       std::vector<TaskFileProblem>& problems);

// A fresh image for a program: version and directory from the program except bases and counts, which
// are laid out contiguously after the header in slot order; byte blocks get usTimes 1 (0 when empty)
// and usLen = their size; a fixed-record slot with usLen 0 gets its record size. No gaps.
bool layoutTaskFileImage(const TaskProgram& program, TaskFileImage& image,
                         std::vector<TaskFileProblem>& problems);

}  // namespace task
