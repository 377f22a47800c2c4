/*
 * Runs an application from its menu file, from the creation of the message queue to the process
 * exit code. MenuRoad sets up the queue and the welcome window, ProcessMNU reads and checks a file
 * and hands its lines to ExecMainMenu, and the message loop then drives the menus. The shared
 * state is one object behind menuRoadState(), in which live runs parallel to lines, so the two are
 * filled and cleared together. The run is ended through endMenuRoad, which only records the
 * outcome; MenuRoad sees the flag, leaves its loop and releases windows, memory and queue in that
 * order.
 */
#include "runtime/menu_road.h"

#include <cstdio>
#include <fstream>

#include "pm/backend/script_driver.h"
#include "pm/backend/window_system.h"
#include "pm/controls/frame.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/os/dos_path.h"
#include "runtime/field_dump.h"
#include "runtime/menu_exec.h"
#include "runtime/menu_windows.h"
#include "runtime/run_record.h"
#include "runtime/task_run.h"
#include "runtime/welcome_window.h"
#include "screens/bitmaps.h"

namespace runtime {

namespace {

constexpr pm::LONG kWelcomeX = 130;
constexpr pm::LONG kWelcomeY = 120;
constexpr pm::LONG kWelcomeWidth = 460;
constexpr pm::LONG kWelcomeHeight = 358;

// Open only within ProcessMNU, from the fopen to CloseFiles.
std::FILE* gMenuFile = nullptr;
// Borrowed from the settings while MenuRoad runs, null when there is no script.
pm::ScriptDriver* gScript = nullptr;

// The chain stops at the first failure; MenuRoad then creates no window and ends with
// kExitConfiguration.
bool registerRoad() {
    return pm::WinRegisterUserMsg(hab, WM_MENU_CHOSEN, pm::DTYP_USHORT, pm::RUM_IN, pm::DTYP_USHORT,
                                  pm::RUM_IN, pm::DTYP_SHORT, "WM_MENU_CHOSEN") &&
           pm::WinRegisterUserMsg(hab, WM_MENU_SPARE, pm::DTYP_USHORT, pm::RUM_IN, pm::DTYP_USHORT,
                                  pm::RUM_IN, pm::DTYP_SHORT, "WM_MENU_SPARE") &&
           pm::WinRegisterClass(hab, kWelcomeClass, WelcomProc, pm::CS_SIZEREDRAW, 0) &&
           pm::WinRegisterClass(hab, kMenuClientClass, NewMenuClientProc, pm::CS_SIZEREDRAW, 0);
}

// fread gives 0 both at the end and on an error, so the caller has to ask ferror before it closes
// the stream.
std::vector<std::uint8_t> readOpenMenuFile() {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, gMenuFile)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    return bytes;
}

// False when the dump cannot be written.
bool writeLastDump(const std::string& path) {
    const std::optional<std::string> dump = takeLastFieldDump();
    // No task having run counts as success, so the exit code is left alone.
    if (!dump) {
        std::fprintf(stderr, "rzephon: no task ran from the menu: %s is not written\n", path.c_str());
        return true;
    }
    std::string error;
    if (writeFieldDumpText(path, *dump, &error)) return true;
    std::fprintf(stderr, "rzephon: %s\n", error.c_str());
    return false;
}

}  // namespace

MenuRoadState& menuRoadState() {
    static MenuRoadState s;
    return s;
}

// The first call wins: a later one, perhaps from a cleanup that follows a failure, cannot replace
// the exit code or the message.
void endMenuRoad(int exitCode, const std::string& message) {
    MenuRoadState& s = menuRoadState();
    if (s.ending) return;
    s.ending = true;
    s.exitCode = exitCode;
    s.endMessage = message;
}

void reclaimMenuRoadScript() {
    if (gScript) gScript->setEndHandler(endMenuRoad);
}

void CloseFiles() {
    if (gMenuFile) std::fclose(gMenuFile);
    gMenuFile = nullptr;
}

// Ignored leaves *message untouched; Refused overwrites it with one row per problem, each starting
// with the file name. Both return before the road's state is changed.
MenuLoad ProcessMNU(const std::string& fileName, std::string* message) {
    const auto path = pm::resolveForReading(fileName);
    gMenuFile = path ? std::fopen(path->c_str(), "rb") : nullptr;
    if (!gMenuFile) {
        pm::traceLine("menu file " + fileName + " cannot be opened: ignored");
        return MenuLoad::Ignored;
    }
    const std::vector<std::uint8_t> bytes = readOpenMenuFile();
    // Asked before CloseFiles, since the stream's error flag goes with the stream.
    const bool unreadable = std::ferror(gMenuFile) != 0;
    CloseFiles();
    if (unreadable) {
        pm::traceLine("menu file " + fileName + " cannot be read: ignored");
        return MenuLoad::Ignored;
    }
    std::string error;
    std::optional<MenuFile> menu = decodeMenuFile(bytes, error);
    if (!menu) {
        pm::traceLine("menu file " + fileName + " ignored: " + error);
        return MenuLoad::Ignored;
    }
    const std::vector<std::string> problems = checkMenuRanges(*menu);
    if (!problems.empty()) {
        message->clear();
        for (const std::string& p : problems) *message += (message->empty() ? "" : "\n") + fileName + " " + p;
        pm::traceLine("menu file refused: " + *message);
        return MenuLoad::Refused;
    }
    MenuRoadState& s = menuRoadState();
    s.lines = std::move(menu->lines);
    // One fresh entry per line must exist before ExecMainMenu, because the menu code indexes live
    // by line number.
    s.live.assign(s.lines.size(), {});
    ExecMainMenu();
    return MenuLoad::Started;
}

