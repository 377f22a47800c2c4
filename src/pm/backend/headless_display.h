// The headless display: the screen lives only in memory, input comes only from a script, tones
// are silent (the trace still has them). Every GUI test runs on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pm/backend/script_driver.h"
#include "pm/core/host_driver.h"

namespace pm {

class HeadlessDisplay final : public HostDriver {
  public:
    // Sizes the screen and the desktop and installs itself as the host driver. Null (with the reason
    // in *error) when the screen cannot be allocated.
    static std::unique_ptr<HeadlessDisplay> open(int width, int height, std::unique_ptr<ScriptDriver> script,
                                                 std::string* error);
    ~HeadlessDisplay() override;  // uninstalls itself

    bool waitForInput() override;
    void present() override {}
    // Silent; kept so tests can ask what sounded (the last kTonesKept).
    void playTone(ULONG frequency, ULONG milliseconds) override;
    void setPointer(HPOINTER pointer) override { pointer_ = pointer; }

    ScriptDriver& script() { return *script_; }
    struct Tone {
        ULONG frequency;
        ULONG milliseconds;
        bool operator==(const Tone&) const = default;
    };
    static constexpr std::size_t kTonesKept = 1024;
    const std::vector<Tone>& tones() const { return tones_; }
    void clearTones() { tones_.clear(); }
    HPOINTER pointer() const { return pointer_; }

  private:
    explicit HeadlessDisplay(std::unique_ptr<ScriptDriver> script) : script_(std::move(script)) {}
    std::unique_ptr<ScriptDriver> script_;
    HPOINTER pointer_ = 0;
    std::vector<Tone> tones_;
};

}  // namespace pm
