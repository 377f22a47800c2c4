/*
 * Carries out the lines of a menu file, from the start-up lines to the one chosen in a menu
 * window. ExecMainMenu hands start-up lines to ExecMenuLine, which follows go-to lines until a
 * menu opens or a simple line has run; ExecBatch walks a batch itself and gives a jump out of it
 * back to ExecMenuLine. They share menuRoadState(): the lines, the result slots, the current menu
 * and the ending flag, which their loops test so as to stop once it is set. After a result of 0
 * the current menu is rebuilt, since the line may have changed a variable its items depend on.
 */
#include "runtime/menu_exec.h"

#include <new>
#include <string>

#include "interp/interp_services.h"
#include "pm/core/focus.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/dialogs/trace_text.h"
#include "runtime/menu_road.h"
#include "runtime/menu_windows.h"
#include "runtime/password_check.h"
#include "runtime/run_record.h"
#include "runtime/session.h"
#include "runtime/string_table.h"
#include "runtime/task_run.h"
#include "screens/message_box.h"
#include "sql/sql_commands.h"
#include "task/environment.h"

namespace runtime {

namespace {

constexpr short kTextTaskMissing = 3;

// Targets come straight from the menu file, so a number outside it is accepted here and gives
// nullptr; ExecMenuLine's loop ends on that.
const _MenuStruct* lineAt(int n) {
    const auto& lines = menuRoadState().lines;
    return n >= 0 && static_cast<std::size_t>(n) < lines.size() ? &lines[static_cast<std::size_t>(n)]
                                                                : nullptr;
}

void traceLine(int n, const _MenuStruct& line) {
    // A number that is no known kind is traced as the number itself.
    const char* kind = menuKindName(line.sCmndOpcode);
    std::string text =
        "menu line " + std::to_string(n) + ": " + (kind ? kind : std::to_string(line.sCmndOpcode));
    const std::string param = paddedText(line.cParameter, sizeof line.cParameter);
    if (!param.empty()) text += " " + param;
    const std::string remark = paddedText(line.cRemarks, sizeof line.cRemarks);
    if (!remark.empty()) text += " " + pm::traceQuoted(remark);  // code page 862 to UTF-8
    pm::traceLine(text);
}

// A line that cannot be carried out: the trace and a box say which and why.
void showLineProblem(int n, const std::string& problem) {
    const std::string text = "menu line " + std::to_string(n) + ": " + problem;
    pm::traceLine(text);
    screens::showMessageBox(pm::HWND_DESKTOP, menuRoadState().hwndWelcomeFrame, text, "NOTE", 0,
                            pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
}

// Go-to lines that only lead to other go-to lines would run for ever: after more hops than there
// are lines without executing anything, the chain is a loop.
class HopGuard {
  public:
    bool hop(int n) {
        // In a file of 3 lines the first three hops pass and the fourth is reported as a loop.
        if (++hops_ <= menuRoadState().lines.size()) return true;
        showLineProblem(n, "the go-to lines form a loop");
        return false;
    }
    // Starts the count afresh, so a batch may go round as long as it likes while it runs lines on
    // the way.
    void executed() { hops_ = 0; }

  private:
    std::size_t hops_ = 0;
};

// The kinds a batch and the start-up run in place: command, task, password.
short runSimpleLine(const _MenuStruct& line) {
    switch (line.sCmndOpcode) {
        case MENU_COMMAND:
            return CallSystem(line);
        case MENU_TASK:
            return ExecTask(line);
        case MENU_PASSWORD:
            return ExecPassWrd(line);
        // An end line or an unknown kind reached through a go-to does nothing and counts as
        // success.
        default:
            return 0;
    }
}

bool isItemKind(std::int16_t kind) {
    return kind == MENU_COMMAND || kind == MENU_TASK || kind == MENU_BATCH || kind == MENU_PASSWORD ||
           kind == MENU_OPEN || kind == MENU_GOTO;
}

void rebuildCurrentMenu() {
    // When sCurrMnuStart names no line, nothing is built and just the focus call is made.
    const int current = menuRoadState().sCurrMnuStart;
    if (const _MenuStruct* header = lineAt(current)) MakeStamMenu(*header, current);
    focusCurrentMenu();
}

}  // namespace

short ExecMainMenu() {
    MenuRoadState& s = menuRoadState();
    const int count = static_cast<int>(s.lines.size());
    int n = 0;
    for (; n < count && !s.ending; ++n) {
        const _MenuStruct& line = s.lines[static_cast<std::size_t>(n)];
        if (line.sCmndOpcode == MENU_HEADER) break;
        // Asked when the line's turn comes, after earlier lines have stored their results.
        if (!IsInsertMenuLine(line)) continue;
        switch (line.sCmndOpcode) {
            case MENU_COMMAND:
            case MENU_TASK:
            case MENU_BATCH:
            case MENU_GOTO:
            case MENU_PASSWORD:
                ExecMenuLine(n);
                break;
            default:
                break;
        }
    }
    if (s.ending) return 0;
    // Start-up stopped at the first header, so counting from n finds every header in the file.
    // Reserving that many entries now makes a lack of memory show here, before the first menu is
    // built.
    int headers = 0;
    for (int i = n; i < count; ++i)
        headers += s.lines[static_cast<std::size_t>(i)].sCmndOpcode == MENU_HEADER;
    try {
        s.menus.clear();
        s.menus.reserve(static_cast<std::size_t>(headers));
    } catch (const std::bad_alloc&) {
        return 1;
    }
    // A file without a header builds no menu and still returns 0.
    if (n < count) {
        MakeStamMenu(s.lines[static_cast<std::size_t>(n)], n);
        focusCurrentMenu();
    }
    return 0;
}

short ExecMenuLine(int n) {
    MenuRoadState& s = menuRoadState();
    HopGuard guard;
    short result = 0;
    for (const _MenuStruct* line = lineAt(n); line && !s.ending; line = lineAt(n)) {
        traceLine(n, *line);
        switch (line->sCmndOpcode) {
            case MENU_HEADER:
                MakeStamMenu(*line, n);
                focusCurrentMenu();
                return 0;
            case MENU_OPEN: {
                // Items after a line that is no header would land in the current menu's window,
                // where choosing them would run other lines than they show.
                const _MenuStruct* header = lineAt(line->sGoToLabel);
                if (!header || header->sCmndOpcode != MENU_HEADER) {
                    showLineProblem(n, "open names line " + std::to_string(line->sGoToLabel) +
                                           ", which is no menu header");
                    return 1;
                }
                MakeStamMenu(*header, line->sGoToLabel);
                focusCurrentMenu();
                return 0;
            }
            case MENU_GOTO:
                // A jump out of a batch counts as a hop too. This guard is not reset, so one call
                // makes at most as many jumps as the file has lines.
                if (!guard.hop(n)) return 1;
                n = line->sGoToLabel;
                continue;
            case MENU_BATCH: {
                int next = line->sGoToLabel;
                const _MenuStruct* first = lineAt(next);
                // A batch target outside the file runs nothing; result is still 0, so the menu is
                // rebuilt.
                if (!first) break;
                result = ExecBatch(*first, &next);
                // A negative number means there is no line to go on with, and the batch's result
                // stands. Any other is the target of a go-to that left the batch, and execution
                // continues there.
                if (next < 0) break;
                if (!guard.hop(n)) return 1;
                n = next;
                continue;
            }
            default:
                result = runSimpleLine(*line);
                break;
        }
        break;
    }
    // Header and open lines have returned before this point, having built their own menu. After a
    // nonzero result the menu stays as it was.
    if (result == 0 && !s.ending) rebuildCurrentMenu();
    return result;
}

void MakeStamMenu(const _MenuStruct& header, int n) {
    if (n < 0) return;
    MenuRoadState& s = menuRoadState();
    int position = 0;
    for (int i = n; static_cast<std::size_t>(i) < s.lines.size(); ++i) {
        // The caller's header is used for line n, the table for the lines after it.
        const _MenuStruct& line = i == n ? header : s.lines[static_cast<std::size_t>(i)];
        if (line.sCmndOpcode == MENU_END) break;
        // A header met before an end-menu line starts another window, and item positions begin
        // again at 0 for it.
        if (line.sCmndOpcode == MENU_HEADER) {
            xNewMenu(line, i);
            position = 0;
        } else if (isItemKind(line.sCmndOpcode)) {
            InsertMenuLine(i, &position);
        }
    }
}

// The start is taken from *n, not from the line passed, so *n must be a valid line number on
// entry.
short ExecBatch(const _MenuStruct&, int* n) {
    MenuRoadState& s = menuRoadState();
    const int start = *n;
    const int count = static_cast<int>(s.lines.size());
    // The first end-batch line at or after the start closes the batch; without one it runs to the
    // end of the file.
    int end = start;
    while (end < count && s.lines[static_cast<std::size_t>(end)].sCmndOpcode != MENU_END_BATCH) ++end;
    HopGuard guard;
    short result = 0;
    int i = start;
    *n = -1;
    while (i < end && !s.ending) {
        const _MenuStruct& line = s.lines[static_cast<std::size_t>(i)];
        if (!IsInsertMenuLine(line)) {
            ++i;
            continue;
        }
        // Headers, open lines and nested batch lines inside a batch are passed over without being
        // run.
        if (line.sCmndOpcode != MENU_GOTO) {
            if (line.sCmndOpcode == MENU_COMMAND || line.sCmndOpcode == MENU_TASK ||
                line.sCmndOpcode == MENU_PASSWORD) {
                traceLine(i, line);
                // Each run overwrites the result, so the batch returns that of the last line run;
                // an earlier failure does not stop it.
                result = runSimpleLine(line);
                guard.executed();
            }
            ++i;
            continue;
        }
        traceLine(i, line);
        const int target = line.sGoToLabel;
        // The end line itself is still inside: in a batch from 10 to 14, a go-to 14 ends it
        // normally, while 9 or 15 leaves it through *n.
        if (target < start || target > end) {
            *n = target;
            return 1;
        }
        // *n is still -1 here, so the caller stops instead of jumping.
        if (!guard.hop(i)) return 1;
        i = target;
    }
    return result;
}

short CallSystem(const _MenuStruct& line) {
    const short result =
        static_cast<short>(ZepStartSession(paddedText(line.cParameter, sizeof line.cParameter)));
    // A negative sResult means no slot is wanted. The start result is also returned, so a nonzero
    // one keeps ExecMenuLine from rebuilding the menu.
    if (line.sResult >= 0 && line.sResult < kMenuCommandResults)
        menuRoadState().aMenComExRslt[static_cast<std::size_t>(line.sResult)] = result;
    return result;
}

short ExecTask(const _MenuStruct& line) {
    MenuRoadState& s = menuRoadState();
    std::string name = paddedText(line.cParameter, sizeof line.cParameter) + ".TSK";
    // Cleared first so that an earlier task's exit value is not stored as this one's.
    interp::sExitValue = 0;
    if (task::FIndPath(name, name.size()) != 0) {
        char text[kStringBufferSize];
        GetString(kTextTaskMissing, text);
        screens::showMessageBox(pm::HWND_DESKTOP, s.hwndWelcomeFrame, text, "NOTE", 0,
                                pm::MB_OK | pm::MB_INFORMATION | pm::MB_MOVEABLE);
        // A task file that is not found is told to the user but returns 0: a batch goes on, and
        // the result variable keeps its old value.
        return 0;
    }
    develop.szTskFile = name;
    pm::WinShowWindow(s.hwndWelcomeFrame, pm::FALSE);
    const int status = main1();
    sql::endSqlRun();  // the task's cursors and engines go with its run, as its files do
    // The frame was hidden for the run; it comes back before the status is examined, so the error
    // paths have it visible too.
    pm::WinShowWindow(s.hwndWelcomeFrame, pm::TRUE);
    pm::WinSetActiveWindow(pm::HWND_DESKTOP, s.hwndWelcomeFrame);
    reclaimMenuRoadScript();
    // These two statuses end the whole menu run, not just this line.
    if (status == kExitScriptFailed || status == kExitWaiting) {
        endMenuRoad(status, "");  // the run has said why
        return 1;
    }
    if (status != kExitOk) {
        screens::showMessageBox(pm::HWND_DESKTOP, s.hwndWelcomeFrame, "The task " + name + " cannot be run.",
                                "NOTE", 0, pm::MB_OK | pm::MB_ERROR | pm::MB_MOVEABLE);
        return 1;
    }
    // The exit value is passed on through the variable alone; the return value tells whether the
    // task could be run.
    if (line.sResult >= 0 && line.sResult < kMenuConditionVariables)
        s.VirCheckVariable[static_cast<std::size_t>(line.sResult)] = interp::sExitValue;
    return 0;
}

}  // namespace runtime
