// From a menu item to the task's first screen: a task line of a 2,000-command task run in this
// process (found on the search path, loaded, its files opened, the screen declared and shown with
// its Accept waiting), then the run ended and wiped, as the next choice finds it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "runtime/menu_exec.h"
#include "runtime/menu_road.h"
#include "runtime/task_run.h"
#include "runtime/wiring.h"
#include "support/pm_session.h"
#include "support/process_runner.h"
#include "task/environment.h"
#include "toolbox/task_text.h"

namespace {

std::string largeScreenTask() {
    std::string text =
        "task name=\"BIG\" init=INIT main=MAIN\nprinter name=\"SCREEN\" form=-1\n"
        "field Title type=X display=12 value=\"Order\"\nfield Count type=I display=4 value=2\n"
        "field Sum type=F sub=2 display=10\n"
        "window pos=2,2 size=40,8 title=\"Order\"\n"
        "winfield window=0 out=Count in=Count pos=20,5 size=4,1 style=99 sub=1 title-place=9\n"
        "INIT: OP_NEW_SCR - - Title\n OP_PUT_WIN 0\nMAIN: OP_ACCEPT 1\n";
    for (int i = 0; i < 1996; ++i) text += " OP_ADD Count Sum Sum\n";
    return text + " OP_END\n";
}

void BM_MenuItemToFirstScreen(benchmark::State& state) {
    pm::testing::Session session(800, 600);
    e2e::TempDir dir;
    runtime::wireLayers(runtime::Settings{}, -1);
    runtime::hab = session.hab();
    runtime::SetQmgCreate(1);
    const auto bytes = toolbox::assembleTask(largeScreenTask());
    e2e::writeFile(dir.path() / "BIG.TSK", std::string(bytes.begin(), bytes.end()));
    std::string dos = "C:" + dir.path().string() + "/";
    for (char& c : dos)
        if (c == '/') c = '\\';
    task::Zepenviron.fPath = dos;
    runtime::_MenuStruct line;
    line.sCmndOpcode = runtime::MENU_TASK;
    std::memcpy(line.cParameter, "BIG     ", 8);
    if (runtime::ExecTask(line) != 0) state.SkipWithError("the task did not run");
    for (auto _ : state) benchmark::DoNotOptimize(runtime::ExecTask(line));
    runtime::SetQmgCreate(0);
}
BENCHMARK(BM_MenuItemToFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
