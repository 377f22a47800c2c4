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
    std::vector<_GnrlStruct> general;
    std::vector<_PrinterStruct> printers;
    std::vector<_FilStruct> files;
    std::vector<_FldStruct> fields;
    std::vector<_WindowStruct> windows;
    std::vector<_WindowFields> windowFields;
    std::vector<char> sqlText;
    std::vector<_COMMANDSCTL> commands;
    std::vector<_BREAKSTRUCT> breaks;
    std::vector<_RANGES_STRUCTURE> ranges;
    std::vector<_EditWindow> editWindows;
    std::vector<_KeyStruct> keys;
    std::vector<unsigned char> varPool;
    std::vector<_EditOp> editOps;
    std::vector<_ExternalCommand> extCommands;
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
void takeTable(std::vector<T>& from, std::vector<T>& to) {
    to = std::move(from);
    to.emplace_back();
}

// A byte block of usTimes blocks of usLen bytes, allocated with one spare byte per block.
template <class Byte>
void takeBlock(const std::vector<std::uint8_t>& from, const _DIRECTORY& entry, std::vector<Byte>& to) {
    const std::size_t room = std::size_t{entry.usTimes} * (std::size_t{entry.usLen} + 1);
    to.assign(std::max<std::size_t>(room, 1), Byte{0});
    std::copy(from.begin(), from.end(), to.begin());
}

// Moves a checked program into loaded storage, in the slot order the tables have always been read in.
std::unique_ptr<LoadedProgram> build(TaskProgram& p) {
    auto out = std::make_unique<LoadedProgram>();
    for (const SlotInfo& info : kSlotInfos) {
        switch (info.slot) {
            case SLOT_PRINTERS:
                takeTable(p.printers, out->printers);
                break;
            case SLOT_FILES:
                takeTable(p.files, out->files);
                break;
            case SLOT_FIELDS:
                takeTable(p.fields, out->fields);
                break;
            case SLOT_KEYS:
                takeTable(p.keys, out->keys);
                break;
            case SLOT_WINDOWS:
                takeTable(p.windows, out->windows);
                break;
            case SLOT_WINDOW_FIELDS:
                takeTable(p.windowFields, out->windowFields);
                break;
            case SLOT_EDIT_WINDOWS:
                takeTable(p.editWindows, out->editWindows);
                break;
            case SLOT_EDIT_OPS:
                takeTable(p.editOps, out->editOps);
                break;
            case SLOT_VAR_POOL:
                takeBlock(p.varPool, p.directory[SLOT_VAR_POOL], out->varPool);
                break;
            case SLOT_COMMANDS:
                takeTable(p.commands, out->commands);
                break;
            case SLOT_RANGES:
                takeTable(p.ranges, out->ranges);
                break;
            case SLOT_SQL_TEXT:
                takeBlock(p.sqlText, p.directory[SLOT_SQL_TEXT], out->sqlText);
                break;
            case SLOT_BREAKS:
                takeTable(p.breaks, out->breaks);
                break;
            case SLOT_GENERAL:
                takeTable(p.general, out->general);
                break;
            case SLOT_EXT_COMMANDS:
                takeTable(p.extCommands, out->extCommands);
                break;
        }
    }
    const std::size_t windows =
        std::size_t{p.directory[SLOT_WINDOWS].usTimes} + p.directory[SLOT_EDIT_WINDOWS].usTimes + 1;
    const std::size_t subscreens = std::size_t{p.directory[SLOT_WINDOW_FIELDS].usTimes} + 1;
    out->desktopWin.assign(windows, _DSKTPWINCTL{});
    out->desktopEdit.assign(windows, _DSKTPEDTCTL{});
    out->fieldNumArray.assign(subscreens, 0);
    out->desktopSub.assign(subscreens, _DSKTPSUBCTL{});
    return out;
}

void clearGlobals() {
    ZepVersion = {};
    std::fill(std::begin(Directory), std::end(Directory), _DIRECTORY{});
    pGeneralStruct = nullptr;
    pPrinterStruct = nullptr;
    pFilStruct = nullptr;
    pFldStruct = nullptr;
    pWindowStruct = nullptr;
    pWindowFields = nullptr;
    pBinarySQLBuff = nullptr;
    pCommandsCtl = nullptr;
    pBreakStruct = nullptr;
    pRangeStruct = nullptr;
    pEditWindow = nullptr;
    pKeyStruct = nullptr;
    pVarPool = nullptr;
    pEditOp = nullptr;
    pExtCmnStruct = nullptr;
    ulVarPoolSize = 0;
    ulSQLBuffSize = 0;
    MAX_WINDOWS = 0;
    MAX_SUBSCREENS = 0;
    ctlDesktopWin = nullptr;
    ctlDesktopEdit = nullptr;
    ctlDesktopSub = nullptr;
    sFieldNumArray = nullptr;
}

void install(std::unique_ptr<LoadedProgram> program, const TaskFileImage& image) {
    loaded = std::move(program);
    LoadedProgram& l = *loaded;
    ZepVersion = image.version;
    std::copy(std::begin(image.directory), std::end(image.directory), std::begin(Directory));
    pGeneralStruct = l.general.data();
    pPrinterStruct = l.printers.data();
    pFilStruct = l.files.data();
    pFldStruct = l.fields.data();
    pWindowStruct = l.windows.data();
    pWindowFields = l.windowFields.data();
    pBinarySQLBuff = l.sqlText.data();
    pCommandsCtl = l.commands.data();
    pBreakStruct = l.breaks.data();
    pRangeStruct = l.ranges.data();
    pEditWindow = l.editWindows.data();
    pKeyStruct = l.keys.data();
    pVarPool = l.varPool.data();
    pEditOp = l.editOps.data();
    pExtCmnStruct = l.extCommands.data();
    ulVarPoolSize = image.slotBytes[SLOT_VAR_POOL].size();
    ulSQLBuffSize = image.slotBytes[SLOT_SQL_TEXT].size();
    MAX_WINDOWS = static_cast<int>(l.desktopWin.size());
    MAX_SUBSCREENS = static_cast<int>(l.desktopSub.size());
    ctlDesktopWin = l.desktopWin.data();
    ctlDesktopEdit = l.desktopEdit.data();
    ctlDesktopSub = l.desktopSub.data();
    sFieldNumArray = l.fieldNumArray.data();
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
        auto built = build(program);
        sVirWipe();
        install(std::move(built), image);
    } catch (const std::bad_alloc&) {
        return fail(kLoadNoMemory, file + ": not enough memory for the task's tables");
    }
    updSubScr();
    loadMessage.clear();
    return kLoadOk;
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
