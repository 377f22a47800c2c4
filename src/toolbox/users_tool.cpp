/*
 * Lists, adds and removes records of the users file in memory, and checks the file's mode on disk.
 * The record functions work on their arguments and return a result; loading and saving are left to
 * the caller. The end mark ties them together: endMark finds the first record carrying it,
 * listUsers labels what lies beyond, addUser moves it to the new record and removeUser hands it to
 * the record before.
 */
#include "toolbox/users_tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "pm/gpi/cp862.h"
#include "toolbox/file_io.h"
#include "toolbox/text_syntax.h"

namespace toolbox {

namespace {

using runtime::_Record;
using runtime::kUsersEndMark;

// Without a mark the result is the number of records, which callers compare against to detect that
// case.
std::size_t endMark(const std::vector<_Record>& records) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].cEof == kUsersEndMark) return i;
    return records.size();
}

// Length is counted in bytes, so the text must already be in code page 862, as typedText returns
// it.
void checkPassword(std::string_view password, const char* what) {
    if (password.size() > runtime::kPasswordSize)
        throw ToolError(std::string(what) + " is longer than 8 characters");
    for (const char c : password)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            throw ToolError(std::string(what) + " holds a control character");
}

// Text longer than the field is cut silently, so addUser checks the lengths first.
void copyBlankPadded(char* field, std::size_t size, std::string_view text) {
    for (std::size_t i = 0; i < size; ++i) field[i] = i < text.size() ? text[i] : ' ';
}

}  // namespace

std::string typedText(std::string_view utf8, const char* what) {
    // Zero is passed as the replacement character, so finding one afterwards means that a
    // character did not convert. A zero typed in the text is refused the same way.
    const std::string bytes = pm::utf8ToCp862(utf8, '\0');
    if (bytes.find('\0') != std::string::npos)
        throw ToolError(std::string(what) + " has a character that code page 862 lacks");
    return bytes;
}

std::string listUsers(const std::vector<_Record>& records) {
    std::string out = "record  work  mark  remark\n";
    const std::size_t mark = endMark(records);
    for (std::size_t i = 0; i < records.size(); ++i) {
        char head[40];
        std::snprintf(head, sizeof head, "%6zu  %4d  %-4s  ", i, runtime::workCodeValue(records[i]),
                      records[i].cEof == kUsersEndMark ? "#" : "");
        std::string row = head + quoteBytes(trimPadded(records[i].cRemark, ' '));
        if (i > mark) row += "   (after the end mark: never read)";
        // Both passwords must agree over their full padded width. Records beyond the mark are not
        // compared.
        for (std::size_t j = 0; j < i && i <= mark; ++j)
            if (std::equal(records[j].cUserPassword, records[j].cUserPassword + runtime::kPasswordSize,
                           records[i].cUserPassword) &&
                std::equal(records[j].cSysCode, records[j].cSysCode + runtime::kPasswordSize,
                           records[i].cSysCode)) {
                row += "   (same passwords as record " + std::to_string(j) + ": never matched)";
                break;
            }
        out += row + "\n";
    }
    if (mark == records.size())
        out += "# no record carries the end mark '#': a password that matches no user gives an input error\n";
    return out;
}

std::vector<_Record> addUser(std::vector<_Record> records, std::string_view userPassword,
                             std::string_view generalPassword, int workCode, std::string_view remark) {
    checkPassword(userPassword, "the user password");
    checkPassword(generalPassword, "the general password");
    if (workCode < 0 || workCode > 999) throw ToolError("the work code is a number from 0 to 999");
    if (remark.size() > sizeof(_Record{}.cRemark)) throw ToolError("the remark is longer than 32 characters");
    _Record r;
    copyBlankPadded(r.cUserPassword, sizeof r.cUserPassword, userPassword);
    copyBlankPadded(r.cSysCode, sizeof r.cSysCode, generalPassword);
    char code[8];
    // Left-aligned in three places: 7 becomes "7" and two blanks.
    std::snprintf(code, sizeof code, "%-3d", workCode);
    copyBlankPadded(r.cWorkCode, sizeof r.cWorkCode, code);
    copyBlankPadded(r.cRemark, sizeof r.cRemark, remark);
    r.cEof = kUsersEndMark;
    // The old mark must be found and cleared, or reading would stop before the new record. With
    // the mark on record 1 of 3, the new record becomes 2 and the old record 2 becomes 3, still
    // beyond the mark.
    const std::size_t mark = endMark(records);
    if (mark < records.size()) records[mark].cEof = ' ';
    const std::size_t at = mark < records.size() ? mark + 1 : records.size();
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(at), r);
    return records;
}

std::string usersFileExposure(const std::string& path) {
    struct stat st {};
    // A file that cannot be examined gives no warning. The mask keeps the bits of group and
    // others: 0640 leaves 040 and warns, 0600 leaves 0.
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 077) == 0) return "";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " has mode " + mode + ": others can read the passwords; chmod 600 " + path +
           " (zephon users add and remove write it so)";
}

std::vector<_Record> removeUser(std::vector<_Record> records, std::size_t index) {
    if (index >= records.size())
        throw ToolError("there is no record " + std::to_string(index) + " (the file has " +
                        std::to_string(records.size()) + ")");
    // Read before the erase, after which this index names another record.
    const bool marked = records[index].cEof == kUsersEndMark;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
    if (marked && index > 0) records[index - 1].cEof = kUsersEndMark;
    return records;
}

}  // namespace toolbox
