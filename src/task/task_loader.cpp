#include "task/task_loader.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "task/task_check.h"
#include "task/task_file_codec.h"
#include "task/task_file_read.h"
#include "task/task_tables.h"

namespace task {
namespace {

// The storage behind the table pointers of the loaded program.
struct LoadedProgram {
    TaskProgram tables;
    std::size_t varPoolSize = 0;  // the bytes as read, without the spare ones
    std::size_t sqlTextSize = 0;
    std::vector<_DSKTPWINCTL> desktopWin;
    std::vector<_DSKTPEDTCTL> desktopEdit;
    std::vector<_DSKTPSUBCTL> desktopSub;
    std::vector<std::int16_t> fieldNumArray;
};

std::unique_ptr<LoadedProgram> loaded;
std::string loadMessage;

// A fixed-record table keeps room for one record more than it holds, so an empty table still has a
// record to point at.
template <class T>
void addSpare(std::vector<T>& table, const _DIRECTORY&) {
    table.emplace_back();
}

// A byte block of usTimes blocks of usLen bytes keeps one spare byte per block.
void addSpare(std::vector<std::uint8_t>& block, const _DIRECTORY& entry) {
    const std::size_t room = std::size_t{entry.usTimes} * (std::size_t{entry.usLen} + 1);
    block.resize(std::max({room, block.size(), std::size_t{1}}), 0);
}

// Moves a checked program into loaded storage with its spare records and the derived arrays.
std::unique_ptr<LoadedProgram> build(TaskProgram& p) {
    auto out = std::make_unique<LoadedProgram>();
    out->varPoolSize = p.varPool.size();
    out->sqlTextSize = p.sqlText.size();
#define ZEPHON_SLOT_SPARE(slot, kind, type, member, global) addSpare(p.member, p.directory[slot]);
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_SPARE)
#undef ZEPHON_SLOT_SPARE
    out->tables = std::move(p);
    const _DIRECTORY* d = out->tables.directory;
    const std::size_t windows = std::size_t{d[SLOT_WINDOWS].usTimes} + d[SLOT_EDIT_WINDOWS].usTimes + 1;
    const std::size_t subscreens = std::size_t{d[SLOT_WINDOW_FIELDS].usTimes} + 1;
    out->desktopWin.assign(windows, _DSKTPWINCTL{});
    out->desktopEdit.assign(windows, _DSKTPEDTCTL{});
    out->fieldNumArray.assign(subscreens, 0);
    out->desktopSub.assign(subscreens, _DSKTPSUBCTL{});
    return out;
}

void clearGlobals() {
    ZepVersion = {};
    std::fill(std::begin(Directory), std::end(Directory), _DIRECTORY{});
#define ZEPHON_SLOT_CLEAR(slot, kind, type, member, global) global = nullptr;
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_CLEAR)
#undef ZEPHON_SLOT_CLEAR
    ulVarPoolSize = 0;
    ulSQLBuffSize = 0;
    MAX_WINDOWS = 0;
    MAX_SUBSCREENS = 0;
    ctlDesktopWin = nullptr;
    ctlDesktopEdit = nullptr;
    ctlDesktopSub = nullptr;
    sFieldNumArray = nullptr;
}

// Wipes what is installed, installs the program and rebuilds the subscreen map.
void install(std::unique_ptr<LoadedProgram> program) {
    sVirWipe();
    loaded = std::move(program);
    LoadedProgram& l = *loaded;
    ZepVersion = l.tables.version;
    std::copy(std::begin(l.tables.directory), std::end(l.tables.directory), std::begin(Directory));
#define ZEPHON_SLOT_INSTALL(slot, kind, type, member, global) \
    global = reinterpret_cast<type*>(l.tables.member.data());
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_INSTALL)
#undef ZEPHON_SLOT_INSTALL
    ulVarPoolSize = l.varPoolSize;
    ulSQLBuffSize = l.sqlTextSize;
    MAX_WINDOWS = static_cast<int>(l.desktopWin.size());
    MAX_SUBSCREENS = static_cast<int>(l.desktopSub.size());
    ctlDesktopWin = l.desktopWin.data();
    ctlDesktopEdit = l.desktopEdit.data();
    ctlDesktopSub = l.desktopSub.data();
    sFieldNumArray = l.fieldNumArray.data();
    updSubScr();
    loadMessage.clear();
}

// A directory entry's counts for a table built in memory: its records, or one block of its bytes.
template <class T>
void countTable(const std::vector<T>& table, _DIRECTORY& entry) {
    entry.usTimes = static_cast<std::uint16_t>(table.size());
    if (entry.usLen == 0) entry.usLen = static_cast<std::uint16_t>(T::kRecordSize);
}
void countTable(const std::vector<std::uint8_t>& block, _DIRECTORY& entry) {
    entry.usLen = static_cast<std::uint16_t>(block.size());
    entry.usTimes = block.empty() ? 0 : 1;
}

short fail(short result, std::string message) {
    sVirWipe();
    loadMessage = std::move(message);
    return result;
}

}  // namespace

short sVirLoadImage(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string file = name;
    try {
        std::vector<TaskFileProblem> problems;
        TaskFileImage image;
        TaskProgram program;
        if (decodeTaskFileImage(data, size, image, problems) && problems.empty()) {
            decodeTaskProgram(image, program);
            checkTaskProgram(program, problems);
        }
        if (!problems.empty()) {
            std::string message = file + ": " + formatProblem(problems.front());
            if (problems.size() > 1)
                message += " (and " + std::to_string(problems.size() - 1) + " more problem" +
                           (problems.size() > 2 ? "s" : "") + ")";
            return fail(kLoadDamaged, message);
        }
        install(build(program));
    } catch (const std::bad_alloc&) {
        return fail(kLoadNoMemory, file + ": not enough memory for the task's tables");
    }
    return kLoadOk;
}

void installProgram(TaskProgram program) {
#define ZEPHON_SLOT_COUNT(slot, kind, type, member, global) \
    countTable(program.member, program.directory[slot]);
    ZEPHON_TASK_SLOTS(ZEPHON_SLOT_COUNT)
#undef ZEPHON_SLOT_COUNT
    install(build(program));
}

short sVirLoad(const char* path) {
    std::vector<std::uint8_t> bytes;
    std::string message;
    if (!readTaskFile(path, bytes, message)) return fail(kLoadCannotRead, message);
    return sVirLoadImage(bytes.data(), bytes.size(), path);
}

const std::string& sVirLoadMessage() {
    return loadMessage;
}

void updSubScr() {
    for (int s = 0; s < MAX_SUBSCREENS; ++s) ctlDesktopSub[s] = {-1, 0, 0};
    // In table order, so the last record of a subscreen decides its window.
    for (int i = 0; i < tableCount(SLOT_WINDOW_FIELDS); ++i) {
        const _WindowFields& w = pWindowFields[i];
        if (w.sSubScreen < MAX_SUBSCREENS)
            ctlDesktopSub[w.sSubScreen].sWinID = static_cast<std::int16_t>(w.sWindowID);
    }
}

short sVirWipe() {
    const short absent = static_cast<short>((ctlDesktopWin == nullptr) + (ctlDesktopEdit == nullptr) +
                                            (sFieldNumArray == nullptr) + (ctlDesktopSub == nullptr));
    clearGlobals();
    loaded.reset();
    return absent;
}

}  // namespace task
