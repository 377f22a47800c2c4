// Runs a task program through the real message queue: a top window that answers AM_NEXT_STEP, the
// interpreter window, and a desktop that answers the interpreter's requests as the screen side does.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "interp/app_messages.h"
#include "interp/exec_window.h"
#include "interp/interp_services.h"
#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/os/beep.h"
#include "task_fixture.h"

namespace interp_test {

// The parameters are kept packed, as received; a test unpacks the ones it needs.
struct DesktopRequest {
    pm::ULONG msg;
    pm::MPARAM mp1;
    pm::MPARAM mp2;
};

// What the test desktop answers.
struct DesktopScript {
    // Results of Accepts, in order: subscreen reported (-1: the one asked for) and result word.
    std::deque<std::pair<short, short>> acceptEnds;
    // Answers of application message boxes, in order (button ids).
    std::deque<short> boxAnswers;
};

// Owns the message queue, the windows and the replaced services for one run. A test fills a
// TaskBuilder, constructs this, registers its own handlers or services, and calls start(). The
// window procedures are static and reach the object through instance_, so only one can be in use
// at a time.
class InterpRun {
  public:
    // Clears handlers and services left by earlier tests, so anything a test registers has to come
    // after construction.
    explicit InterpRun(TaskBuilder& builder) : builder_(builder) {
        // Set before any window exists, because the window procedures use it.
        instance_ = this;
        pm::WinTerminate(0);
        hab_ = pm::WinInitialize(0);
        pm::WinCreateMsgQueue(hab_, 0);
        interp::registerAppMessages(hab_);
        pm::WinRegisterClass(hab_, "TESTTOP", TopProc, 0, 0);
        pm::WinRegisterClass(hab_, interp::kExecWindowClass, interp::ExecWinProc, 0, interp::kExecWindowData);
        pm::WinRegisterClass(hab_, "TESTDESK", DeskProc, 0, 0);
        pm::clearRecordedBeeps();
        interp::clearCommandHandlers();
        interp::resetRunServices();
        // Message boxes are recorded as "caption|text" and answered with 1 at once, so that no
        // test waits for a user.
        interp::runServices().messageBox = [this](pm::HWND, const std::string& text,
                                                  const std::string& caption, pm::ULONG) {
            boxes.push_back(caption + "|" + text);
            return pm::ULONG{1};
        };
        interp::runServices().trace = [this](std::string_view line) { traces.emplace_back(line); };
        // The desktop window is created when the interpreter asks for a screen, and its handle is
        // both kept here and returned as the screen.
        interp::runServices().New_Scrn = [this](short, short, short, pm::HWND) {
            desktop = pm::WinCreateWindow(pm::HWND_OBJECT, "TESTDESK", "", 0, 0, 0, 0, 0, pm::NULLHANDLE,
                                          pm::HWND_TOP, 0, nullptr, nullptr);
            return desktop;
        };
        builder_.install();
        top = pm::WinCreateWindow(pm::HWND_OBJECT, "TESTTOP", "", 0, 0, 0, 0, 0, pm::NULLHANDLE, pm::HWND_TOP,
                                  0, nullptr, nullptr);
        // The top window is the owner of the interpreter window, so it has to be created first.
        exec = pm::WinCreateWindow(pm::HWND_OBJECT, interp::kExecWindowClass, "", 0, 0, 0, 0, 0, top,
                                   pm::HWND_TOP, 0, nullptr, nullptr);
    }
    // The services installed by the constructor capture this object and must not outlive it. The
    // windows go first, while instance_ is still set for any message they get on the way.
    ~InterpRun() {
        pm::WinTerminate(hab_);
        interp::clearCommandHandlers();
        interp::resetRunServices();
        TaskBuilder::uninstall();
        instance_ = nullptr;
    }

    // Starts the run (the top window's first AM_NEXT_STEP) and dispatches until the queue is idle;
    // true when the run ended with the quit message.
    bool start() {
        pm::WinPostMsg(top, interp::AM_NEXT_STEP, pm::MPVOID, pm::MPVOID);
        return settle();
    }
    // Returns false when the queue is idle without a quit message, for example while a command
    // still waits for an answer. The quit message is looked at but left in the queue, so a second
    // call still finds it.
    bool settle() {
        pm::dispatchUntilIdle(hab_);
        pm::QMSG q;
        quit = pm::WinPeekMsg(hab_, &q, pm::NULLHANDLE, pm::WM_QUIT, pm::WM_QUIT, pm::PM_NOREMOVE) != 0;
        return quit;
    }
    // Plays a late answer from the screen side, for a command that the script left waiting.
    void resume(pm::USHORT reason, pm::MPARAM mp2) {
        pm::WinPostMsg(exec, interp::AM_RESUME, pm::MPFROMSHORT(reason), mp2);
        settle();
    }
    // The messages the desktop received, by number.
    int received(pm::ULONG msg) const {
        int n = 0;
        for (const DesktopRequest& r : requests)
            if (r.msg == msg) ++n;
        return n;
    }

