/*
 * Holds the run record shared by the process; fillDevelop overwrites the fields it sets, so a
 * second call replaces the first.
 */
#include "runtime/run_record.h"

#include "task/environment.h"

namespace runtime {

_Develop develop;

void fillDevelop(std::string_view varn, std::int16_t language) {
    constexpr std::size_t kDirectoryLimit = 50;
    // Cut first, then trimmed. The file name is appended with no separator, so varn must end in
    // its own.
    std::string_view dir = varn.substr(0, kDirectoryLimit);
    while (!dir.empty() && dir.back() == ' ') dir.remove_suffix(1);

    develop.szExten = "MNU";
    develop.szTitle = "RUN ZEPHON ";
    if (language == task::kLanguageHebrew)
        develop.hlp = std::string(dir) + "rzeph.hlp";
    else if (language == task::kLanguageEnglish)
        develop.hlp = std::string(dir) + "rzepe.hlp";
    else
        develop.hlp.clear();
    develop.szWork.clear();
}

}  // namespace runtime
