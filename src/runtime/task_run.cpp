#include "runtime/task_run.h"

#include <cstdio>
#include <string>
#include <utility>

#include "data/file_commands.h"
#include "edit/edit_window.h"
#include "edit/section_store.h"
#include "interp/app_messages.h"
#include "interp/command_support.h"
#include "interp/desktop_link.h"
#include "interp/exec_window.h"
#include "interp/interp_services.h"
#include "interp/opcodes.h"
#include "pm/backend/script_driver.h"
#include "pm/backend/window_system.h"
#include "pm/controls/frame.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "print/print_engine.h"
#include "runtime/field_dump.h"
#include "runtime/run_record.h"
#include "runtime/string_table.h"
#include "screens/help.h"
#include "screens/screens.h"
#include "task/interp_state.h"
#include "task/task_loader.h"
#include "task/task_tables.h"

namespace runtime {

pm::HAB hab = 0;
pm::HMQ hmq = 0;
std::uint16_t bQmgCreate = 0;
pm::HWND hwndTopMostInvisible;
pm::HWND hwndControlFram;

namespace {

RunSettings gSettings;

// How the current run is ending, when something other than the task ends it.
struct RunEnd {
    bool ended = false;
    int code = kExitOk;
    std::string message;
};
RunEnd gEnd;
std::string gStartFailure;  // why the top window refused to be created
std::optional<std::string> gLastDump;

void endRunWith(int code, const std::string& message) {
    if (gEnd.ended) return;
    gEnd = {true, code, message};
}

void warn(const std::string& text) {
    std::fprintf(stderr, "rzephon: %s\n", text.c_str());
    pm::traceLine("rzephon: " + text);
}

bool registerClasses() {
    // The bitmap and choice-field classes join this list as their layers are built.
    return pm::WinRegisterClass(hab, kTopWindowClass, PelnarWinProc, pm::CS_SIZEREDRAW, 0) &&
           pm::WinRegisterClass(hab, interp::kExecWindowClass, interp::ExecWinProc, pm::CS_SIZEREDRAW,
                                interp::kExecWindowData) &&
           screens::registerScreenClasses(hab) && edit::registerEditClasses(hab);
}

// Both run windows are invisible standard frames with the shell's frame controls.
constexpr pm::ULONG kRunFrameFlags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_SIZEBORDER |
                                     pm::FCF_MINMAX | pm::FCF_SHELLPOSITION | pm::FCF_TASKLIST;

// The frame a client window sits in (the window itself when it has none).
pm::HWND frameOf(pm::HWND client) {
    const pm::HWND parent = pm::WinQueryWindow(client, pm::QW_PARENT);
    return parent && parent != pm::HWND_DESKTOP ? parent : client;
}

pm::MRESULT createRun(pm::HWND hwnd) {
    if (task::sVirLoad(develop.szTskFile.c_str()) != task::kLoadOk) {
        // The loader's message names the file.
        gStartFailure = "the task file is rejected: " + task::sVirLoadMessage();
        return pm::MRFROMSHORT(1);  // refuse the window: no interpreter on a partly loaded program
    }
    data::openTaskFiles(hwnd);  // a file that cannot be opened is reported by the file layer
    print::InitPrn();
    interp::resetInterpreter();
    interp::hwndZepDesktop = pm::HWND_DESKTOP;
    pm::ULONG flags = kRunFrameFlags;
    pm::HWND interpWindow;
    hwndControlFram = pm::WinCreateStdWindow(pm::HWND_DESKTOP, 0, &flags, interp::kExecWindowClass, "szText",
                                             pm::WS_CLIPCHILDREN, ZepHmod, 0, &interpWindow);
    if (!hwndControlFram) {
        data::closeTaskFiles(hwnd);
        gStartFailure = "cannot run " + develop.szTskFile + ": the interpreter window cannot be created";
        return pm::MRFROMSHORT(1);
    }
    // The interpreter hands every command back to its owner, this window.
    pm::WinSetOwner(interpWindow, hwnd);
    interp::postOrReport(hwnd, interp::AM_NEXT_STEP, pm::MPVOID, pm::MPVOID, "PelnarWinProc( ) - WM_CREATE");
    return pm::MRESULT{};
}

// Destroying the top window then takes the desktop and the interpreter with it.
void ownRunWindows() {
    if (interp::hwndZepDesktop && interp::hwndZepDesktop != pm::HWND_DESKTOP)
        pm::WinSetOwner(frameOf(interp::hwndZepDesktop), hwndTopMostInvisible);
    if (hwndControlFram) pm::WinSetOwner(hwndControlFram, hwndTopMostInvisible);
}

void messageLoop() {
    pm::QMSG qmsg;
    // A script that ended (a failed step, a wait with no step left) ends the run where it stands,
    // even when a modal loop that noticed it has let its command go on.
    while (!gEnd.ended) {
        if (pm::WinGetMsg(hab, &qmsg, pm::NULLHANDLE, 0, 0)) {
            pm::WinDispatchMsg(hab, &qmsg);
            continue;
        }
        if (pm::queueEndedByHost()) return;  // no input will ever come: nobody to ask
        if (KltExit(qmsg.hwnd)) return;
        pm::WinDispatchMsg(hab, &qmsg);
    }
}

// The task ended while the script had steps left: they run on the final state, so that checks and
// dumps after the end still count. A step that gives input has nothing left to take it.
void finishScript() {
    // Under the menu road the steps left are the menu's.
    pm::ScriptDriver* script = gSettings.script;
    if (!script || bQmgCreate || gEnd.ended || script->finished()) return;
    if (script->giveInput()) {
        gEnd = {true, kExitScriptFailed,
                "script: the run ended while the script still had input to give (a step after the end of the "
                "run)"};
        return;
    }
    if (gEnd.code == kExitWaiting) gEnd = {};  // every step has run: that is how a script should end
}

}  // namespace

void setRunSettings(RunSettings settings) {
    gSettings = std::move(settings);
}

std::string describeInterpreterWait() {
    if (pm::findOpenBox()) return {};  // the box says it best
    const int pc = task::ExecArea.sPrgCount;
    const task::_COMMANDSCTL* cmd = interp::commandRecord(pc);
    if (!cmd) return {};
    const std::string at = " (command " + std::to_string(pc) + ")";
    switch (cmd->sCmdOpCode) {
        case interp::OP_ACCEPT:
            return "an Accept on subscreen " + std::to_string(cmd->sParam1) + at;
        case interp::OP_DISPLAY:
            return "a Display of subscreen " + std::to_string(cmd->sParam1) + at;
        case interp::OP_PUT_WIN:
            return "window " + std::to_string(cmd->sParam1) + " to be shown" + at;
        case interp::OP_EDIT:
            return "edit window " + std::to_string(cmd->sParam1) + " to be left" + at;
        case interp::OP_MESSAGE:
            return "the answer to a message" + at;
        case interp::OP_DIALOG:
            return "a dialog to end" + at;
        default:
            break;
    }
    const char* name = interp::opcodeName(cmd->sCmdOpCode);
    return "the end of command " + std::to_string(pc) + " (" + (name ? name : "an external command") + ")";
}

std::optional<std::string> takeLastFieldDump() {
    return std::exchange(gLastDump, std::nullopt);
}

void SetQmgCreate(std::uint16_t flag) {
    bQmgCreate = flag;
}

pm::MRESULT PelnarWinProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    switch (msg) {
        case pm::WM_CREATE:
            if (pm::MRESULT refused = createRun(hwnd); refused) return refused;
            break;
        case interp::AM_NEXT_STEP:
            // sReturnCode is 0, 1 or 2 whenever the runtime sets it: the next command always follows.
            interp::nextStep(interp::hwndCONTROL1Client);
            break;
        default:
            break;
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

short KltExit(pm::HWND hwnd) {
    if (!edit::IsItOkTOExit()) {
        char caption[kStringBufferSize];
        char text[kStringBufferSize];
        GetString(302, caption);
        GetString(303, text);
        if (pm::WinMessageBox(pm::HWND_DESKTOP, hwnd, text, caption, 0,
                              pm::MB_YESNO | pm::MB_ICONHAND | pm::MB_DEFBUTTON2) != pm::MBID_YES)
            return 0;
    }
    CloseAll();
    ownRunWindows();
    return 1;
}

void CloseAll() {
    edit::endSectionStore();
}

int main1() {
    task::NewScr = 0;
    if (!bQmgCreate) {
        hab = pm::WinInitialize(0);
        hmq = pm::WinCreateMsgQueue(hab, 0);
    }
    gEnd = {};
    gStartFailure.clear();
    hwndControlFram = pm::NULLHANDLE;
    int status = kExitOk;

    if (!registerClasses() || !interp::registerAppMessages(hab)) {
        warn("the window classes and application messages cannot be registered");
        status = kExitConfiguration;
    } else {
        if (gSettings.script) gSettings.script->setEndHandler(endRunWith);
        pm::ULONG flags = kRunFrameFlags;
        pm::HWND client;
        hwndTopMostInvisible = pm::WinCreateStdWindow(pm::HWND_DESKTOP, 0, &flags, kTopWindowClass, "",
                                                      pm::WS_CLIPCHILDREN, ZepHmod, 0, &client);
        if (!hwndTopMostInvisible) {
            warn(gStartFailure.empty()
                     ? "cannot run " + develop.szTskFile + ": the top window cannot be created"
                     : gStartFailure);
            status = kExitTaskFile;
        } else {
            messageLoop();
            if (!pm::stopRequested()) finishScript();
            if (gEnd.ended) {
                status = gEnd.code;
                std::fprintf(stderr, "%s\n", gEnd.message.c_str());
            }
            if (!gSettings.dumpFieldsPath.empty() && bQmgCreate) {
                gLastDump = fieldDumpText();
            } else if (!gSettings.dumpFieldsPath.empty()) {
                std::string error;
                if (!writeFieldDumpFile(gSettings.dumpFieldsPath, &error)) {
                    warn(error);
                    if (status == kExitOk) status = kExitConfiguration;
                }
            }
        }
    }

    screens::ZepKltDestroyHelp();
    if (hwndTopMostInvisible) {
        // Files the task left open are closed with the run, so that a next run finds them free; so
        // are its locks when it did not end by itself (stopped, or its display closed).
        data::closeTaskFiles(hwndTopMostInvisible);
        interp::releaseRunResources();
        ownRunWindows();  // also when the run ended without the quit message (a stalled script)
        pm::WinDestroyWindow(hwndTopMostInvisible);
    }
    hwndTopMostInvisible = pm::NULLHANDLE;
    hwndControlFram = pm::NULLHANDLE;
    interp::hwndCONTROL1Client = pm::NULLHANDLE;
    task::sVirWipe();
    if (!bQmgCreate) {
        pm::WinDestroyMsgQueue(hmq);
        pm::WinTerminate(hab);
    }
    return status;
}

}  // namespace runtime