    pm::HWND top, exec, desktop;
    DesktopScript script;
    std::vector<DesktopRequest> requests;
    std::vector<std::string> boxes;
    std::vector<std::string> traces;
    std::vector<short> executed;  // program counters, in order
    bool quit = false;

  private:
    static pm::MRESULT TopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
        if (msg == interp::AM_NEXT_STEP) {
            // The program counter is read after the step, when it names the command this step
            // dealt with. Commands whose condition fails are recorded as well, and so is a counter
            // that has run past the end of the list.
            interp::nextStep(instance_->exec);
            instance_->executed.push_back(task::ExecArea.sPrgCount);
            // A runaway program must not hang a test.
            if (instance_->executed.size() > 100000)
                pm::WinPostMsg(hwnd, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
            return pm::MRESULT{};
        }
        return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }

    static pm::MRESULT DeskProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
        InterpRun& run = *instance_;
        // Requests to the desktop are recognised by number, so they must stay within AM_ASKFOCUS
        // to AM_RUN_END.
        if (msg < interp::AM_ASKFOCUS || msg > interp::AM_RUN_END)
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
        run.requests.push_back({msg, mp1, mp2});
        // Posted instead of sent: the interpreter gets its answer from the queue, after the
        // request itself has returned.
        auto resumeWith = [&](pm::USHORT reason, pm::MPARAM answer) {
            pm::WinPostMsg(run.exec, interp::AM_RESUME, pm::MPFROMSHORT(reason), answer);
        };
        switch (msg) {
            case interp::AM_PUT_WIN: {
                const int w = pm::SHORT1FROMMP(mp1);
                // The index comes from the message, so it is checked against the table size before
                // the window is entered.
                if (w < task::MAX_WINDOWS) task::ctlDesktopWin[w].hwndLineWnd = hwnd;
                resumeWith(interp::RESUME_WINDOW_SHOWN, pm::MPFROMSHORT(0));
                break;
            }
            case interp::AM_EDIT:
                // Uses the same reason as AM_PUT_WIN, but with answer 1 instead of 0.
                resumeWith(interp::RESUME_WINDOW_SHOWN, pm::MPFROMSHORT(1));
                break;
            case interp::AM_DISPLAY:
                resumeWith(interp::RESUME_DISPLAY_END, pm::MPVOID);
                break;
            case interp::AM_ZEP_MSG: {
                // Without a scripted answer the box returns 1.
                short answer = 1;
                if (!run.script.boxAnswers.empty()) {
                    answer = run.script.boxAnswers.front();
                    run.script.boxAnswers.pop_front();
                }
                resumeWith(interp::RESUME_MESSAGE_BOX, pm::MPFROMSHORT(static_cast<pm::USHORT>(answer)));
                break;
            }
            case interp::AM_ACCEPT: {
                // Subscreen -10 with a zero second half and no open dialog gets no answer and uses
                // up no scripted result. Otherwise the next result is taken; its subscreen -1 is
                // replaced by the one asked for, so {-1, 5} answers a request for subscreen 2 with
                // (2, 5).
                const auto s = static_cast<short>(pm::SHORT1FROMMP(mp1));
                if (s == -10 && pm::SHORT2FROMMP(mp1) == 0 && !task::bIsDialogOpened)
                    break;                                 // after an Accept
                if (run.script.acceptEnds.empty()) break;  // the user is typing
                auto [sub, result] = run.script.acceptEnds.front();
                run.script.acceptEnds.pop_front();
                resumeWith(interp::RESUME_ACCEPT_END,
                           pm::MPFROM2SHORT(static_cast<pm::USHORT>(sub == -1 ? s : sub),
                                            static_cast<pm::USHORT>(result)));
                break;
            }
            default:
                break;
        }
        return pm::MRESULT{};
    }

    TaskBuilder& builder_;
    pm::HAB hab_ = 0;
    static inline InterpRun* instance_ = nullptr;
};

}  // namespace interp_test
