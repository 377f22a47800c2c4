// The section line store: one document of fixed-length lines grouped into sections ('1'-'9',
// 'A'-'Z'; section n holds records laid out as file n of the task), kept as a doubly linked list
// over a table of 4000 nodes whose texts live in a scratch file T<nn><pid>.TMP, loaded from and
// saved to a section file. One process-wide instance.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace edit {

inline constexpr int kNodes = 4000;
inline constexpr std::int16_t kNullLink = 9999;
inline constexpr int kSectionSlots = 30;
inline constexpr int kLineBuffer = 150;  // every line buffer; no record may be longer

struct _SARGEL {
    std::int16_t sLines = 0;
    std::int16_t sTopPtr = -1;
    std::int16_t sChosenPtr = -1;
    std::int16_t sLastChosenPtr = -1;
    std::int16_t sChosenLine = -1;
    std::int16_t sCurrentPtr = -1;
    std::int16_t sCurrentLine = 0;
    std::int16_t sCurTopPtr = -1;
    std::int16_t sCurTopLine = 0;
    std::int16_t sFieldNo = -1;
    std::int16_t sStrCapLine = -1;
    std::int16_t sEndCapLine = -1;
};

// Section numbers and their characters: 0-9 '0'-'9', then 'A' on; -1 for a character outside
// '0'-'9', 'A'-'Z'.
char sectionChar(int section);
int sectionOfChar(char c);

// A section file decoded: the lines in file order (each `lineLength` bytes), or why it is refused.
// Reading stops at a record whose first byte is '0' or at the end of the bytes (a short last
// record ends the document). Refused: a section character outside '1'-'9', 'A'-'Z', a section
// with no file in the task (not below `sections`), more lines than the node table holds.
struct SectionFileContents {
    std::vector<std::vector<std::uint8_t>> lines;
    std::string error;  // empty: accepted
};
SectionFileContents decodeSectionFile(std::span<const std::uint8_t> bytes, std::size_t lineLength,
                                      int sections);

// Low-level node operations (0 success).
void kltDataInit();
short KltNext(std::int16_t* node, std::uint8_t* buffer, int direction);
short KltAdd(std::int16_t* node, const std::uint8_t* line, int opcode);
short KltUpdate(std::int16_t node, const std::uint8_t* line);
short KltRetrive(std::int16_t node, std::uint8_t* buffer);
short KltDelete(std::int16_t node);

// Sections ("object": 1 current top, 2 current, 3 chosen).
short kltSectionInit(const std::string& fileName);
short kltSectionFirst(int section);
short kltSectionLast(int section);
short kltSectionFind(int section, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen);
short kltSectionNext(int section, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen);
short kltSectionPrev(int section, int object, std::uint8_t* buffer, short* isChosen, short* isLastChosen);
short kltSectionQueryNoOfLines(int section);
short kltSectionUpdate(int section, const std::uint8_t* buffer);
short kltSectionDelete(int section);
short kltSectionInsert(int section, std::uint8_t* buffer, int opcode);
short kltSectionSave(const std::string& fileName);
short IsItOkTOExit();
void ChangeWasDone();
void MoveSargelStruct(_SARGEL* a, _SARGEL* b, int op);

void kltSectionTop2Current(int section);
void kltSectionChosen2Current(int section);
void kltSectionTop2Chosen(int section);
void kltSectionChosen2Top(int section);
void kltSectionCurrent2Top(int section);
void kltSectionCurrent2Chosen(int section);
void kltSectionSaveChosen(int section);
void kltSectionPtr2Chosen(int section, std::int16_t node);
void kltSectionSetFirstCap(int section);
void kltSectionSetLastCap(int section);
void kltSectionCap2Current(int section);
void kltSectionCap2Chosen(int section);

// The record buffer of file `unit` (1 and up) in the variable pool; null when it lies outside it.
std::uint8_t* recordBufferOf(int unit);
// The position record of a section (null outside the table), for the edit wrappers and tests.
_SARGEL* sectionRecord(int section);
// Closes and removes the scratch file, if one is open.
void closeSectionStore();
// The end of a run: the scratch file removed and the document given up.
void endSectionStore();
// The scratch file's name ("" when none is open).
const std::string& scratchFileName();
int lineLength();

}  // namespace edit
