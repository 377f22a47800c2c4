/*
 * Runs the open and save dialogs on top of the current drive and directory, which the lists show
 * and which typed or picked entries change. Both dialog procedures offer a message to `common`
 * first and handle what it leaves. WM_INITDLG creates the dialog's record in a map keyed by
 * window, and WM_DESTROY removes it. On OK the typed text goes through ParseFileName into the
 * record's work buffer and then through a test of the dialog's own; the caller's buffer receives
 * the path only when the dialog ends with 1.
 */
#include "screens/file_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "pm/controls/entry_field.h"
#include "pm/controls/list_box.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/message_box.h"
#include "pm/os/dos_path.h"
#include "screens/screen_hooks.h"

namespace screens {

namespace {

// One less than the buffers, which leaves room for the terminating zero.
constexpr std::size_t kPathLength = kFileDialogBuffer - 1;

// What a dialog keeps for its lifetime.
struct FileDialog {
    char* buffer = nullptr;  // the caller's: the pattern or extension, then the chosen path
    std::string pattern;     // as the caller gave it
    char path[kFileDialogBuffer] = {};
    // ParseFileName writes here and not into `buffer`, so a refused name or Cancel leaves the
    // caller's text as it was.
    char work[kFileDialogBuffer] = {};
};
// References to the elements of an unordered_map survive insertions, so a FileDialog& stays good
// while other dialogs open; only the erase at WM_DESTROY ends it.
std::unordered_map<pm::HWND, FileDialog>& dialogs() {
    static std::unordered_map<pm::HWND, FileDialog> d;
    return d;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// `out` must have room for kFileDialogBuffer bytes; a longer text is cut without notice.
void copyOut(char* out, const std::string& s) {
    std::snprintf(out, kFileDialogBuffer, "%s", s.substr(0, kPathLength).c_str());
}

std::string currentPath() {
    return upper(pm::currentDosDirectory());
}

std::string withBackslash(std::string s) {
    if (s.empty() || s.back() != '\\') s += '\\';
    return s;
}

void insertSorted(pm::HWND dialog, pm::ULONG id, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        pm::WinSendDlgItemMsg(dialog, id, pm::LM_INSERTITEM,
                              pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_SORTASCENDING)),
                              pm::MPFROMP(n.c_str()));
}

// Gives an empty string when nothing is selected, which the callers take as nothing to do.
std::string selectedItem(pm::HWND dialog, pm::ULONG id) {
    const auto i = static_cast<pm::SHORT>(pm::SHORT1FROMMR(
        pm::WinSendDlgItemMsg(dialog, id, pm::LM_QUERYSELECTION,
                              pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_FIRST)), pm::MPVOID)));
    // "No selection" comes back as 65535 in the unsigned half of the reply; the cast to a signed
    // short above makes it -1.
    if (i < 0) return {};
    char text[kFileDialogBuffer] = {};
    pm::WinSendDlgItemMsg(dialog, id, pm::LM_QUERYITEMTEXT,
                          pm::MPFROM2SHORT(static_cast<pm::USHORT>(i), static_cast<pm::USHORT>(sizeof text)),
                          pm::MPFROMP(text));
    return text;
}

std::string entryText(pm::HWND dialog) {
    char text[kFileDialogBuffer] = {};
    pm::WinQueryDlgItemText(dialog, DID_FILENAME, sizeof text, text);
    return text;
}

// A system-modal box on the desktop without a caption; its answer.
pm::ULONG tell(short message, const std::string& filler, pm::ULONG style) {
    // The message text serves as the printf format. Its length plus the filler's plus one is
    // enough for a format that inserts the filler once.
    std::string format = GetString(message);
    std::vector<char> text(format.size() + filler.size() + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), filler.c_str());
    return pm::WinMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, text.data(), "", 0,
                             style | pm::MB_SYSTEMMODAL);
}

// Enter or a double click on the directory list: a drive entry makes its drive current, any
// other entry its directory.
void enterDirectory(const std::string& item) {
    // The leading space marks a drive, since a directory such as AB or .. has two characters as
    // well. For " C" the number is 'C' - 'A' + 1 = 3.
    if (item.size() == 2 && item[0] == ' ')
        pm::DosSelectDisk(static_cast<unsigned>(item[1] - 'A' + 1));
    else if (!item.empty())
        pm::DosChDir(item);
}

