// Whole-file operations for the tool box: create, verify, stat, dump and load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "isam/file_layout.h"

namespace isam {

// Makes a new empty file (fails when one exists): header, one empty leaf, the layout's key types.
int createFile(const std::string& path, const FileLayout& layout, std::string& error);

struct VerifyReport {
    std::vector<std::string> problems;  // breaks of the format or of the records' keys
    std::vector<std::string> notes;     // sound but worth knowing (lost nodes, counts that differ)
    size_t records = 0;
    size_t treeNodes = 0;
    size_t freeNodes = 0;
    bool ok() const { return problems.empty(); }
};

// Checks every structural rule and, with a layout, every key's entries against every record;
// without one, compound keys' order and the records' fields cannot be checked (said in notes).
// Reads only; holds the change lock shared while it reads.
VerifyReport verifyFile(const std::string& path, const FileLayout* layout);

struct FileStats {
    uint32_t updateCount = 0;
    int32_t levels = 0;
    int32_t nodes = 0;  // hnext
    size_t freeNodes = 0;
    size_t records = 0;
    size_t freedNumbers = 0;
    size_t locks = 0;
    size_t leafNodes = 0;
    double leafFill = 0;  // used share of the leaves' entry areas
    std::vector<size_t> entriesPerKey = std::vector<size_t>(57, 0);
};
int statFile(const std::string& path, FileStats& stats, std::string& error);

// Header, every node and entry; records decoded by the layout when one is given.
int dumpFile(const std::string& path, const FileLayout* layout, std::ostream& out, std::string& error);

// Adds records read as fixed-size images (the layout's data fields one after another).
int loadRecords(const std::string& path, const FileLayout& layout, std::istream& images, size_t& count,
                std::string& error);

}  // namespace isam
