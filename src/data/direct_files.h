#pragma once
// Direct files (S), work files with deletion marks (T) and memory tables (V), addressed by record
// number. The record image is the unit's record buffer: its last 4 bytes hold the record number
// (32-bit little-endian, from 1); the first length - 4 bytes are the record as stored. Results go
// back to the caller only.

#include <cstdint>
#include <string>
#include <vector>

#include "data/record_file.h"

namespace data {

inline constexpr int kDirectUnits = 40;
// Record numbers above this are refused as out of range, so that a stray number cannot make a
// file of gigabytes (record numbers run from 1 to 32768).
inline constexpr std::int32_t kMaxRecordNumber = 32768;

// Results.
inline constexpr int kDirOk = 0;
inline constexpr int kDirDeleted = 1;     // FindDRec on a deleted work-file record
inline constexpr int kDirWriteError = 2;  // WriteDRec, ReWriteDRec, DelDRec
inline constexpr int kDirNoRecord = 3;    // out of range, no such, next or previous record; V out of memory

struct _DircFile {
    data::FileHandle FileHandle = 0;
    std::vector<std::vector<std::uint8_t>> pRecPtr;  // the records of a memory table
    std::uint16_t usNumOfRecords = 0;
    std::uint16_t usRecordLength = 0;  // of the record image, record number included
    char cOrganization = 0;            // 0 while the unit is not open
};

extern _DircFile DircFile[kDirectUnits];

// For T, `name` receives the work file's unique name.
int OpenDirect(char organization, int unit, std::uint16_t count, std::string& name, std::uint16_t length);
int CloseDirect(int unit, char organization);
// `record` is the unit's record image of the length given at open.
int FindDRec(int unit, char organization, std::uint8_t* record);
int ReadDRec(int unit, char organization, std::uint8_t* record);
int PrevDRec(int unit, char organization, std::uint8_t* record);
int WriteDRec(int unit, char organization, std::uint8_t* record);
int ReWriteDRec(int unit, char organization, std::uint8_t* record);
int DelDRec(int unit, char organization, std::uint8_t* record);
// Whole records of an S or T file (a short last record is not counted); 0 for other organizations.
std::int32_t sRecNo(int unit, char organization);

// The record number held in the last 4 bytes of a record image of `length` bytes.
std::int32_t recordNumberOf(const std::uint8_t* record, std::size_t length);
void setRecordNumber(std::uint8_t* record, std::size_t length, std::int32_t number);

}  // namespace data
