#include "runtime/session_recording.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <vector>

#include "pm/backend/script.h"
#include "pm/backend/session_recorder.h"
#include "pm/gpi/cp862.h"
#include "runtime/field_dump.h"
#include "screens/screens.h"

namespace runtime {

namespace {

namespace fs = std::filesystem;

// What a file looked like: its size and its change time.
struct FileMark {
    std::uintmax_t size = 0;
    long long changed = 0;
    bool operator==(const FileMark&) const = default;
};

// The regular files of the directory the run works in, which is where an application's data
// files lie (the search path and the application directory are relative to it as a rule).
std::map<std::string, FileMark> filesHere() {
    std::map<std::string, FileMark> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(".", ec)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files[e.path().filename().string()] = {static_cast<std::uintmax_t>(st.st_size),
                                               st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return files;
}

bool printable(const std::string& cp862) {
    for (const char c : cp862)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

struct SessionRecording::State {
    std::unique_ptr<pm::SessionRecorder> recorder;
    std::string path;
    std::string dumpPath;
    std::map<std::string, FileMark> filesBefore;
    std::vector<std::string> shown;  // every field's display text at the last wait
    bool baseline = false;

    // The fields whose value changed since the last wait; the first wait only takes the baseline
    // (nothing has been typed before it).
    std::vector<std::string> changedFields() {
        const int count = fieldCount();
        if (static_cast<int>(shown.size()) != count) {
            // Another task was loaded (or the first one): start again from what it shows.
            shown.assign(static_cast<std::size_t>(count), std::string());
            for (int i = 0; i < count; ++i)
                shown[static_cast<std::size_t>(i)] = fieldDisplayText(static_cast<short>(i));
            baseline = true;
            return {};
        }
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) {
            std::string now = fieldDisplayText(static_cast<short>(i));
            std::string& before = shown[static_cast<std::size_t>(i)];
            if (now == before) continue;
            before = now;
            if (printable(now))
                lines.push_back("expect-field " + std::to_string(i) + " " +
                                pm::quotedScriptArgument(pm::cp862ToUtf8(now)));
            else
                lines.push_back("# field " + std::to_string(i) +
                                " changed to a value with control characters");
        }
        return lines;
    }
};

SessionRecording::SessionRecording(std::unique_ptr<State> state) : state_(std::move(state)) {}

SessionRecording::~SessionRecording() = default;

std::unique_ptr<SessionRecording> SessionRecording::start(const std::string& path, const std::string& task,
                                                          const std::string& dumpPath, std::string* error) {
    pm::HostDriver* display = pm::hostDriver();
    if (!display) {
        if (error) *error = "no display to record";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->path = path;
    state->dumpPath = dumpPath;
    state->filesBefore = filesHere();
    state->recorder = pm::SessionRecorder::open(
        path, *display,
        {"Recorded by rzephon --record from a run of " + task + ".",
         "Replay it with: rzephon --display=headless --script " + path + " " + task},
        error);
    if (!state->recorder) return nullptr;
    State* s = state.get();
    state->recorder->addClickDescriber([](pm::POINTL pt, int) -> std::optional<std::string> {
        if (const auto field = screens::fieldAtPoint(pt)) return "click-field " + std::to_string(*field);
        return std::nullopt;
    });
    state->recorder->addCheckpoint([s] { return s->changedFields(); });
    return std::unique_ptr<SessionRecording>(new SessionRecording(std::move(state)));
}

void SessionRecording::finish() {
    State& s = *state_;
    if (!s.recorder) return;
    // What the last input changed is expected too: the run's own end is a wait that never comes.
    // Steps left when a replayed task ends run on its final values, so these check them.
    const std::vector<std::string> trailer = s.changedFields();
    std::vector<std::string> header;
    std::vector<std::string> changed;
    const std::string scriptName = fs::path(s.path).filename().string();
    for (const auto& [name, mark] : filesHere()) {
        if (name == scriptName || (!s.dumpPath.empty() && name == fs::path(s.dumpPath).filename().string()))
            continue;
        const auto before = s.filesBefore.find(name);
        if (before == s.filesBefore.end() || !(before->second == mark)) changed.push_back(name);
    }
    std::string list;
    for (const std::string& name : changed) list += (list.empty() ? "" : ", ") + name;
    header.push_back("Files of the working directory the run changed: " + (list.empty() ? "none" : list) +
                     ".");
    if (!s.dumpPath.empty()) header.push_back("The run's field dump was written to " + s.dumpPath + ".");
    s.recorder->finish(header, trailer);
    s.recorder.reset();
}

}  // namespace runtime
