// Ten million simple commands (add, compare, conditional goto) run through the real message queue:
// every command is one AM_EXECUTE to the interpreter window and one AM_NEXT_STEP to the top window,
// fetched with WinGetMsg and dispatched with WinDispatchMsg, headless. Beside it the same computation
// written by hand in C++ with the same conversions and field access. The figure to read is the
// ratio of the two items_per_second; the third program measures the queue's round trips alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "interp/app_messages.h"
#include "interp/exec_window.h"
#include "interp/opcodes.h"
#include "pm/backend/window_system.h"
#include "pm/core/messages.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "task/field_storage.h"
#include "task/interp_state.h"
#include "task/task_loader.h"
#include "task/task_tables.h"
#include "values/value_conversions.h"

namespace {

constexpr int kCommandsPerLoop = 3;
constexpr long kLoops = 3'333'334;  // about ten million commands

// i = 0, one = 1, n = kLoops; flag 1 is the compare's result.
struct Program {
    std::vector<task::_FldStruct> fields;
    std::vector<task::_COMMANDSCTL> commands;
    std::vector<task::_GnrlStruct> general;
    std::vector<unsigned char> pool;
    static constexpr short kI = 0, kOne = 1, kN = 2;

    Program() {
        for (int f = 0; f < 3; ++f) {
            task::_FldStruct fld;
            fld.Format.cType = 'L';
            fld.Format.sLength = 10;
            fld.lBufPtr = f * 4;
            fld.sLength = 4;
            fields.push_back(fld);
        }
        pool.assign(12, 0);
        auto cmd = [&](short op, short p1, short p2, short p3) {
            task::_COMMANDSCTL c;
            c.sCmdOpCode = op;
            c.sParam1 = p1;
            c.sParam2 = p2;
            c.sParam3 = p3;
            commands.push_back(c);
            return &commands.back();
        };
        commands.reserve(5);
        cmd(interp::OP_ADD, kI, kOne, kI);                            // 0
        cmd(interp::OP_COMP_NUM, kI, kN, -1)->GotoMtg = 1;            // 1
        task::_COMMANDSCTL* jump = cmd(interp::OP_GOTO, -1, -1, -1);  // 2 while i < n
        jump->Mtg2 = 1;
        jump->Mtg2Val = '-';
        jump->sGotoCmd = 0;
        cmd(interp::OP_END, -1, -1, -1);  // 3
        task::_GnrlStruct g;
        g.sInitLabel = -1;
        g.sMainLabel = 0;
        g.sTermLabel = -1;
        general = {g};
    }

