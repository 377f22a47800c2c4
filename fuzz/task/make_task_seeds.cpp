// Writes the seed corpus of the task loader fuzzer (kept small: a few hundred bytes each).
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "task/task_file_codec.h"

using namespace task;

// Lays the program out as an image first, then encodes that image; the file is opened in binary
// mode so its bytes stay as encoded.
static void write(const std::string& path, const TaskProgram& p) {
    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    layoutTaskFileImage(p, image, problems);
    const std::vector<std::uint8_t> bytes = encodeTaskFileImage(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One program grows through the run and is written three times, so each later seed also holds the
// commands of the earlier ones. The first argument must name an existing directory, because
// opening the stream creates none.
int main(int, char** argv) {
    const std::string dir = argv[1];
    TaskProgram p;
    p.version = {'1', '0', '0'};
    p.general.resize(1);
    p.general[0].sMainLabel = 0;
    _COMMANDSCTL end;
    end.sCmdOpCode = 43;
    p.commands.push_back(end);
    p.varPool.assign(16, ' ');
    write(dir + "/minimal.tsk", p);

    _FldStruct f;
    f.Format.cType = 'X';
    f.sLength = 4;
    f.lBufPtr = 0;
    p.fields.push_back(f);
    // The same variable is reused, so the type stays X. The second field follows the first one's 4
    // bytes; four leading bytes and 4 elements of 2 bytes bring it to 16, the size of the pool.
    f.lBufPtr = 4;
    f.sLength = 2;
    f.sRepFactor = 4;
    p.fields.push_back(f);
    p.varPool.assign(16, 0);
    // The low byte of the repeated field's element count: two of its four elements are in use.
    p.varPool[4] = 2;
    p.windows.resize(1);
    _WindowFields w;
    w.sOutFieldPtr = 0;
    w.sSubScreen = 1;
    p.windowFields.push_back(w);
    w.sOutFieldPtr = 1;
    w.cStyle = 18;
    w.sInFieldPtr = 1;
    p.windowFields.push_back(w);
    _COMMANDSCTL c;
    c.sCmdOpCode = 1;
    c.sParam1 = 1;
    c.GotoMtg = 3;
    c.GotoMtgVal = '+';
    c.sGotoCmd = 0;
    p.commands.insert(p.commands.begin(), c);
    // Cleared so that the goto values of the command before do not carry over.
    c = _COMMANDSCTL{};
    c.sCmdOpCode = 111;
    c.sParam1 = 0;
    c.sParam3 = 1;
    p.commands.insert(p.commands.begin(), c);
    write(dir + "/screen.tsk", p);

    _EditWindow e;
    e.sWindowID = 0;
    e.sTitleBarPtr = 0;
    e.sUserTilePtr = 0xFFFF;
    p.editWindows.push_back(e);
    p.files.resize(1);
    p.files[0].cDicType = 'A';
    p.files[0].usRecordLength = 4;
    _KeyStruct k;
    k.sUnitNum = 0;
    k.sKeySegments[0] = 0;
    p.keys.push_back(k);
    _EditOp op;
    op.sID = 0;
    op.sKey = 0;
    op.sRoutinePC = 0;
    p.editOps.push_back(op);
    _BREAKSTRUCT b;
    b.sBreakField = 0;
    b.sInitLabel = 0;
    p.breaks.push_back(b);
    _RANGES_STRUCTURE r;
    r.sFieldName = 0;
    p.ranges.push_back(r);
    p.extCommands.resize(1);
    p.sqlText.assign(12, 'S');
    c = _COMMANDSCTL{};
    c.sCmdOpCode = 34;
    c.sParam1 = 0;
    // Inserting at the front again gives the final opcode order 34, 111, 1, 43.
    p.commands.insert(p.commands.begin(), c);
    p.general[0].sInitLabel = 1;
    write(dir + "/tables.tsk", p);
    return 0;
}
