// A data-entry screen of 100 text fields (10 rows of 10) on the headless 800 x 600 screen with the
// installed default font: creating the screen with all its field windows and painting it, and one
// keystroke in a field through the line window's focus to the field's repaint. And a bitmap field
// of 200 x 200 pixels repainting its picture of 100 x 50, stretched.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interp/app_messages.h"
#include "interp/desktop_link.h"
#include "pm/core/input.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "screens/bitmap_field.h"
#include "screens/desktop.h"
#include "screens/field_data.h"
#include "screens/screens.h"
#include "support/pm_session.h"
#include "task/interp_state.h"
#include "task/task_tables.h"

namespace {

// Builds a task's tables in memory instead of loading a task file, points the interpreter's
// globals at them, and drives the screen code through posted messages. Run ties this together: its
// ScreenTask member fills the globals before the constructor body registers the classes and
// creates the screen. show and remove then post a message and pump the queue until it is idle, so
// their work is finished when they return. The three benchmarks build a Run of their own and keep
// that set-up outside the timed loop.
constexpr int kFields = 100;

// Owns the storage behind the task globals. The globals are raw pointers into these vectors, so
// the object must outlive their use, and the vectors must not grow once the pointers are taken.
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
            // The field keeps an offset, not a pointer, because the pool still grows and may move.
            // Field 3 starts at 24.
            f.lBufPtr = static_cast<std::int32_t>(pool.size());
            f.sLength = 8;
            pool.resize(pool.size() + 8, 'x');
            fields.push_back(f);
            task::_WindowFields r;
            r.sWindowID = 0;
            r.sOutFieldPtr = static_cast<std::uint16_t>(i);
            // Ten columns 9.5 apart and ten rows 2 apart. Field 57 lies at 67.5, 11. Field 99
            // starts at 86.5, 19 and with its size of 9 by 1 ends at 95.5, 20, inside the 98 by 24
            // window.
            r.Pos = {1.0f + 9.5f * static_cast<float>(i % 10), 1.0f + 2.0f * static_cast<float>(i / 10)};
            r.Dimensions = {9, 1};
            r.cStyle = 19;
            r.sBGAttrib = 15;
            r.sSubScreen = 1;
            records.push_back(r);
        }
        // One blank record follows the 100 real ones in both tables; the directory counts below
        // leave it out.
        fields.emplace_back();
        records.emplace_back();
        windows[0].Pos = {0, 0};
        windows[0].Dimensions = {98, 24};
        windows[0].sBGAttrib = 15;
        windows[0].sTitleFieldPtr = 0xFFFF;
        subs.assign(records.size(), task::_DSKTPSUBCTL{});
        // The fields above carry subscreen number 1, so entry 1 is the one tied to window 0.
        subs[1].sWinID = 0;
        // This extra zero byte is not counted: the size given to the globals is 800, while the
        // vector holds 801.
        pool.push_back(0);
        task::Directory[task::SLOT_FIELDS].usTimes = kFields;
        task::Directory[task::SLOT_WINDOWS].usTimes = 1;
        task::Directory[task::SLOT_WINDOW_FIELDS].usTimes = kFields;
        task::Directory[task::SLOT_VAR_POOL].usLen = static_cast<std::uint16_t>(pool.size() - 1);
        task::Directory[task::SLOT_VAR_POOL].usTimes = 1;
        // The pointers are taken here, after the last change of size, because a later push_back
        // could leave them dangling.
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
        // The classes and screen services are registered before the screen is created, and the
        // bench's own object window is passed in as the interpreter's.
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
        // The window is taken down with the clock stopped. Without the removal, the next show
        // would find window 0 already up instead of creating it.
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
    // No interpreter runs here, so the bench sets the accept state by hand before posting
    // AM_ACCEPT. The screen must already be shown.
    task::ctlDesktopSub[1].sIsInputAble = 1;
    task::AcceptIsOn = 1;
    pm::WinPostMsg(interp::hwndZepDesktop, interp::AM_ACCEPT, pm::MPFROM2SHORT(1, 1), pm::MPVOID);
    run.session.runUntilIdle();
    for (auto _ : state) {
        pm::injectKeystroke(0, 'a');
        // The queue is emptied after each key, so the first key's repaint is done before the
        // Backspace arrives and the two can't be merged into one.
        pm::dispatchUntilIdle(run.session.hab());
        pm::injectKeystroke(pm::VK_BACKSPACE, 8);
        pm::dispatchUntilIdle(run.session.hab());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeystrokeToRepaint)->Unit(benchmark::kMicrosecond);

// A 24-bit bitmap file of 100 x 50 pixels, a colour ramp.
std::string writeBitmapFile() {
    // A row is 300 bytes, a multiple of 4 as the format requires, so no padding is written. A
    // width of 101 would give 303 and need one padding byte.
    constexpr int w = 100, h = 50, row = w * 3;
    std::vector<unsigned char> b(54 + row * h, 0);
    // Stores the low n bytes of v, lowest first. The file size 15054 (0x3ACE) becomes CE 3A 00 00.
    auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel bytes go blue, green, red. The largest values, 99 * 2 = 198 and 49 * 5 = 245,
            // fit in a byte.
            unsigned char* p = &b[54 + static_cast<std::size_t>(y * row + x * 3)];
            p[0] = static_cast<unsigned char>(x * 2);
            p[1] = static_cast<unsigned char>(y * 5);
            p[2] = 200;
        }
    // The process id keeps two runs at the same time from sharing a file. The path is returned
    // even if the file could not be opened.
    const std::string path = "/tmp/zephon_bench_" + std::to_string(getpid()) + ".bmp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    return path;
}

// The field's paint once its picture is loaded: the stretch of 100 x 50 into 200 x 200.
void BM_BitmapFieldStretch100x50Into200x200(benchmark::State& state) {
    Run run;
    const std::string path = writeBitmapFile();
    const pm::HWND field =
        pm::WinCreateWindow(pm::HWND_DESKTOP, screens::kBitmapFieldClass, "", pm::WS_VISIBLE, 10, 10, 200,
                            200, pm::NULLHANDLE, pm::HWND_TOP, 1, nullptr, nullptr);
    task::_WindowFields record;
    record.sOutFieldPtr = 0xFFFF;  // no field: the bench sets the picture's name itself
    screens::attachBitmapData(field, record, 'X', 0);
    auto* d = static_cast<screens::_BitMapField*>(pm::WinQueryWindowPtr(field, 0));
    // The name must be in place before the first update, which loads the picture; the check of
    // hbmMem below relies on that.
    std::snprintf(d->String, sizeof d->String, "%s", path.c_str());
    pm::WinUpdateWindow(field);
    if (!d->hbmMem) state.SkipWithError("the bitmap file did not load");
    for (auto _ : state) {
        // An update paints just what is invalid, so without this call the loop would time an empty
        // update.
        pm::WinInvalidateRect(field, nullptr, pm::FALSE);
        pm::WinUpdateWindow(field);
    }
    pm::WinDestroyWindow(field);
    std::remove(path.c_str());
}
BENCHMARK(BM_BitmapFieldStretch100x50Into200x200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
