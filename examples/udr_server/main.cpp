// udrdemo: an example routine server, written with the kit as a customer would write one. Tasks call
// its routines through external commands whose server is "UDRDEMO":
//
//   VAT      number p1 x rate p2 (percent)   -> p3, a number field
//   UPPER    text p1 in capitals             -> p3, a text field
//   ADDDAYS  date p1 plus p2 days            -> p3, a date field
//   CLOCK    time p1 plus p2 minutes         -> p3, a time field
//   LENGTH   characters of text p1           -> p3, a number field
//   CALLS    calls so far on this connection -> p1 (its only parameter)
//   REFUSE   always refuses (flag 1);  FAIL  always fails (flag -1)
#include <cctype>
#include <cstdint>
#include <map>

#include "udr/routine_server.h"

namespace {

// Day numbers of the proleptic Gregorian calendar (days since 1 March of year 0).
long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

udr::Date civilFromDays(long z) {
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

}  // namespace

int main(int argc, char** argv) {
    udr::RoutineServer server;
    server.add("VAT", [](const udr::Call& call) {
        return udr::Answer::of(call.param(0).number() * call.param(1).number() / 100.0);
    });
    server.add("UPPER", [](const udr::Call& call) {
        std::string text = call.param(0).text();
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return udr::Answer::of(text);
    });
    server.add("ADDDAYS", [](const udr::Call& call) {
        const udr::Date from = call.param(0).date();
        if (from == udr::Date{}) return udr::Answer::refused();
        return udr::Answer::of(
            civilFromDays(daysFromCivil(from.year, from.month, from.day) + call.param(1).integer()));
    });
    server.add("CLOCK", [](const udr::Call& call) {
        const udr::Time t = call.param(0).time();
        const long minutes = ((t.hour * 60 + t.minute + call.param(1).integer()) % 1440 + 1440) % 1440;
        return udr::Answer::of(
            udr::Time{static_cast<int>(minutes / 60), static_cast<int>(minutes % 60), t.second});
    });
    server.add("LENGTH", [](const udr::Call& call) {
        return udr::Answer::of(static_cast<double>(call.param(0).text().size()));
    });
    std::map<std::uint64_t, int> calls;
    server.add("CALLS", [&calls](const udr::Call& call) {
        return udr::Answer::of(static_cast<double>(++calls[call.connection()]));
    });
    server.add("REFUSE", [](const udr::Call&) { return udr::Answer::refused(); });
    server.add("FAIL", [](const udr::Call&) { return udr::Answer::error(); });
    // Started by a runtime, it ends by itself once nobody has used it for ten minutes.
    return server.run(argc, argv, {.socketPath = {}, .idleExitSeconds = 600});
}
