// Records a person's session as the script that replays it headless. It stands between the window
// system and the display: every event the display injects is seen as it arrives (typed text, keys,
// clicks), and before every wait for input the checkpoints add what the screen shows by then (the
// open box; the layers above add the fields that changed). Each line reaches the file at once, so a
// run that crashes leaves its script up to the last step.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pm/core/host_driver.h"
#include "pm/core/input.h"

namespace pm {

class SessionRecorder final : public HostDriver, public InputObserver {
  public:
    // A script step for a click at a point (button 1 or 2), or nullopt to let the next describer
    // (in the end `click X Y`) speak.
    using ClickDescriber = std::function<std::optional<std::string>(POINTL pt, int button)>;
    // Lines to write before the program waits for the next input.
    using Checkpoint = std::function<std::vector<std::string>()>;

    // Opens `path` for writing, writes `header` (comment lines without their "# ") and takes the
    // place of `display` as the host driver until it is destroyed. Null with *error when the file
    // cannot be created.
    static std::unique_ptr<SessionRecorder> open(const std::string& path, HostDriver& display,
                                                 const std::vector<std::string>& header, std::string* error);
    ~SessionRecorder() override;

    void addClickDescriber(ClickDescriber describer);
    void addCheckpoint(Checkpoint checkpoint);

    // The run is over: `trailer` steps are written last, and `header` lines are added to the
    // comment at the top (what is only known at the end).
    void finish(const std::vector<std::string>& header, const std::vector<std::string>& trailer);

    // HostDriver: the display's, with the checkpoints before each wait.
    bool waitForInput() override;
    void present() override { display_.present(); }
    void playTone(ULONG frequency, ULONG milliseconds) override {
        display_.playTone(frequency, milliseconds);
    }
    void setPointer(HPOINTER pointer) override { display_.setPointer(pointer); }
    void showStep() override { display_.showStep(); }
    bool hasClipboard() const override { return display_.hasClipboard(); }
    bool setClipboardText(const std::string& text) override { return display_.setClipboardText(text); }
    std::string clipboardText() override { return display_.clipboardText(); }

    // InputObserver.
    void keyInjected(const KeyEvent& key) override;
    void mouseInjected(const MouseEvent& mouse) override;

  private:
    SessionRecorder(std::string path, std::FILE* file, HostDriver& display);
    void write(const std::string& line);
    // Writes `line` over the last line written (a `type` that grows, a click that became a double click).
    void replaceLastLine(const std::string& line);
    void endTyping();
    std::string describeClick(POINTL pt, int button);
    void checkOpenBox();

    std::string path_;
    std::FILE* file_;
    HostDriver& display_;
    std::size_t headerLines_ = 0;
    long lastLineStart_ = -1;
    std::string typed_;  // code page 862 text of the `type` line being written
    bool typing_ = false;
    std::optional<POINTL> lastClick_;  // a press since the last wait, which a double click may follow
    HWND lastBox_ = NULLHANDLE;
    std::vector<ClickDescriber> describers_;
    std::vector<Checkpoint> checkpoints_;
    bool finished_ = false;
};

}  // namespace pm
