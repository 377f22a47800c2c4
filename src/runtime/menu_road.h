// The menu road: an application started from its menu file. The welcome window holds the menu
// windows; the loaded lines, the condition variables and the menu window table live here for the
// whole road, and tasks chosen from the menus run one after another in this process (main1 with
// the road's own anchor block and queue).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "runtime/menu_file.h"

namespace pm {
class ScriptDriver;
}

namespace runtime {

inline constexpr const char* kWelcomeClass = "WELCOM";
inline constexpr const char* kMenuClientClass = "NewMenuClient";
// Posted by a menu window to the welcome window: mp1 the menu's header line, mp2 the item chosen.
inline constexpr pm::ULONG WM_MENU_CHOSEN = 0x105A;
// Registered with the road's messages; nothing sends it.
inline constexpr pm::ULONG WM_MENU_SPARE = 0x2033;
inline constexpr pm::USHORT kFirstMenuListId = 10001;

// A menu window of the table: its header line, its list box and the list box's identifier.
struct _NewMenuHandles {
    int entrance = -1;
    pm::USHORT sID = 0;
    pm::HWND handle;
};

// What the road keeps beside each loaded line (the file's working bytes stay as they were read).
struct MenuLineLive {
    pm::HWND hMenuFrame;  // a header's menu window
    pm::HPS hpsMem = 0;   // an item's picture, loaded at its first drawing
    pm::HDC hdcMem = 0;
    pm::HBITMAP hbmMem = 0;
    bool bIsLineInserted = false;  // an item shown in its menu window
};

// A picture loaded into memory and the name it was loaded from.
struct LoadedPicture {
    std::string name;
    pm::HPS hpsMem = 0;
    pm::HDC hdcMem = 0;
    pm::HBITMAP hbmMem = 0;
};

struct MenuRoadState {
    std::vector<_MenuStruct> lines;
    std::vector<MenuLineLive> live;  // one per line
    std::array<std::int16_t, kMenuConditionVariables> VirCheckVariable{};
    std::array<std::int16_t, kMenuCommandResults> aMenComExRslt{};
    std::vector<_NewMenuHandles> menus;
    int sCurrMnuStart = -1;  // header line of the current menu
    int menusMade = 0;
    bool drawBitmap = false;
    std::string bitmapName;        // the welcome window's, without ".BMP"
    LoadedPicture welcomePicture;  // the one the welcome window shows
    pm::HWND hwndWelcomeFrame;
    pm::HWND hwndWelcome;  // the welcome window's client
    std::string signedOnUser;
    // The road is ending: a password check failed, or a script or a task's run ended it.
    bool ending = false;
    int exitCode = 0;
    std::string endMessage;  // for standard error
};
MenuRoadState& menuRoadState();

// Runs the road on develop.szWork (empty: the welcome window offers File -> Open) until it ends;
// returns the process exit code. The field dump of the last task that ran is written at the end.
struct MenuRoadSettings {
    std::string dumpFieldsPath;          // written with the last task's fields when the road ends
    pm::ScriptDriver* script = nullptr;  // the headless display's script, null on the sdl display
};
int MenuRoad(const MenuRoadSettings& settings);

// Loading a menu file: Started once its lines are kept and executed; Ignored for a file that cannot
// be read or is shorter than its count (silently, as the system did); Refused for one whose
// variable numbers are out of range (message names the line).
enum class MenuLoad { Started, Ignored, Refused };
MenuLoad ProcessMNU(const std::string& fileName, std::string* message);
void CloseFiles();
// Frees the line array (with the items' pictures), the menu window table and the welcome picture.
void FreeAllocations();

// Ends the road (the menu program ends) with this exit code; message for standard error.
void endMenuRoad(int exitCode, const std::string& message);

// After a task's run: the script's end goes to the road again (a run installs its own).
void reclaimMenuRoadScript();

bool IsInsertMenuLine(const _MenuStruct& line);
// The line number of the item-th shown item after the header; -1 when there is none.
int SelectedCommmand(int header, int item);

// The welcome window's bitmap: a password line names it.
void DrawBitmap(bool on);
bool IsDrawBitmap();
void SaveMnuBmpFile(const std::string& name);
const std::string& GetMnuBmpFile();

}  // namespace runtime