// Needed after each change of drive or directory, because both lists are read from the current
// one. `files` is false for the save dialog, whose `pattern` is an extension and no wildcard.
void refill(pm::HWND dialog, FileDialog& d, bool files) {
    FillDirListBox(dialog, d.path);
    if (files) FillFileListBox(dialog, d.pattern.c_str());
}

// Keeps the typed text within what entryText can fetch in one buffer.
void limitEntry(pm::HWND dialog) {
    pm::WinSendDlgItemMsg(dialog, DID_FILENAME, pm::EM_SETTEXTLIMIT, pm::MPFROMSHORT(kPathLength),
                          pm::MPVOID);
}

// The parts both dialogs share: creation, Cancel, the directory list and the end.
bool common(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2, bool files, pm::MRESULT* reply) {
    *reply = pm::MRESULT{};
    switch (msg) {
        case pm::WM_INITDLG: {
            FileDialog& d = dialogs()[hwnd];
            d.buffer = static_cast<char*>(pm::PVOIDFROMMP(mp2));
            // Copied now because `buffer` is overwritten with the chosen path at the end.
            d.pattern = d.buffer ? d.buffer : "";
            refill(hwnd, d, files);
            limitEntry(hwnd);
            return true;
        }
        case pm::WM_DESTROY:
            dialogs().erase(hwnd);
            // The message still has to reach the default procedure; with the record gone, the
            // caller's lookup fails and sends it there.
            return false;
        case pm::WM_COMMAND:
            if (pm::SHORT1FROMMP(mp1) == pm::DID_CANCEL) {
                pm::WinDismissDlg(hwnd, 0);
                return true;
            }
            return false;
        case pm::WM_CONTROL: {
            // Looked up with find, since operator[] would create an empty record for a message
            // that comes outside the dialog's lifetime.
            auto it = dialogs().find(hwnd);
            if (it == dialogs().end() || pm::SHORT1FROMMP(mp1) != DID_DIRECTORIES ||
                pm::SHORT2FROMMP(mp1) != pm::LN_ENTER)
                return false;
            const std::string item = selectedItem(hwnd, DID_DIRECTORIES);
            // Nothing selected (the save dialog's case too): nothing to enter.
            if (item.empty()) return true;
            enterDirectory(item);
            refill(hwnd, it->second, files);
            // The name typed or picked before belonged to the directory just left.
            pm::WinSetDlgItemText(hwnd, DID_FILENAME, "");
            return true;
        }
        default:
            (void)mp2;
            return false;
    }
}

// "Open" or "OK": the typed text parsed. A drive or directory is entered; a file's path goes to
// `accept`: 1 takes it (the dialog ends with 1), 0 keeps the dialog open, -1 refuses it with the
// error alarm, as an invalid text is.
template <class Accept>
void okPressed(pm::HWND hwnd, FileDialog& d, bool files, Accept accept) {
    // PARSE_INVALID never reaches `accept`, so it keeps this -1 and ends in the alarm below.
    int verdict = -1;
    switch (ParseFileName(d.work, entryText(hwnd).c_str())) {
        case PARSE_MOVED:
            refill(hwnd, d, files);
            pm::WinSetDlgItemText(hwnd, DID_FILENAME, "");
            return;
        case PARSE_FILE:
            verdict = accept(d);
            break;
        default:
            break;
    }
    if (verdict == 1) {
        copyOut(d.buffer, d.work);
        pm::WinDismissDlg(hwnd, 1);
    } else if (verdict < 0) {
        pm::WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
        // ParseFileName may have changed the drive or directory before the name was refused, so
        // the lists are read again.
        refill(hwnd, d, files);
    }
}

}  // namespace

