// Reports of 100,000 invoices: the example's invoice list (two break levels, page heads and feet)
// printed by rzephon from a keyed file to a printer file, and that file converted to PDF. Lines per
// second, each against a reference measured in the same run: the same lines written with one fwrite
// each (a report writer that does nothing else).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "print/report_pdf.h"
#include "zephon/commands.h"

namespace {

namespace fs = std::filesystem;
// Sets up one temporary directory with an assembled task, a printer definition and a keyed file of
// 100,000 records, then times three jobs on it. The object returned by fixture() is shared state:
// the report benchmark leaves a .PRN file in its directory, and readReport loads that file into
// text and lines. The PDF and reference benchmarks work on those bytes, so they depend on the
// report benchmark having run earlier in the same process. main deletes the directory after the
// runs.
constexpr int kInvoices = 100000;

struct Fixture {
    fs::path dir;
    fs::path report;  // the printer file of the last run
    std::vector<std::uint8_t> text;
    std::size_t lines = 0;
};

// Runs one toolbox command inside this process, with input as its input stream. A nonzero code
// prints the command's name and error text, so args needs at least one element.
int zephon(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int rc = toolbox::runZephon(args, in, out, err);
    if (rc != 0) std::fprintf(stderr, "zephon %s: %s\n", args[0].c_str(), err.str().c_str());
    return rc;
}

void write(const fs::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

Fixture& fixture() {
    // The lambda runs at the first call and later calls return the same object. The benchmarks
    // call fixture() before their loops, which keeps this set-up out of the timings. The order
    // matters: env.txt is written before it is assembled, and INVOICES.TSK exists before the isam
    // commands read their layout from it.
    static Fixture f = [] {
        Fixture x;
        char pattern[] = "/tmp/zephon-print-bench-XXXXXX";
        x.dir = ::mkdtemp(pattern);
        const std::string src = INVOICES_DIR;
        const std::string d = x.dir.string() + "/";
        zephon({"asm", src + "/invoices.txt", "-o", d + "INVOICES.TSK"});
        zephon({"detail", "asm", src + "/laser.txt", "-o", d + "LASER.DET"});
        write(x.dir / "env.txt",
              "general code=BENCH users=\"1\" language=ENGLISH\n"
              "printer number=\"1\" type=FILE detail=LASER.DET program=true\n");
        zephon({"env", "asm", d + "env.txt", "-o", d + "ZEPENV.DAT"});
        write(x.dir / "quorell.cfg", "bench\n\n\n\n FPATH=\n VARN=\n ZEPENV=ZEPENV.DAT\n");
        write(x.dir / "script.txt", "key Down\nkey Down\nanswer OK\n");
        write(x.dir / "rzepe.hlp", "");
        // 10 branches of 1,000 customers with 10 invoices each, loaded in key order.
        std::string images;
        // A record is 24 bytes: 5 + 7 + 4 + 8.
        images.reserve(static_cast<std::size_t>(kInvoices) * 24);
        for (int i = 0; i < kInvoices; ++i) {
            char branch[6], customer[8];
            std::snprintf(branch, sizeof branch, "B%03d", i / 10000);
            std::snprintf(customer, sizeof customer, "C%05d", i / 10);
            // The lengths 5 and 7 take in the terminating zero. For i = 12345 the record holds
            // B001, C01234, 112345 and 42.5.
            images.append(branch, 5);
            images.append(customer, 7);
            const std::int32_t number = 100000 + i;
            const double amount = 10.0 + (i % 97) * 1.25;
            images.append(reinterpret_cast<const char*>(&number), 4);
            images.append(reinterpret_cast<const char*>(&amount), 8);
        }
        // Create and load are given the same task and unit, so the records are loaded under the
        // layout the file was created with.
        const std::vector<std::string> layout = {"--task", d + "INVOICES.TSK", "--unit", "1"};
        std::vector<std::string> create = {"isam", "create", d + "INV.DAT"},
                                 load = {"isam", "load", d + "INV.DAT"};
        create.insert(create.end(), layout.begin(), layout.end());
        load.insert(load.end(), layout.begin(), layout.end());
        zephon(create);
        zephon(load, images);
        return x;
    }();
    return f;
}

void readReport(Fixture& f) {
    for (const auto& e : fs::directory_iterator(f.dir))
        if (e.path().extension() == ".PRN") f.report = e.path();
    // Clearing first lets the function be called again without doubling the text. If the report
    // can't be opened, text stays empty, which the PDF benchmark tests for.
    f.text.clear();
    std::FILE* in = std::fopen(f.report.c_str(), "rb");
    if (!in) return;
    std::uint8_t chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        f.text.insert(f.text.end(), chunk, chunk + n);
    std::fclose(in);
    f.lines = static_cast<std::size_t>(std::count(f.text.begin(), f.text.end(), '\n'));
}

// The whole run: start-up, 100,000 records read by key, breaks, pages and the printer file.
void BM_ReportToPrinterFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Old printer files go first, so that readReport finds the one this run made.
        for (const auto& e : fs::directory_iterator(f.dir))
            if (e.path().extension() == ".PRN") fs::remove(e.path());
        // The cd is needed because script.txt and INVOICES.TSK are given as relative names.
        const std::string command = "cd '" + f.dir.string() +
                                    "' && '" RZEPHON_PROGRAM
                                    "' --display=headless --script script.txt INVOICES.TSK > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) state.SkipWithError("rzephon failed");
    }
    readReport(f);
    state.counters["lines"] = static_cast<double>(f.lines);
    // This counter kind multiplies the lines by the iteration count before dividing by the time,
    // so f.lines is the figure for one run.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(f.lines), benchmark::Counter::kIsIterationInvariantRate);
}
// Real time is used because the work happens in a child process, whose CPU time is not counted as
// this thread's.
BENCHMARK(BM_ReportToPrinterFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PrinterFileToPdf(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.text.empty()) readReport(f);
    if (f.text.empty()) {
        state.SkipWithError("no printer file: BM_ReportToPrinterFile makes it");
        return;
    }
    print::PdfLayout layout;
    layout.pageLength = 40;
    const std::string pdf = (f.dir / "report.pdf").string();
    for (auto _ : state) {
        std::string error;
        if (!print::writeReportPdf(f.text, layout, pdf, error)) state.SkipWithError(error.c_str());
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(f.lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
}
BENCHMARK(BM_PrinterFileToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reference: the report's lines written one fwrite each.
void BM_ReferenceLineWriter(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.text.empty()) readReport(f);
    const std::string out = (f.dir / "reference.txt").string();
    for (auto _ : state) {
        std::FILE* o = std::fopen(out.c_str(), "wb");
        std::size_t from = 0;
        // A line is written with its newline: for "ab\ncd\n" the writes are 3 bytes from 0, then 3
        // bytes from 3.
        for (std::size_t i = 0; i < f.text.size(); ++i)
            if (f.text[i] == '\n') {
                std::fwrite(f.text.data() + from, 1, i + 1 - from, o);
                from = i + 1;
            }
        std::fclose(o);
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(f.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReferenceLineWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    // KEEP_BENCH_FILES keeps the directory if it is set at all, even to an empty value. The error
    // code overload keeps a failed removal from throwing.
    if (!fixture().dir.empty() && !std::getenv("KEEP_BENCH_FILES")) fs::remove_all(fixture().dir, ec);
    return 0;
}
