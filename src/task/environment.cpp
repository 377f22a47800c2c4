#include "task/environment.h"

#include <algorithm>

#include "pm/os/dos_path.h"

namespace task {

_ZepEnviron Zepenviron;

namespace {

// The last search-path element is taken up to this many characters: the width of the buffer the
// lookup has always used.
constexpr std::size_t kLastElementLimit = 30;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string bareName(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    const auto last = std::find_if(name.rbegin(), name.rend(), isSeparator);
    return std::string(name.substr(static_cast<std::size_t>(name.rend() - last)));
}

void toUpperAscii(std::string& s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

}  // namespace

const char* cGetEnv(std::string_view name) {
    if (name == "FPATH") return Zepenviron.fPath.c_str();
    if (name == "VARN") return Zepenviron.Varn.c_str();
    if (name == "ZEPENV") return Zepenviron.envir.c_str();
    return nullptr;
}

std::int16_t languageFromWord(std::string_view word) {
    const std::size_t end = word.find_last_not_of(std::string_view(" \0", 2));
    word = end == std::string_view::npos ? std::string_view() : word.substr(0, end + 1);
    constexpr std::string_view kWords[] = {"HEBREW", "ENGLISH", "GERMAN"};
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        if (word == kWords[i]) return static_cast<std::int16_t>(i + 1);
    }
    return kLanguageNone;
}

int FIndPath(std::string& name, std::size_t length) {
    const std::string bare = bareName(name);
    const bool hasPlace =
        std::any_of(name.begin(), name.end(), isSeparator) || (name.size() >= 2 && name[1] == ':');
    if (hasPlace) {
        if (pm::fileExists(name)) {
            toUpperAscii(name);
            return 0;
        }
        name = bare;
    }
    // A name that was only a drive or directory names no file (the checks below would find the
    // directory itself).
    if (name.empty()) return -1;

    // A current directory longer than the lookup's buffer is not searched: its cut form would name
    // another directory (a sibling whose name starts the same).
    std::string candidate = pm::currentDosDirectory();
    if (candidate.size() <= kCurrentDirectoryLimit) {
        if (candidate.empty() || !isSeparator(candidate.back())) candidate += '\\';
        candidate += name.substr(0, length);
        if (pm::fileExists(candidate)) {
            name = std::move(candidate);
            return 0;
        }
    }

    const std::string& path = Zepenviron.fPath;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = path.find('-', start);
        const bool last = dash == std::string::npos;
        std::string element = path.substr(start, last ? std::string::npos : dash - start);
        if (last) element.resize(std::min(element.size(), kLastElementLimit));
        candidate = element + name;
        if (pm::fileExists(candidate)) {
            name = std::move(candidate);
            return 0;
        }
        if (last) return -1;
        start = dash + 1;
    }
}

}  // namespace task