    void install() {
        task::TaskProgram p;
        p.fields = fields;
        p.commands = commands;
        p.general = general;
        p.varPool.assign(pool.begin(), pool.end());
        task::installProgram(std::move(p));
        interp::resetInterpreter();
        task::VsHighPut(kI, values::TransDoubleToOut(kI, 0));
        task::VsHighPut(kOne, values::TransDoubleToOut(kOne, 1));
        task::VsHighPut(kN, values::TransDoubleToOut(kN, kLoops));
    }
};

pm::MRESULT TopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::HWND hwndInterp;

pm::MRESULT TopProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == interp::AM_NEXT_STEP) {
        interp::nextStep(hwndInterp);
        return pm::MRESULT{};
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void BM_InterpreterThroughTheQueue(benchmark::State& state) {
    Program program;
    long commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pm::WinTerminate(0);
        const pm::HAB hab = pm::WinInitialize(0);
        pm::WinCreateMsgQueue(hab, 0);
        interp::registerAppMessages(hab);
        pm::WinRegisterClass(hab, "BENCHTOP", TopProc, 0, 0);
        pm::WinRegisterClass(hab, interp::kExecWindowClass, interp::ExecWinProc, 0, interp::kExecWindowData);
        program.install();
        const pm::HWND top = pm::WinCreateWindow(pm::HWND_OBJECT, "BENCHTOP", "", 0, 0, 0, 0, 0,
                                                 pm::NULLHANDLE, pm::HWND_TOP, 0, nullptr, nullptr);
        hwndInterp = pm::WinCreateWindow(pm::HWND_OBJECT, interp::kExecWindowClass, "", 0, 0, 0, 0, 0, top,
                                         pm::HWND_TOP, 0, nullptr, nullptr);
        pm::WinPostMsg(top, interp::AM_NEXT_STEP, pm::MPVOID, pm::MPVOID);
        state.ResumeTiming();

        pm::QMSG q;
        while (pm::WinGetMsg(hab, &q, pm::NULLHANDLE, 0, 0)) pm::WinDispatchMsg(hab, &q);

        state.PauseTiming();
        if (values::TransInpToDouble(Program::kI) != kLoops) state.SkipWithError("wrong result");
        commands += kLoops * kCommandsPerLoop + 1;
        pm::WinTerminate(hab);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(commands);
}
BENCHMARK(BM_InterpreterThroughTheQueue)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same computation written by hand: the add, the compare into the flag and the conditional
// jump, through the same conversions and field storage.
void BM_HandWrittenLoop(benchmark::State& state) {
    Program program;
    long commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program.install();
        state.ResumeTiming();
        for (;;) {
            const double sum =
                values::TransInpToDouble(Program::kI) + values::TransInpToDouble(Program::kOne);
            task::VsHighPut(Program::kI, values::TransDoubleToOut(Program::kI, sum));
            const double a = values::TransInpToDouble(Program::kI), b = values::TransInpToDouble(Program::kN);
            task::Metagim[1] = static_cast<std::int16_t>(a == b ? 0 : (a > b ? 1 : -1));
            if (!task::flagHolds(1, '-')) break;
        }
        benchmark::DoNotOptimize(task::pVarPool[0]);
        commands += kLoops * kCommandsPerLoop + 1;
    }
    state.SetItemsProcessed(commands);
}
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

// The queue alone: two windows passing one posted message back and forth, as the top window and the
// interpreter do, with nothing done per message. Two messages make one command's round trip.
pm::HWND pingWindow, pongWindow;
long pingsLeft = 0;

pm::MRESULT PingProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    if (msg == interp::AM_NEXT_STEP || msg == interp::AM_EXECUTE) {
        if (--pingsLeft <= 0)
            pm::WinPostMsg(hwnd, pm::WM_QUIT, pm::MPVOID, pm::MPVOID);
        else
            pm::WinPostMsg(hwnd == pingWindow ? pongWindow : pingWindow,
                           msg == interp::AM_NEXT_STEP ? interp::AM_EXECUTE : interp::AM_NEXT_STEP,
                           pm::MPVOID, pm::MPVOID);
        return pm::MRESULT{};
    }
    return pm::WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void BM_QueueRoundTripsAlone(benchmark::State& state) {
    long commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pm::WinTerminate(0);
        const pm::HAB hab = pm::WinInitialize(0);
        pm::WinCreateMsgQueue(hab, 0);
        interp::registerAppMessages(hab);
        pm::WinRegisterClass(hab, "PING", PingProc, 0, 0);
        pingWindow = pm::WinCreateWindow(pm::HWND_OBJECT, "PING", "", 0, 0, 0, 0, 0, pm::NULLHANDLE,
                                         pm::HWND_TOP, 0, nullptr, nullptr);
        pongWindow = pm::WinCreateWindow(pm::HWND_OBJECT, "PING", "", 0, 0, 0, 0, 0, pingWindow, pm::HWND_TOP,
                                         0, nullptr, nullptr);
        pingsLeft = 2 * (kLoops * kCommandsPerLoop + 1);
        pm::WinPostMsg(pingWindow, interp::AM_NEXT_STEP, pm::MPVOID, pm::MPVOID);
        state.ResumeTiming();
        pm::QMSG q;
        while (pm::WinGetMsg(hab, &q, pm::NULLHANDLE, 0, 0)) pm::WinDispatchMsg(hab, &q);
        state.PauseTiming();
        commands += kLoops * kCommandsPerLoop + 1;
        pm::WinTerminate(hab);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(commands);
}
BENCHMARK(BM_QueueRoundTripsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
