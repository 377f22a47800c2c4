#pragma once
// The installation's settings, read once at start-up from the configuration file and the
// environment file and shared by every layer: the search path, the application directory, the
// environment file's name and the language. Also the search-path lookup that every file name
// given without a full path goes through.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace task {

struct _ZepEnviron {
    std::string fPath;  // search path: directory prefixes, each ending in a backslash, joined by "-"
    std::string Varn;   // the application's working directory, a prefix ending in a backslash
    std::string envir;  // the environment file (its full path once found)
    std::int16_t Language = 0;
};

extern _ZepEnviron Zepenviron;

inline constexpr std::int16_t kLanguageNone = 0;
inline constexpr std::int16_t kLanguageHebrew = 1;
inline constexpr std::int16_t kLanguageEnglish = 2;
inline constexpr std::int16_t kLanguageGerman = 3;

// "FPATH", "VARN" or "ZEPENV" (the whole name, case as given); null for any other name.
const char* cGetEnv(std::string_view name);

// The language number of an environment record's language word (blank-padded): its position in
// "HEBREW ENGLISH GERMAN", whole words only and case as written; 0 for anything else.
std::int16_t languageFromWord(std::string_view word);

// Finds a file: a name with a drive or directory as it stands (then upper-cased), else its bare
// name in the current directory (only while the current directory's DOS form is at most
// kCurrentDirectoryLimit characters long), then under each element of the search path in order. 0 with
// `name` replaced by the path found; -1 when no candidate exists (`name` then holds the bare name
// when it had a drive or directory). `length` is the length of the name as the caller passed it.
int FIndPath(std::string& name, std::size_t length);
inline constexpr std::size_t kCurrentDirectoryLimit = 66;

}  // namespace task
