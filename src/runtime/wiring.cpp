#include "runtime/wiring.h"

#include <cstdio>
#include <string>

#include "data/external_routines.h"
#include "data/file_commands.h"
#include "edit/edit_services.h"
#include "edit/edit_window.h"
#include "edit/report_viewer.h"
#include "interp/interp_services.h"
#include "pm/backend/script_driver.h"
#include "pm/core/host_driver.h"
#include "pm/core/trace.h"
#include "pm/dialogs/dialog.h"
#include "print/print_commands.h"
#include "print/print_engine.h"
#include "runtime/config.h"
#include "runtime/field_dump.h"
#include "runtime/menu_windows.h"
#include "runtime/password_check.h"
#include "runtime/session.h"
#include "runtime/string_table.h"
#include "runtime/task_run.h"
#include "runtime/window_ids.h"
#include "screens/display_services.h"
#include "screens/field_common.h"
#include "screens/field_kinds.h"
#include "screens/file_dialogs.h"
#include "screens/line_window.h"
#include "screens/screen_hooks.h"
#include "screens/screens.h"
#include "sql/sql_commands.h"
#include "sql/sql_io.h"

namespace runtime {

namespace {

// The command families that carry out the interpreter's other opcodes: each registers its handlers
// with the interpreter and fills the run services it owns. A new family's registerXxx() call goes
// here, and nowhere else.
void registerCommandFamilies(const Settings& settings, int traceFd) {
    data::registerDataCommands();  // files and locks; the lock release at the end of a run
    // Execute and fetch; the engines behind the server letters.
    sql::setSqlSettings(
        {{{'I', settings.sqlI}, {'O', settings.sqlO}, {'Q', settings.sqlQ}}, settings.sqlTimeout});
    sql::registerSqlCommands();
    // Routine servers and the reserved routines; the client-ends message at the end of a run.
    data::registerExternalRoutines({settings.runtimeDirectory, settings.commandProcessor, traceFd,
                                    settings.udrStartTimeout, settings.udrReplyTimeout, ZepStartSession});
    // Print, skip, titles and breaks; the report at the end of a task; print programs run by the
    // command processor.
    print::registerPrintCommands();
    print::printServices().commandProcessor = settings.commandProcessor;
    edit::registerReportViewer();  // screen reports open in the viewer
}

}  // namespace

void wireLayers(const Settings& settings, int traceFd) {
    // The desktop's creation, message boxes, help and the conversions' messages; click-field.
    screens::installScreenServices();

    // What the screens take from the run: its identifier counter and its string table. (The help
    // library and the document name are settings, handed down once the environment is read.)
    screens::ScreenHooks& hooks = screens::screenHooks();
    hooks.generateWinId = [] { return ZepGenerateWinId(); };
    hooks.getString = [](short id) {
        char text[kStringBufferSize];
        GetString(id, text);
        return std::string(text);
    };
    // A text that slides after the caret shows each step on a display someone watches.
    screens::setScrollStepHook([] {
        if (pm::HostDriver* host = pm::hostDriver()) host->showStep();
    });

    // What the edit windows below the screens take from them; dump-edit and choose-row.
    edit::EditScreenServices& editHooks = edit::editScreenServices();
    editHooks.lineHeight = [](pm::HPS hps, short window) { return screens::ZepLineHight(hps, window); };
    editHooks.textLineHeight = [](pm::HPS hps) { return screens::ZepSingleLineHight(hps); };
    editHooks.stickText = [](pm::HPS hps, const pm::RECTL* r, const char* text, char subtype, long bg,
                             long fg) { screens::StickText(hps, r, text, subtype, bg, fg); };
    editHooks.titleRect = [](std::uint16_t record, task::_ZepPoint* pos, task::_ZepPoint* size, char part) {
        return screens::CalcTitFldCoord(record, pos, size, part);
    };
    editHooks.attachLineWords = [](pm::HWND line, short window, std::uint16_t fields) {
        return screens::attachLineWords(line, window, fields);
    };
    editHooks.generateWinId = [] { return ZepGenerateWinId(); };
    editHooks.getString = hooks.getString;
    editHooks.help = [](long number, const char* text) { screens::Help("%ld %s", number, text); };
    // Section documents: any file to open; saved with the extension SEC.
    editHooks.fileDialog = [](pm::HWND owner, bool save, const std::string&) {
        char name[screens::kFileDialogBuffer] = {};
        std::snprintf(name, sizeof name, "%s", save ? "SEC" : "*.*");
        const pm::ULONG r =
            pm::WinDlgBox(pm::HWND_DESKTOP, owner, save ? screens::DlgDirProc : screens::OpenDlgProc, 0,
                          save ? screens::kSaveDialogId : screens::kOpenDialogId, name);
        return r == 1 ? std::string(name) : std::string();
    };
    edit::registerEditScriptCommands();
    // The report viewer draws its lines with the screens' display services.
    edit::ReportViewerServices& viewer = edit::reportViewerServices();
    viewer.Char2DispLocation = screens::Char2DispLocation;
    viewer.StickText = screens::StickText;

    // The run's script commands, and what a stalled script run says it waits for.
    registerRuntimeScriptCommands();
    addMenuWindowChooser();
    // The user-name command reads who signed on at the menu's password line.
    interp::runServices().signedOnUser = signedOnUser;
    pm::setWaitDescriber([] {
        const std::string task = describeInterpreterWait();
        return task.empty() ? describeMenuWait() : task;
    });

    // The configuration is read before any window exists: its boxes go to the trace.
    setConfigMessageHook(
        [](const ConfigMessage& m) { pm::traceLine("msgbox \"" + m.caption + "\" \"" + m.text + "\""); });

    registerCommandFamilies(settings, traceFd);
}

}  // namespace runtime
