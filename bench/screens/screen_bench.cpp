// A data-entry screen of 100 text fields (10 rows of 10) on the headless 800 x 600 screen with the
// installed default font: creating the screen with all its field windows and painting it, and one
// keystroke in a field through the line window's focus to the field's repaint.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "pm/core/input.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "screens/desktop.h"
#include "screens/screens.h"
#include "support/pm_session.h"
#include "task/interp_state.h"
#include "task/task_tables.h"

namespace {

constexpr int kFields = 100;

struct ScreenTask {
    std::vector<task::_FldStruct> fields;
    std::vector<task::_WindowStruct> windows{2};
    std::vector<task::_WindowFields> records;
    std::vector<unsigned char> pool;
    std::vector<task::_DSKTPWINCTL> wins{2};
    std::vector<task::_DSKTPEDTCTL> edits{2};
    std::vector<task::_DSKTPSUBCTL> subs;

    ScreenTask() {
        for (int i = 0; i < kFields; ++i) {
            task::_FldStruct f;
            f.Format = {'X', ' ', 8};
            std::memcpy(f.cDescription, "FIELD          ", 15);
            f.lBufPtr = static_cast<std::int32_t>(pool.size());
            f.sLength = 8;
            pool.resize(pool.size() + 8, 'x');
            fields.push_back(f);
            task::_WindowFields r;
            r.sWindowID = 0;
            r.sOutFieldPtr = static_cast<std::uint16_t>(i);
            r.Pos = {1.0f + 9.5f * static_cast<float>(i % 10), 1.0f + 2.0f * static_cast<float>(i / 10)};
            r.Dimensions = {9, 1};
            r.cStyle = 19;
            r.sBGAttrib = 15;
            r.sSubScreen = 1;
            records.push_back(r);
        }
        fields.emplace_back();
        records.emplace_back();
        windows[0].Pos = {0, 0};
        windows[0].Dimensions = {98, 24};
        windows[0].sBGAttrib = 15;
        windows[0].sTitleFieldPtr = 0xFFFF;
        subs.assign(records.size(), task::_DSKTPSUBCTL{});
        subs[1].sWinID = 0;
        pool.push_back(0);
        task::Directory[task::SLOT_FIELDS].usTimes = kFields;
        task::Directory[task::SLOT_WINDOWS].usTimes = 1;
        task::Directory[task::SLOT_WINDOW_FIELDS].usTimes = kFields;
        task::Directory[task::SLOT_VAR_POOL].usLen = static_cast<std::uint16_t>(pool.size() - 1);
        task::Directory[task::SLOT_VAR_POOL].usTimes = 1;
        task::pFldStruct = fields.data();
        task::pWindowStruct = windows.data();
        task::pWindowFields = records.data();
        task::pVarPool = pool.data();
        task::ulVarPoolSize = pool.size() - 1;
        task::MAX_WINDOWS = 2;
        task::MAX_SUBSCREENS = static_cast<int>(subs.size());
        task::ctlDesktopWin = wins.data();
        task::ctlDesktopEdit = edits.data();
        task::ctlDesktopSub = subs.data();
    }
};

struct Run {
    pm::testing::Session session{800, 600};
    ScreenTask task;
    pm::HWND interpWindow;
    Run() {
        interp::registerAppMessages(session.hab());
        screens::registerScreenClasses(session.hab());
        screens::installScreenServices();
        pm::WinRegisterClass(session.hab(), "BenchInterp", pm::WinDefWindowProc, 0, 0);
        interpWindow = pm::WinCreateWindow(pm::HWND_OBJECT, "BenchInterp", "", 0, 0, 0, 0, 0, pm::NULLHANDLE,
                                           pm::HWND_TOP, 1, nullptr, nullptr);
        screens::New_Scrn(-1, -1, -1, interpWindow);
        session.runUntilIdle();
    }
    void show() {
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_PUT_WIN, pm::MPFROMSHORT(0), pm::MPVOID);
        session.runUntilIdle();
    }
    void remove() {
        pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_REMOVE_WIN, pm::MPFROMSHORT(0), pm::MPVOID);
        session.runUntilIdle();
    }
};

void BM_CreateAndPaintScreenOf100Fields(benchmark::State& state) {
    Run run;
    for (auto _ : state) {
        run.show();
        state.PauseTiming();
        run.remove();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_CreateAndPaintScreenOf100Fields)->Unit(benchmark::kMillisecond);

// A character and a Backspace, each delivered, edited, drawn (with the caret) and repainted.
void BM_KeystrokeToRepaint(benchmark::State& state) {
    Run run;
    run.show();
    task::ctlDesktopSub[1].sIsInputAble = 1;
    task::AcceptIsOn = 1;
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_ACCEPT, pm::MPFROM2SHORT(1, 1), pm::MPVOID);
    run.session.runUntilIdle();
    for (auto _ : state) {
        pm::injectKeystroke(0, 'a');
        pm::dispatchUntilIdle(run.session.hab());
        pm::injectKeystroke(pm::VK_BACKSPACE, 8);
        pm::dispatchUntilIdle(run.session.hab());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeToRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
