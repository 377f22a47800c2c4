/*
 * Reads the start-up settings into task::Zepenviron and reports what goes wrong. OpenConfig has to
 * run before ReadEnvFile, since it fills envir, the name of the file that ReadEnvFile opens to
 * find the language. Messages go through show, which writes to standard error and then calls the
 * hook if one is set.
 */
#include "runtime/config.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include "data/record_file.h"
#include "pm/core/pointer.h"
#include "pm/os/beep.h"
#include "pm/os/dos_path.h"
#include "task/environment.h"
#include "task/environment_file.h"

namespace runtime {

namespace {

// Each configuration line is taken up to this many characters.
constexpr std::size_t kConfigLineLimit = 199;

ConfigMessageHook& hook() {
    // Built on first use, so it exists however early a message is shown or a hook is set.
    static ConfigMessageHook h;
    return h;
}

void show(ConfigMessage message) {
    std::cerr << message.caption << ": " << message.text << '\n';
    if (hook()) hook()(message);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::optional<std::ifstream> openConfigFile() {
    for (const char* name : {"quorell.cfg", "c:\\quorell.cfg"}) {
        // A directory of that name cannot be read: it counts as a file that cannot be opened.
        const std::optional<std::filesystem::path> path = pm::resolveForReading(name);
        std::error_code ec;
        if (!path || std::filesystem::is_directory(*path, ec)) continue;
        std::ifstream in(*path);
        if (in) return in;
    }
    return std::nullopt;
}

}  // namespace

void setConfigMessageHook(ConfigMessageHook h) {
    hook() = std::move(h);
}

std::string configValue(std::string_view line, std::string_view key) {
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at])) ++at;
    // The second substr runs only once the key has matched, so its start is never past the end of
    // the line. For the key VARN, "VARN= C:\APP x" gives "C:\APP", while "VARN =C:\APP" gives
    // nothing.
    if (line.substr(at, key.size()) != key || line.substr(at + key.size(), 1) != "=") return {};
    at += key.size() + 1;
    while (at < line.size() && isBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return std::string(line.substr(at, end - at));
}

int OpenConfig() {
    task::_ZepEnviron& env = task::Zepenviron;
    // Cleared first, so that a missing file or line leaves a setting empty rather than at an older
    // value.
    env.fPath.clear();
    env.Varn.clear();
    env.envir.clear();

    std::optional<std::ifstream> in = openConfigFile();
    if (!in) {
        SendPMErrorMessage("Chack your environment -     Quorell.cfg file is missing!");
        return 1;
    }

    static constexpr std::array<std::pair<std::string_view, std::string task::_ZepEnviron::*>, 3> kLines = {{
        {"FPATH", &task::_ZepEnviron::fPath},
        {"VARN", &task::_ZepEnviron::Varn},
        {"ZEPENV", &task::_ZepEnviron::envir},
    }};
    std::string line;
    // The first four lines are read and ignored; a shorter file ends the loop early and leaves the
    // settings empty.
    for (int skipped = 0; skipped < 4 && std::getline(*in, line); ++skipped) {
    }
    // Position and key must both fit. An FPATH line standing sixth is tested against VARN alone,
    // so both settings stay empty.
    for (const auto& [key, member] : kLines) {
        if (!std::getline(*in, line)) break;
        if (line.size() > kConfigLineLimit) line.resize(kConfigLineLimit);
        env.*member = configValue(line, key);
    }

    if (task::FIndPath(env.envir, env.envir.size()) != 0) {
        std::cout << " no enviornment was found \n " << std::flush;
        show({"Quorell ERROR MESSAGE", "NO ENVIORNMENT WAS FOUND ", false});
    }
    return 0;
}

int ReadEnvFile() {
    task::_ZepEnviron& env = task::Zepenviron;
    // Set before the file is opened, so that each way out without a general record leaves no
    // language.
    env.Language = task::kLanguageNone;

    data::FileHandle handle = 0;
    if (data::FileOpen(handle, env.envir, task::kEnvRecordSize, 2) != data::kFileOk) {
        SendPMErrorMessage("Chack your environment -     " + env.envir + " file is missing!");
        return 1;
    }
    task::EnvRecord record{};
    // The type byte is looked at only after the read succeeded.
    if (data::ReadDirect(handle, 0, record) == data::kFileOk &&
        record[0] == static_cast<std::uint8_t>(task::kEnvGeneralType)) {
        const task::_EnvGeneral general = task::decodeEnvGeneral(record);
        env.Language =
            task::languageFromWord(std::string_view(general.cLanguage.data(), general.cLanguage.size()));
    }
    data::FileClose(handle, 0);
    return 0;
}

void SendPMErrorMessage(std::string_view text) {
    pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
    for (unsigned frequency : {523u, 392u, 330u, 261u}) pm::DosBeep(frequency, 100);
    show({"Environment Error !", std::string(text), true});
}

}  // namespace runtime
