// The page-down cycle of a browse window: 20 rows over a keyed file of 100,000 customers, from the
// Page Down key to the repainted window, through the real runtime: the key goes to the edit
// window, which runs the task's Next routine and then 20 Display/Next routines in the interpreter
// (each a keyed read of the file), and the window repaints. rzephon runs headless with a script of
// Page Down keys; the figure is the time of a run with N keys less that of a run with none, per key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 100'000;
constexpr int kRows = 20;

int run(const std::string& command) {
    return std::system(command.c_str());
}

// The browse task with a window of 20 rows, the environment, and the keyed file, once.
const fs::path& workDirectory() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "zephon-edit-bench";
        fs::remove_all(d);
        fs::create_directories(d);
        const std::string cd = "cd '" + d.string() + "' && ";
        // A frame of 23.5 cells: its title and action bars, the column titles and 20 rows of one cell.
        run(cd + "sed 's/@HEIGHT@/23.5/; s/@FIRST@/OP_RESET_FLAG/' '" + ZEPHON_BROWSE_TASK +
            "' > browse.txt");
        run(cd + "'" + ZEPHON_ZEPHON + "' asm browse.txt -o BROWSE.TSK");
        run(cd + "'" + ZEPHON_ZEPHON + "' env asm '" + ZEPHON_ENV_TEXT + "' -o ZEPENV.DAT");
        std::ofstream(d / "quorell.cfg") << "edit bench\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n";
        {
            std::ofstream images(d / "customers.bin", std::ios::binary);
            for (std::int32_t i = 1; i <= kRecords; ++i) {
                const std::int32_t number = i * 10;
                char name[13];
                std::snprintf(name, sizeof name, "Cust%06d  ", i);
                images.write(reinterpret_cast<const char*>(&number), 4);
                images.write(name, 12);
                images.put('\0');
            }
        }
        run(cd + "'" + ZEPHON_ZEPHON + "' isam create CUST.DAT --task BROWSE.TSK --unit 1 > /dev/null");
        run(cd + "'" + ZEPHON_ZEPHON +
            "' isam load CUST.DAT --task BROWSE.TSK --unit 1 < customers.bin > /dev/null");
        return d;
    }();
    return dir;
}

// Seconds for a run that pages down `keys` times and then leaves the window.
double runWith(int keys) {
    const fs::path& d = workDirectory();
    {
        std::ofstream script(d / "pages.script");
        script << "expect-box \"Help Not Available\"\nanswer OK\n";
        for (int i = 0; i < keys; ++i) script << "key PageDown\n";
        script << "dump-edit rows.txt\nkey Esc\n";
    }
    fs::remove(d / "rows.txt");
    const auto start = std::chrono::steady_clock::now();
    const int status = run("cd '" + d.string() + "' && '" + ZEPHON_RZEPHON +
                           "' --display=headless --script pages.script BROWSE.TSK");
    const auto end = std::chrono::steady_clock::now();
    if (status != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void BM_PageDownCycle(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double base = runWith(0);
        const double paged = runWith(keys);
        if (base < 0 || paged < 0) {
            state.SkipWithError("rzephon failed on the browse task");
            return;
        }
        state.SetIterationTime((paged - base) / keys);
    }
    // The last page shown: the keys went through the whole file's middle, 19 new rows per key.
    std::ifstream rows(workDirectory() / "rows.txt");
    std::string header, first;
    std::getline(rows, header);
    std::getline(rows, first);
    if (header.find(" rows " + std::to_string(kRows) + " ") == std::string::npos)
        state.SkipWithError(("the window is not " + std::to_string(kRows) + " rows high: " + header).c_str());
    state.SetLabel(first);
}
BENCHMARK(BM_PageDownCycle)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