void FreeAllocations() {
    MenuRoadState& s = menuRoadState();
    // The handles are held only in live, so the pictures go before the vector is cleared.
    for (MenuLineLive& l : s.live) screens::RemoveBitmapFromMem(&l.hdcMem, &l.hpsMem, &l.hbmMem);
    LoadedPicture& w = s.welcomePicture;
    screens::RemoveBitmapFromMem(&w.hdcMem, &w.hpsMem, &w.hbmMem);
    w.name.clear();
    s.lines.clear();
    s.live.clear();
    s.menus.clear();
}

bool IsInsertMenuLine(const _MenuStruct& line) {
    return menuLineApplies(line, menuRoadState().VirCheckVariable);
}

int SelectedCommmand(int header, int item) {
    const MenuRoadState& s = menuRoadState();
    if (header < 0 || item < 0) return -1;
    int shown = 0;
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < s.live.size(); ++i) {
        if (s.lines[i].sCmndOpcode == MENU_END || s.lines[i].sCmndOpcode == MENU_HEADER) break;
        if (!s.live[i].bIsLineInserted) continue;
        if (shown++ == item) return static_cast<int>(i);
    }
    return -1;
}

void DrawBitmap(bool on) {
    menuRoadState().drawBitmap = on;
}

bool IsDrawBitmap() {
    return menuRoadState().drawBitmap;
}

void SaveMnuBmpFile(const std::string& name) {
    menuRoadState().bitmapName = name;
}

const std::string& GetMnuBmpFile() {
    return menuRoadState().bitmapName;
}

int MenuRoad(const MenuRoadSettings& settings) {
    MenuRoadState& s = menuRoadState();
    // Assigning a fresh value keeps the object in place, so references to the state stay valid
    // while everything from an earlier run is dropped.
    s = MenuRoadState{};
    hab = pm::WinInitialize(0);
    hmq = pm::WinCreateMsgQueue(hab, 0);
    SetQmgCreate(1);
    gScript = settings.script;
    reclaimMenuRoadScript();

    pm::ULONG flags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_MENU | pm::FCF_SIZEBORDER |
                      pm::FCF_MINMAX | pm::FCF_ICON;
    const std::string title = "RZEPHON " + develop.szWork;
    if (registerRoad())
        s.hwndWelcomeFrame =
            pm::WinCreateStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, kWelcomeClass, title.c_str(), 0,
                                   ZepHmod, kWelcomeResources, &s.hwndWelcome);
    // Also reached with a null frame when registration failed. Ending here keeps the loop from
    // running, but the cleanup below still does.
    if (!s.hwndWelcomeFrame) {
        endMenuRoad(kExitConfiguration, "rzephon: the welcome window cannot be created");
    } else {
        pm::WinSetWindowPos(s.hwndWelcomeFrame, pm::HWND_TOP, kWelcomeX, kWelcomeY, kWelcomeWidth,
                            kWelcomeHeight,
                            pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW | pm::SWP_ACTIVATE);
        if (!develop.szWork.empty()) {
            disableWelcomeOpen();
            std::string message;
            if (ProcessMNU(develop.szWork, &message) == MenuLoad::Refused)
                endMenuRoad(kExitTaskFile, "rzephon: " + message);
        }
    }

    // The flag is tested before WinGetMsg, which would otherwise wait for a message after the road
    // has already ended.
    pm::QMSG qmsg;
    while (!s.ending && pm::WinGetMsg(hab, &qmsg, pm::NULLHANDLE, 0, 0)) pm::WinDispatchMsg(hab, &qmsg);

    // Windows go first, as their drawing uses the lines and bitmaps that FreeAllocations releases.
    if (s.hwndWelcomeFrame) pm::WinDestroyWindow(s.hwndWelcomeFrame);
    FreeAllocations();
    // The handler is taken off before the pointer is dropped, so the script no longer calls into a
    // finished road.
    if (gScript) gScript->setEndHandler({});
    gScript = nullptr;
    pm::WinDestroyMsgQueue(hmq);
    pm::WinTerminate(hab);
    SetQmgCreate(0);
    // A failed dump changes only a successful exit code, so an earlier failure is not masked.
    if (!settings.dumpFieldsPath.empty() && !writeLastDump(settings.dumpFieldsPath) && s.exitCode == kExitOk)
        s.exitCode = kExitConfiguration;
    if (!s.endMessage.empty()) std::fprintf(stderr, "%s\n", s.endMessage.c_str());
    return s.exitCode;
}

}  // namespace runtime
