// Small task programs for the task-layer tests, built in memory with the codec.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "task/task_file_codec.h"
#include "task/task_tables.h"

namespace task::testing {

inline _COMMANDSCTL command(std::int16_t op, std::int16_t p1 = -1, std::int16_t p2 = -1, std::int16_t p3 = -1,
                            std::int16_t gotoCmd = -1) {
    _COMMANDSCTL c;
    c.sCmdOpCode = op;
    c.sParam1 = p1;
    c.sParam2 = p2;
    c.sParam3 = p3;
    c.sGotoCmd = gotoCmd;
    return c;
}

inline _FldStruct field(const char* name, char type, std::int32_t offset, std::uint16_t length,
                        std::uint16_t repFactor = 0) {
    _FldStruct f;
    f.cDictType = ' ';
    std::memcpy(f.cDescription, name, std::min<std::size_t>(std::strlen(name), sizeof f.cDescription));
    f.Format.cType = type;
    f.Format.sLength = length;
    f.lBufPtr = offset;
    f.sLength = length;
    f.sRepFactor = repFactor;
    return f;
}

// One task whose main section is a single end command, a 64-byte pool and no other tables.
inline TaskProgram minimalProgram() {
    TaskProgram p;
    p.version = {'1', '0', '2'};
    _GnrlStruct g;
    std::memcpy(g.cTskName, "MAIN", 4);
    g.sMainLabel = 0;
    p.general.push_back(g);
    p.commands.push_back(command(43));
    p.varPool.assign(64, ' ');
    return p;
}

inline std::vector<std::uint8_t> encode(const TaskProgram& p) {
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    if (!layoutTaskFileImage(p, image, problems)) return {};
    return encodeTaskFileImage(image);
}

// Pool helpers: a little-endian vector header.
inline void putHeader(TaskProgram& p, std::size_t offset, std::uint16_t count, std::uint16_t current) {
    p.varPool[offset] = static_cast<std::uint8_t>(count);
    p.varPool[offset + 1] = static_cast<std::uint8_t>(count >> 8);
    p.varPool[offset + 2] = static_cast<std::uint8_t>(current);
    p.varPool[offset + 3] = static_cast<std::uint8_t>(current >> 8);
}

}  // namespace task::testing
