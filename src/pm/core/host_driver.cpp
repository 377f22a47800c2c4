#include "pm/core/host_driver.h"

#include <string>

#include "pm/core/trace.h"
#include "pm/os/beep.h"

namespace pm {

namespace {
HostDriver* g_driver = nullptr;
}

// Tones reach the driver through the beep sink, so DosBeep called by the program and the alarms
// both play, and both are traced.
void setHostDriver(HostDriver* driver) {
    g_driver = driver;
    if (!driver) {
        setBeepSink({});
        return;
    }
    setBeepSink([](unsigned frequency, unsigned duration) {
        if (tracing()) traceLine("beep " + std::to_string(frequency) + " " + std::to_string(duration));
        if (g_driver) g_driver->playTone(frequency, duration);
    });
}

HostDriver* hostDriver() {
    return g_driver;
}

}  // namespace pm
