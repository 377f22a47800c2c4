// Repainting a data-entry screen: 200 fields on 800 x 600, each a fill, a raised frame and ten
// characters, drawn with the default font; and typing one character into a field.

#include "pm/backend/window_system.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/display_frame.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The grid fills 800 x 600 exactly: 8 columns of 100 pixels and 25 rows of 24. A change to either
// count must keep to the screen size given in the ScreenOfFields constructor.
constexpr int kColumns = 8, kRows = 25;  // 200 fields of 96 x 22 pixels on a 100 x 24 grid

// Exactly ten characters with no terminating zero, so code that reads the text must pass the
// length itself.
struct Field {
    std::array<char, 10> text;
};

// One table shared by the window procedure and the benchmarks, indexed by window id. It is built
// at its full 200 entries on first use and not resized here, so references into it stay valid.
std::vector<Field>& fields() {
    static std::vector<Field> f(kColumns * kRows);
    return f;
}

// The right and top edges of the rectangle are exclusive, hence the - 1 on both. The black line
// starts at the bottom right corner and runs round all four sides; the white line then covers the
// left and top sides, leaving the dark edge at the bottom and right. The fill must come first,
// since it covers the frame's pixels too.
void drawField(pm::HPS hps, const pm::RECTL& r, const Field& f) {
    pm::WinFillRect(hps, &r, pm::CLR_WHITE);
    pm::GpiSetColor(hps, pm::CLR_BLACK);
    pm::POINTL p{r.xRight - 1, r.yBottom};
    pm::GpiMove(hps, &p);
    const pm::POINTL dark[] = {
        {r.xLeft, r.yBottom}, {r.xLeft, r.yTop - 1}, {r.xRight - 1, r.yTop - 1}, {r.xRight - 1, r.yBottom}};
    pm::GpiPolyLine(hps, 4, dark);
    pm::GpiSetColor(hps, pm::CLR_WHITE);
    p = {r.xLeft, r.yBottom};
    pm::GpiMove(hps, &p);
    const pm::POINTL light[] = {{r.xLeft, r.yTop - 1}, {r.xRight - 1, r.yTop - 1}};
    pm::GpiPolyLine(hps, 2, light);
    pm::GpiSetColor(hps, pm::CLR_DARKBLUE);
    const pm::POINTL at{r.xLeft + 3, r.yBottom + 6};
    pm::GpiCharStringPosAt(hps, &at, &r, pm::CHS_CLIP, 10, f.text.data(), nullptr);
}

// The id is used as an index before the message is looked at, so a window of this class needs an
// id from 0 to 199.
pm::MRESULT fieldProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    Field& f = fields()[pm::WinQueryWindowUShort(hwnd, pm::QWS_ID)];
    switch (msg) {
        case pm::WM_PAINT: {
            pm::PaintPS ps(hwnd);
            pm::RECTL r;
            pm::WinQueryWindowRect(hwnd, &r);
            drawField(ps.hps(), r, f);
            return pm::MRESULT{};
        }
        case pm::WM_CHAR: {
            const pm::CHARMSG c = pm::charMsg(mp1, mp2);
            if (!(c.fs & pm::KC_KEYUP) && (c.fs & pm::KC_CHAR)) {
                // Shifts the text right by one and drops the last character: typing x turns
                // "ZEPHON 4GL" into "xZEPHON 4G".
                std::memmove(f.text.data() + 1, f.text.data(), f.text.size() - 1);
                f.text[0] = static_cast<char>(c.chr);
                // Only marks the field for repainting; the drawing happens when WM_PAINT is
                // dispatched later.
                pm::WinInvalidateRect(hwnd, nullptr, pm::FALSE);
            }
            return pm::MRFROMSHORT(1);
        }
        default:
            return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Setup order matters: the queue, the screen size and the classes come before the windows that
// rely on them.
struct ScreenOfFields {
    pm::HAB hab;
    pm::HMQ hmq;
    pm::HWND client;
    std::vector<pm::HWND> windows;

    ScreenOfFields() {
        hab = pm::WinInitialize(0);
        hmq = pm::WinCreateMsgQueue(hab, 0);
        pm::screen().init(800, 600);
        pm::setDesktopSize(800, 600);
        pm::WinRegisterClass(hab, "BenchField", fieldProc, 0, 0);
        pm::WinRegisterClass(hab, "BenchClient", pm::WinDefWindowProc, 0, 0);
        client =
            pm::WinCreateWindow(pm::HWND_DESKTOP, "BenchClient", "", pm::WS_VISIBLE | pm::WS_CLIPCHILDREN, 0,
                                0, 800, 600, pm::HWND_DESKTOP, pm::HWND_TOP, 1, nullptr, nullptr);
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Resets the shared text, so characters typed in an earlier run do not carry over.
            std::memcpy(fields()[i].text.data(), "ZEPHON 4GL", 10);
            windows.push_back(pm::WinCreateWindow(
                client, "BenchField", "", pm::WS_VISIBLE, (i % kColumns) * 100 + 2, (i / kColumns) * 24 + 1,
                96, 22, client, pm::HWND_TOP, static_cast<pm::ULONG>(i), nullptr, nullptr));
        }
        // Drains the messages left by creation, so the first painting is not timed.
        pm::dispatchUntilIdle(hab);
    }
    ~ScreenOfFields() {
        pm::WinDestroyMsgQueue(hmq);
        pm::WinTerminate(hab);
    }
};

