// Loading a large task: 5,000 commands, 3,000 fields and 300 windows, built in memory, decoded,
// checked whole and installed (sVirLoadImage), then wiped. The check alone is measured beside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "task/task_check.h"
#include "task/task_file_codec.h"
#include "task/task_loader.h"

namespace {

// Builds one large synthetic task file in memory and times what the loader does with it. largeTask
// fills the tables so that the indexes it derives stay inside them, then lays out and encodes the
// image. Both benchmarks build that image before their loops, so the building is not timed. One
// installs the task through sVirLoadImage and wipes it at the end; the other calls checkTaskFile,
// and both report bytes per second.
std::vector<std::uint8_t> largeTask() {
    using namespace task;
    constexpr int kCommands = 5000, kFields = 3000, kWindows = 300;
    TaskProgram p;
    _GnrlStruct g;
    std::memcpy(g.cTskName, "BIG", 3);
    g.sInitLabel = 0;
    g.sMainLabel = 10;
    // The three labels, 0, 10 and 4998, are indexes into the 5,000 commands.
    g.sTermLabel = kCommands - 2;
    p.general.push_back(g);

    // 2,700 scalars of 8 bytes and 300 vectors of 10 elements of 4 bytes.
    std::size_t offset = 0;
    for (int i = 0; i < kFields; ++i) {
        _FldStruct f;
        f.Format.cType = i % 3 ? 'X' : 'I';
        f.lBufPtr = static_cast<std::int32_t>(offset);
        const bool vector = i % 10 == 9;
        f.sLength = vector ? 4 : 8;
        f.sRepFactor = vector ? 10 : 0;
        f.Format.sLength = f.sLength;
        // A vector takes 44 bytes, one element more than its ten. Fields 0 to 8 fill 72 bytes, so
        // vector 9 starts at 72 and field 10 at 116. The pool comes to 2,700 * 8 + 300 * 44 =
        // 34,800 bytes.
        offset += vector ? 4 + 10 * 4 : 8;
        p.fields.push_back(f);
    }
    p.varPool.assign(offset, 0);

    for (int w = 0; w < kWindows; ++w) {
        _WindowStruct win;
        win.sTitleFieldPtr = static_cast<std::uint16_t>(w);
        p.windows.push_back(win);
        for (int k = 0; k < kFields / kWindows; ++k) {  // ten fields per window, one subscreen each
            _WindowFields wf;
            wf.sWindowID = static_cast<std::uint16_t>(w);
            // Window w shows fields w * 10 to w * 10 + 9, so the 300 windows use each of the 3,000
            // fields once. The factor 10 must stay equal to kFields / kWindows.
            wf.sOutFieldPtr = static_cast<std::uint16_t>(w * 10 + k);
            wf.sInFieldPtr = 0xFFFF;
            wf.sSubScreen = static_cast<std::uint16_t>(w + 1);
            wf.sHelpFieldPtr = 0xFFFF;
            wf.cStyle = 99;
            p.windowFields.push_back(wf);
        }
    }

    // A mix of moves, arithmetic, compares with jumps, accepts and performs.
    for (int i = 0; i < kCommands; ++i) {
        _COMMANDSCTL c;
        // Spreads the operands over the fields: the remainder keeps them from 0 to 2999, which
        // also fits 16 bits. For i = 1000, f(1) is 7001 % 3000 = 1001.
        const auto f = [&](int k) { return static_cast<std::int16_t>((i * 7 + k) % kFields); };
        switch (i % 5) {
            case 0:
                c.sCmdOpCode = 21;
                c.sParam1 = f(0);
                c.sParam3 = f(1);
                break;
            case 1:
                c.sCmdOpCode = 23;
                c.sParam1 = f(0);
                c.sParam2 = f(1);
                c.sParam3 = f(2);
                break;
            case 2:
                c.sCmdOpCode = 27;
                c.sParam1 = f(0);
                c.sParam2 = f(3);
                c.GotoMtg = 5;
                c.GotoMtgVal = '+';
                // Jump targets stay from 0 to 4999; command 7 jumps to 91.
                c.sGotoCmd = static_cast<std::int16_t>((i * 13) % kCommands);
                break;
            case 3:
                c.sCmdOpCode = 1;
                // Gives 1 to 300, the range of the subscreen numbers set above, which start at 1.
                c.sParam1 = static_cast<std::int16_t>(1 + i % kWindows);
                break;
            case 4:
                c.sCmdOpCode = 22;
                c.sParam1 = f(0);
                c.sParam2 = f(1);
                c.sParam3 = f(4);
                c.Mtg1 = 3;
                c.Mtg2 = 4;
                break;
        }
        p.commands.push_back(c);
    }
    // The last command is replaced, not added to, so the count stays at 5,000.
    p.commands.back() = _COMMANDSCTL{};
    p.commands.back().sCmdOpCode = 43;

    TaskFileImage image;
    std::vector<TaskFileProblem> problems;
    layoutTaskFileImage(p, image, problems);
    return encodeTaskFileImage(image);
}

void BM_LoadAndValidate(benchmark::State& state) {
    const std::vector<std::uint8_t> file = largeTask();
    // A trial load shows that the image is accepted, so the loop does not time refusals. It also
    // means the first timed load, like the later ones, starts with a task already installed.
    if (task::sVirLoadImage(file.data(), file.size()) != task::kLoadOk) {
        state.SkipWithError(task::sVirLoadMessage().c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(task::sVirLoadImage(file.data(), file.size()));
    }
    task::sVirWipe();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LoadAndValidate)->Unit(benchmark::kMicrosecond);

void BM_CheckOnly(benchmark::State& state) {
    const std::vector<std::uint8_t> file = largeTask();
    for (auto _ : state) {
        benchmark::DoNotOptimize(task::checkTaskFile(file.data(), file.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_CheckOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