// `path` receives the current directory and needs kFileDialogBuffer bytes. Drives go in first, as
// a space and the letter, the form enterDirectory recognises; directories follow in sorted order.
void FillDirListBox(pm::HWND dialog, char* path) {
    copyOut(path, currentPath());
    pm::WinSetDlgItemText(dialog, DID_CURRENT_DIR, path);
    pm::WinSendDlgItemMsg(dialog, DID_DIRECTORIES, pm::LM_DELETEALL, pm::MPVOID, pm::MPVOID);
    for (const auto& [letter, where] : pm::driveMap()) {
        (void)where;
        const std::string entry{' ', letter};
        pm::WinSendDlgItemMsg(dialog, DID_DIRECTORIES, pm::LM_INSERTITEM,
                              pm::MPFROMSHORT(static_cast<pm::USHORT>(pm::LIT_END)),
                              pm::MPFROMP(entry.c_str()));
    }
    std::vector<std::string> names;
    // The parent entry is added by hand, and the listing's own . and .. are dropped below, so it
    // cannot appear twice.
    if (!pm::currentDirectory().empty()) names.push_back("..");
    for (const std::string& n : pm::listDirectory("", "*.*", pm::EntryKind::Directories))
        if (n != "." && n != "..") names.push_back(upper(n));
    insertSorted(dialog, DID_DIRECTORIES, names);
}

// A null pattern lists every file; the names are shown in capitals like those ParseFileName
// produces.
void FillFileListBox(pm::HWND dialog, const char* pattern) {
    std::vector<std::string> names;
    for (const std::string& n : pm::listDirectory("", pattern ? pattern : "*.*", pm::EntryKind::Files))
        names.push_back(upper(n));
    pm::WinSendDlgItemMsg(dialog, DID_FILES, pm::LM_DELETEALL, pm::MPVOID, pm::MPVOID);
    insertSorted(dialog, DID_FILES, names);
}

// Splits a typed text into drive, directory and name, and makes the drive and directory current on
// the way. Those changes stay even when a later part is refused. `out` holds a complete path only
// with PARSE_FILE; with PARSE_MOVED it may hold just the drive's root or be untouched.
short ParseFileName(char* out, const char* typed) {
    std::string t = upper(typed ? typed : "");
    if (t.size() <= 1) return PARSE_MOVED;
    if (t.size() >= 2 && t[1] == ':') {
        if (!std::isalpha(static_cast<unsigned char>(t[0])) ||
            pm::DosSelectDisk(static_cast<unsigned>(t[0] - 'A' + 1)) != pm::NO_ERROR)
            return PARSE_INVALID;
        t.erase(0, 2);
    }
    const std::string drive = std::string(1, pm::currentDrive()) + ":\\";
    copyOut(out, drive);
    if (t.empty()) return PARSE_MOVED;
    const std::size_t first = t.find('\\');
    if (first == std::string::npos) {
        // A directory's name wins over a file's: typing DATA enters DATA when it exists, and
        // otherwise names a file in the current directory.
        if (pm::directoryExists(t)) return pm::DosChDir(t) == pm::NO_ERROR ? PARSE_MOVED : PARSE_INVALID;
        if (t.size() > 12) return PARSE_INVALID;
        copyOut(out, withBackslash(currentPath()) + t);
        return PARSE_FILE;
    }
    if (first == 0 && t.find('\\', 1) == std::string::npos) {
        pm::DosChDir("\\");
        // Reached by a text such as C:\, whose drive part was removed above.
        if (t.size() == 1) return PARSE_MOVED;
        copyOut(out, drive + t.substr(1));
        return PARSE_FILE;
    }
    // For \DATA\REPORT.TXT the last backslash is at 5, which gives directory \DATA and name
    // REPORT.TXT. A text ending in a backslash has an empty name and only moves.
    const std::size_t last = t.rfind('\\');
    const std::string directory = last == 0 ? "\\" : t.substr(0, last), name = t.substr(last + 1);
    if (pm::DosChDir(directory) != pm::NO_ERROR) return PARSE_INVALID;
    if (name.empty()) return PARSE_MOVED;
    if (name.size() > 12) return PARSE_INVALID;
    copyOut(out, withBackslash(currentPath()) + name);
    return PARSE_FILE;
}