// Every field invalidated and painted through WM_PAINT, as after uncovering the screen.
void BM_RepaintScreenOf200Fields(benchmark::State& state) {
    ScreenOfFields s;
    for (auto _ : state) {
        // TRUE extends the invalidation to the child windows, which are the fields.
        pm::WinInvalidateRect(s.client, nullptr, pm::TRUE);
        pm::dispatchUntilIdle(s.hab);
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_RepaintScreenOf200Fields)->Unit(benchmark::kMillisecond);

// The same drawing into one presentation space of a window without children, without the
// window system's painting around it.
void BM_Draw200FieldsOnly(benchmark::State& state) {
    ScreenOfFields s;
    const pm::HWND plain = pm::WinCreateWindow(pm::HWND_DESKTOP, "BenchClient", "", pm::WS_VISIBLE, 0, 0, 800,
                                               600, pm::HWND_DESKTOP, pm::HWND_TOP, 2, nullptr, nullptr);
    pm::dispatchUntilIdle(s.hab);
    // Declared after s and so destroyed before it, releasing the presentation space while the
    // window system is still up.
    pm::WindowPS ps(plain);
    for (auto _ : state) {
        for (int i = 0; i < kColumns * kRows; ++i) {
            // Same positions as the field windows: i = 87 is column 7, row 10, giving x = 702 and
            // y = 241.
            const pm::LONG x = (i % kColumns) * 100 + 2, y = (i / kColumns) * 24 + 1;
            drawField(ps.hps(), pm::RECTL{x, y, x + 96, y + 22}, fields()[i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}
BENCHMARK(BM_Draw200FieldsOnly)->Unit(benchmark::kMillisecond);

// A keystroke into the focused field: WM_CHAR, invalidation, WM_PAINT of that field.
void BM_TypeOneCharacterAndRepaintTheField(benchmark::State& state) {
    ScreenOfFields s;
    pm::WinSetFocus(pm::HWND_DESKTOP, s.windows[87]);
    pm::dispatchUntilIdle(s.hab);
    for (auto _ : state) {
        pm::injectKeystroke(0, 'x');
        // Handles the keystroke and the repaint it causes within the same iteration, so no work
        // piles up for the next.
        pm::dispatchUntilIdle(s.hab);
    }
}
BENCHMARK(BM_TypeOneCharacterAndRepaintTheField)->Unit(benchmark::kMicrosecond);

// Writing the screen as a PNG (screenshots of scripted runs).
void BM_WriteScreenshot(benchmark::State& state) {
    ScreenOfFields s;
    for (auto _ : state) benchmark::DoNotOptimize(pm::writeScreenshot("/tmp/zephon_bench_screenshot.png"));
    std::remove("/tmp/zephon_bench_screenshot.png");
}
BENCHMARK(BM_WriteScreenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
