#pragma once
// Tones. Applications sound them on errors; the runtime must never stall for the
// tone's length, so a tone is handed to a sink (the display backend plays and traces
// it) or, until one is set, recorded for the trace and for tests to inspect.

#include <functional>
#include <vector>

namespace pm {

struct Beep {
    unsigned frequency;  // Hz
    unsigned duration;   // milliseconds
    bool operator==(const Beep&) const = default;
};

using BeepSink = std::function<void(unsigned frequency, unsigned duration)>;

// Returns 0 (no error), as the platform call does; returns at once.
int DosBeep(unsigned frequency, unsigned duration);

// An empty function restores recording.
void setBeepSink(BeepSink sink);

const std::vector<Beep>& recordedBeeps();
void clearRecordedBeeps();

}  // namespace pm