// Returns 1 for an invalid name, 0 for a good one. Only the base name's length is tested, 1 to 8
// characters: in C:\DATA\REPORT.TXT the dot is fourth from the end and the walk back stops at the
// backslash, leaving REPORT with 6.
short bInvalidFileName(const char* path) {
    const std::string p = path ? path : "";
    std::size_t end = p.size();  // the base name ends before the extension dot, if any
    for (std::size_t k = 1; k <= 4 && k <= p.size(); ++k)
        if (p[p.size() - k] == '.') {
            end = p.size() - k;
            break;
        }
    std::size_t start = end;
    while (start > 0 && p[start - 1] != ':' && p[start - 1] != '\\') --start;
    const std::size_t length = end - start;
    return length == 0 || length > 8 ? 1 : 0;
}

// Returns 1 when the path may be used. A name without a dot gets the extension, written back into
// `path`, so REPORT with TXT becomes REPORT.TXT; a different extension is refused with a box. The
// comparison is exact, and ParseFileName has already put the typed name in capitals.
short bRightExt(char* path, const char* extension) {
    std::string p = path;
    const std::string ext = extension ? extension : "";
    // The extension is the last component's: a dot in a directory's name does not count.
    const std::size_t component = p.find_last_of(":\\") == std::string::npos ? 0 : p.find_last_of(":\\") + 1;
    const std::size_t dot = p.find('.', component);
    if (dot == std::string::npos) {
        p += "." + ext;
        copyOut(path, p);
    } else if (p.substr(dot + 1) != ext) {
        tell(MSG_WRONG_EXTENSION, ext, pm::MB_OK);
        return 0;
    }
    short result = 1;
    // The question comes up only for an existing file, and its second button, Cancel, is the
    // default, so a hasty Enter does not overwrite.
    if (pm::fileExists(p) && tell(MSG_OVERWRITE, p, pm::MB_OKCANCEL | pm::MB_DEFBUTTON2) == pm::MBID_CANCEL)
        result = 0;
    if (bInvalidFileName(p.c_str())) {
        tell(MSG_INVALID_NAME, p, pm::MB_OK);
        return 0;
    }
    return result;
}

pm::MRESULT OpenDlgProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    pm::MRESULT reply{};
    if (common(hwnd, msg, mp1, mp2, true, &reply)) return reply;
    auto it = dialogs().find(hwnd);
    if (it == dialogs().end()) return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
    FileDialog& d = it->second;
    if (msg == pm::WM_COMMAND && pm::SHORT1FROMMP(mp1) == pm::DID_OK) {
        // A file that does not exist is refused like an invalid name.
        okPressed(hwnd, d, true, [](FileDialog& f) { return pm::fileExists(f.work) ? 1 : -1; });
        return pm::MRESULT{};
    }
    if (msg == pm::WM_CONTROL && pm::SHORT1FROMMP(mp1) == DID_FILES) {
        const std::string item = selectedItem(hwnd, DID_FILES);
        if (item.empty()) return pm::MRESULT{};
        if (pm::SHORT2FROMMP(mp1) == pm::LN_SELECT) pm::WinSetDlgItemText(hwnd, DID_FILENAME, item.c_str());
        // A double click ends the dialog without the existence test of OK, since the name came
        // from the directory listing.
        if (pm::SHORT2FROMMP(mp1) == pm::LN_ENTER && ParseFileName(d.work, item.c_str()) == PARSE_FILE) {
            copyOut(d.buffer, d.work);
            pm::WinDismissDlg(hwnd, 1);
        }
        return pm::MRESULT{};
    }
    return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Has no file list, so beyond what `common` does only OK is handled here; `pattern` holds the
// extension that bRightExt demands.
pm::MRESULT DlgDirProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
    pm::MRESULT reply{};
    if (common(hwnd, msg, mp1, mp2, false, &reply)) return reply;
    auto it = dialogs().find(hwnd);
    if (it == dialogs().end()) return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
    FileDialog& d = it->second;
    if (msg == pm::WM_COMMAND && pm::SHORT1FROMMP(mp1) == pm::DID_OK) {
        // A wrong extension, an invalid name or Cancel on overwriting keeps the dialog open.
        okPressed(hwnd, d, false, [](FileDialog& f) { return bRightExt(f.work, f.pattern.c_str()) ? 1 : 0; });
        return pm::MRESULT{};
    }
    return pm::WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace screens
