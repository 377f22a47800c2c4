// `rzephon --record FILE`: the run written, as it goes, as the script that replays it headless. The
// window system's recorder writes the person's keys and clicks; this adds what only the run knows:
// a click on a field as `click-field N`, at every wait an `expect-field` for each field whose value
// changed since the last one, and in the header the data files the run changed.
#pragma once

#include <memory>
#include <string>

namespace runtime {

class SessionRecording {
  public:
    // Starts recording into `path` on the display installed now. `task` names the run in the header;
    // `dumpPath`, when not empty, is where the run's field dump goes, for the header to say. Null,
    // with *error, when the file cannot be created.
    static std::unique_ptr<SessionRecording> start(const std::string& path, const std::string& task,
                                                   const std::string& dumpPath, std::string* error);
    ~SessionRecording();

    // The run is over: the trailer and the changed data files are written.
    void finish();

  private:
    struct State;
    explicit SessionRecording(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace runtime
