/*
 * Hands each tone to the installed sink, or appends it to a process-wide list while none is set.
 */
#include "pm/os/beep.h"

#include <utility>

namespace pm {

namespace {

struct BeepState {
    BeepSink sink;
    std::vector<Beep> recorded;
};

BeepState& state() {
    static BeepState s;
    return s;
}

}  // namespace

int DosBeep(unsigned frequency, unsigned duration) {
    BeepState& s = state();
    if (s.sink) {
        s.sink(frequency, duration);
    } else {
        s.recorded.push_back(Beep{frequency, duration});
    }
    return 0;
}

void setBeepSink(BeepSink sink) {
    state().sink = std::move(sink);
}

// Refers to the live list, so later recorded beeps and clearing show through it.
const std::vector<Beep>& recordedBeeps() {
    return state().recorded;
}

void clearRecordedBeeps() {
    state().recorded.clear();
}

}  // namespace pm
