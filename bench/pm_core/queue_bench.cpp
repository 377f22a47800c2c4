// The cost of one posted message through the queue: post, get, dispatch to a window procedure.
// The reference is a hand-written ring of the same messages calling the same procedure.
#include <benchmark/benchmark.h>

#include <array>

#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"

namespace {

constexpr pm::ULONG AM_STEP = pm::WM_USER + 0x65;
long g_handled = 0;

pm::MRESULT stepProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == AM_STEP) {
        g_handled += pm::SHORT1FROMMP(mp1);
        return pm::MRESULT{};
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Program {
    Program() {
        hab = pm::WinInitialize(0);
        pm::WinCreateMsgQueue(hab, 0);
        pm::WinRegisterClass(hab, "CONTROL1", &stepProc, 0, 192);
        pm::WinRegisterUserMsg(hab, AM_STEP, pm::DTYP_USHORT, pm::RUM_IN, pm::DTYP_USHORT, pm::RUM_IN,
                               pm::DTYP_SHORT, "AM_EXECUTE");
        hwnd = pm::WinCreateWindow(pm::HWND_OBJECT, "CONTROL1", "", 0, 0, 0, 0, 0, pm::NULLHANDLE,
                                   pm::HWND_TOP, 1, nullptr, nullptr);
    }
    ~Program() { pm::WinTerminate(hab); }
    pm::HAB hab;
    pm::HWND hwnd;
};

// The interpreter's stepping: each message handled posts nothing; the loop posts the next.
void BM_PostGetDispatch(benchmark::State& state) {
    Program p;
    pm::QMSG m;
    for (auto _ : state) {
        pm::WinPostMsg(p.hwnd, AM_STEP, pm::MPFROMSHORT(1), pm::MPVOID);
        pm::WinGetMsg(p.hab, &m, pm::NULLHANDLE, 0, 0);
        pm::WinDispatchMsg(p.hab, &m);
    }
    benchmark::DoNotOptimize(g_handled);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostGetDispatch);

// Sixteen posted at once, then drained: the queue holding work.
void BM_PostBurstThenDrain(benchmark::State& state) {
    Program p;
    pm::QMSG m;
    for (auto _ : state) {
        for (int i = 0; i < 16; ++i) pm::WinPostMsg(p.hwnd, AM_STEP, pm::MPFROMSHORT(1), pm::MPVOID);
        for (int i = 0; i < 16; ++i) {
            pm::WinGetMsg(p.hab, &m, pm::NULLHANDLE, 0, 0);
            pm::WinDispatchMsg(p.hab, &m);
        }
    }
    benchmark::DoNotOptimize(g_handled);
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_PostBurstThenDrain);

void BM_SendMsg(benchmark::State& state) {
    Program p;
    for (auto _ : state)
        benchmark::DoNotOptimize(pm::WinSendMsg(p.hwnd, AM_STEP, pm::MPFROMSHORT(1), pm::MPVOID));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMsg);

// Reference: a fixed ring and a direct call, what a queue can cost at the least.
void BM_ReferenceRing(benchmark::State& state) {
    struct Msg {
        pm::HWND hwnd;
        pm::ULONG msg;
        pm::MPARAM mp1, mp2;
    };
    std::array<Msg, 64> ring{};
    unsigned head = 0, tail = 0;
    pm::PFNWP proc = &stepProc;
    benchmark::DoNotOptimize(proc);
    for (auto _ : state) {
        ring[tail++ % ring.size()] = {pm::HWND{1}, AM_STEP, pm::MPFROMSHORT(1), pm::MPVOID};
        const Msg m = ring[head++ % ring.size()];
        proc(m.hwnd, m.msg, m.mp1, m.mp2);
    }
    benchmark::DoNotOptimize(g_handled);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceRing);

}  // namespace

BENCHMARK_MAIN();
