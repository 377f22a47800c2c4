/*
 * Shows modal message boxes and describes the open one to callers. WinMessageBox turns the style
 * bits into a button list and an icon, wraps and measures the text, builds a frame with child
 * controls from those measures, then waits in the modal loop. MessageBoxProc ends that loop with
 * the chosen id, and WinMessageBox destroys the frame. The table behind boxes() links the two: the
 * record must be there before the loop runs, and WM_DESTROY removes it. innermostOpenBox reads the
 * same table but also handles dialogs that have no record.
 */
#include "pm/dialogs/message_box.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pm/controls/button.h"
#include "pm/controls/control_paint.h"
#include "pm/controls/controls.h"
#include "pm/controls/frame.h"
#include "pm/controls/static_text.h"
#include "pm/core/focus.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/trace.h"
#include "pm/core/window.h"
#include "pm/dialogs/dialog.h"
#include "pm/dialogs/trace_text.h"

namespace pm {

namespace {

struct ButtonSpec {
    USHORT id;
    PCSZ text;
};

// The low four bits pick the set. MB_OK is 0 and, like values without a case, ends in the default,
// so the list is never empty; WinMessageBox relies on that when it counts gaps and picks a default
// button. List order is the left-to-right order on screen, with Help last.
std::vector<ButtonSpec> buttonsOf(ULONG style) {
    std::vector<ButtonSpec> b;
    switch (style & 0x000f) {
        case MB_OKCANCEL:
            b = {{MBID_OK, "OK"}, {MBID_CANCEL, "Cancel"}};
            break;
        case MB_RETRYCANCEL:
            b = {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "Cancel"}};
            break;
        case MB_ABORTRETRYIGNORE:
            b = {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
            break;
        case MB_YESNO:
            b = {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
            break;
        case MB_YESNOCANCEL:
            b = {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "Cancel"}};
            break;
        case MB_CANCEL:
            b = {{MBID_CANCEL, "Cancel"}};
            break;
        case MB_ENTER:
            b = {{MBID_ENTER, "~Enter"}};
            break;
        case MB_ENTERCANCEL:
            b = {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "Cancel"}};
            break;
        default:
            b = {{MBID_OK, "OK"}};
            break;
    }
    if (style & MB_HELP) b.push_back({MBID_HELP, "Help"});
    return b;
}

// Returns 0 for no icon, which WinMessageBox takes as no icon column and no icon control.
LONG iconOf(ULONG style) {
    switch (style & 0x00f0) {
        case MB_ICONQUESTION:
            return SPTR_ICONQUESTION;
        case MB_ICONEXCLAMATION:
            return SPTR_ICONWARNING;
        case MB_ICONASTERISK:
            return SPTR_ICONINFORMATION;
        case MB_ICONHAND:
            return SPTR_ICONERROR;
        default:
            return 0;
    }
}

// Holds the text as the caller gave it, before wrapping, and the buttons whose ids count as
// answers. The labels can stay bare pointers because they point to string literals.
struct BoxState {
    std::string text;
    std::vector<ButtonSpec> buttons;
};

std::unordered_map<HWND, BoxState>& boxes() {
    static std::unordered_map<HWND, BoxState> b;
    return b;
}

// The lines the text breaks into at `width` pixels: at line ends, and at a run of blanks, which the
// break swallows. Every other character stays, the blanks a line starts with included (a right-to-
// left field's text starts with its trailing blanks); a word wider than the box is cut where it fits.
std::vector<std::string> wrap(const std::string& text, LONG width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass handles one line of the source and pushes at least one result line, so an empty
    // text still gives one empty line.
    for (;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        std::size_t at = start;
        bool broke = false;  // the line was started by a break: blanks there are swallowed
        while (at < end) {
            std::size_t wordStart = at;
            while (wordStart < end && text[wordStart] == ' ') ++wordStart;
            std::size_t wordEnd = wordStart;
            while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
            const std::string blanks = broke && line.empty() ? "" : text.substr(at, wordStart - at);
            std::string word = text.substr(wordStart, wordEnd - wordStart);
            // With room for five equal characters, "aa bb cc" first collects "aa bb". Adding " cc"
            // would not fit, so that line is pushed and the scan resumes at "cc" with the blank
            // dropped.
            if (!line.empty() && controlTextWidth(line + blanks + word) > width) {
                lines.push_back(line);
                line.clear();
                broke = true;
                at = wordStart;
                continue;
            }
            line += blanks;
            // A word alone wider than the box: as much as fits, the rest on the next lines.
            while (!word.empty() && controlTextWidth(line + word) > width) {
                std::size_t fit = 0;
                while (fit < word.size() && controlTextWidth(line + word.substr(0, fit + 1)) <= width) ++fit;
                // An empty line takes at least one character even if that is wider than the box;
                // otherwise the word would never get shorter and the loop would not end.
                if (fit == 0 && line.empty()) fit = 1;
                line += word.substr(0, fit);
                word.erase(0, fit);
                lines.push_back(line);
                line.clear();
                broke = true;
            }
            line += word;
            at = wordEnd;
        }
        lines.push_back(line);
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Turns button commands into the result of the modal loop. The lookup may find nothing, since
// messages can arrive before WinMessageBox has stored the record.
MRESULT MessageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto it = boxes().find(hwnd);
    switch (msg) {
        case WM_COMMAND: {
            if (it == boxes().end()) return MRESULT{};
            const USHORT id = SHORT1FROMMP(mp1);
            const auto& b = it->second.buttons;
            const bool known =
                std::any_of(b.begin(), b.end(), [&](const ButtonSpec& s) { return s.id == id; });
            // An id that matches no button is swallowed instead of going to WinDefDlgProc, so Esc
            // leaves a Yes/No box open.
            if (known) {
                WinDismissDlg(hwnd, id);
            } else if (id == DID_CANCEL && b.size() == 1) {
                // Esc in a one-button box answers that button.
                WinDismissDlg(hwnd, b.front().id);
            }
            return MRESULT{};
        }
        // The Help button carries BS_HELP and so reports through WM_HELP, not WM_COMMAND; this
        // case gives it an answer too.
        case WM_HELP:
            WinDismissDlg(hwnd, MBID_HELP);
            return MRESULT{};
        // The table is keyed by window handle, so the record must go with its window, or a later
        // window with the same handle would inherit it.
        case WM_DESTROY:
            boxes().erase(hwnd);
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

std::string answerName(ULONG answer) {
    switch (answer) {
        case MBID_OK:
            return "OK";
        case MBID_CANCEL:
            return "Cancel";
        case MBID_ABORT:
            return "Abort";
        case MBID_RETRY:
            return "Retry";
        case MBID_IGNORE:
            return "Ignore";
        case MBID_YES:
            return "Yes";
        case MBID_NO:
            return "No";
        case MBID_HELP:
            return "Help";
        case MBID_ENTER:
            return "Enter";
        default:
            return "error";
    }
}

std::string withoutMnemonic(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '~') out += c;
    return out;
}

}  // namespace

// Works for any modal dialog, not just message boxes: the last entry of the open list is taken as
// the innermost, and its push buttons are collected from its child windows.
std::optional<OpenBox> innermostOpenBox() {
    const std::vector<HWND> open = openModalDialogs();
    if (open.empty()) return std::nullopt;
    const HWND dlg = open.back();
    OpenBox box;
    box.hwnd = dlg;
    box.title = windowText(dlg);
    auto it = boxes().find(dlg);
    // A message box reports the caller's unwrapped text, without the line breaks added for
    // display; other dialogs have no record and are read from their controls.
    box.text = it != boxes().end() ? it->second.text : dialogReadableText(dlg);
    std::vector<HWND> children = childWindows(dlg);
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
        char cls[8] = {};
        WinQueryClassName(*c, sizeof cls, cls);
        if (std::string(cls) != WC_BUTTON) continue;
        // The mask leaves only the button kind, so BS_DEFAULT or BS_HELP does not hide a push
        // button, while check boxes and radio buttons are skipped.
        if ((WinQueryWindowULong(*c, QWL_STYLE) & BS_PRIMARYSTYLES) != BS_PUSHBUTTON) continue;
        box.buttons.push_back({withoutMnemonic(windowText(*c)), *c});
    }
    return box;
}

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
    const std::string text = pszText ? pszText : "";
    const std::string caption = pszCaption ? pszCaption : "";
    if (!hwndParent) hwndParent = HWND_DESKTOP;
    // An owner of 0 is allowed, but a handle that names no window is not. The failure is traced as
    // well, so a box that never appeared still leaves a line.
    if (!WinIsWindow(0, hwndParent) || (hwndOwner && !WinIsWindow(0, hwndOwner))) {
        traceLine("msgbox " + traceQuoted(caption) + " " + traceQuoted(text) + " -> error (no such window)");
        return MBID_ERROR;
    }
    const std::vector<ButtonSpec> buttons = buttonsOf(flStyle);
    const LONG icon = iconOf(flStyle);

    // Layout in pixels: margins, the icon at the left, the text beside it, the buttons centred below.
    const LONG pad = 10, gap = 8, iconSize = icon ? 32 : 0;
    const LONG line = controlLineHeight();
    RECTL screen;
    WinQueryWindowRect(hwndParent, &screen);
    // The text may use six tenths of the parent's width less the icon, but at least 120 pixels. A
    // parent 640 wide with an icon gives 384 - 32 = 352.
    const LONG maxText = std::max<LONG>(120, (screen.xRight - screen.xLeft) * 6 / 10 - iconSize);
    const std::vector<std::string> lines = wrap(text, maxText);
    LONG textWidth = 0;
    for (const std::string& l : lines) textWidth = std::max(textWidth, controlTextWidth(l));
    const LONG textHeight = static_cast<LONG>(lines.size()) * line;
    const LONG buttonHeight = line + 12;
    std::vector<LONG> widths;
    LONG buttonsWidth = 0;
    for (const ButtonSpec& b : buttons) {
        // Measured without the mnemonic marker. A 40-pixel label gives 64 and is raised to 72; a
        // 60-pixel label gives 84.
        widths.push_back(std::max<LONG>(72, controlTextWidth(withoutMnemonic(b.text)) + 24));
        buttonsWidth += widths.back();
    }
    buttonsWidth += gap * static_cast<LONG>(buttons.size() - 1);
    const LONG captionWidth = controlTextWidth(caption) + 2 * pad;
    const LONG bodyWidth = (icon ? iconSize + gap : 0) + textWidth;
    // The widest of body, button row, caption and 160 decides, plus a margin on each side, so the
    // area is at least 180 wide.
    const LONG cx = std::max({bodyWidth, buttonsWidth, captionWidth, LONG{160}}) + 2 * pad;
    const LONG bodyHeight = std::max(textHeight, iconSize);
    // With a line height of 16, one line of text and an icon, this is 10 + 28 + 10 + 32 + 10 = 90.
    const LONG cy = pad + buttonHeight + pad + bodyHeight + pad;

    ULONG frameFlags = FCF_TITLEBAR | FCF_DLGBORDER;
    const HWND box =
        createDialogFrame(hwndParent, hwndOwner, MessageBoxProc, caption.c_str(), frameFlags, cx, cy);
    if (!box) {
        traceLine("msgbox " + traceQuoted(caption) + " " + traceQuoted(text) + " -> error (cannot create)");
        return MBID_ERROR;
    }
    WinSetWindowUShort(box, QWS_ID, static_cast<USHORT>(idWindow));
    setFrameMovable(box, (flStyle & MB_MOVEABLE) != 0);
    setDialogSystemModal(box, (flStyle & MB_SYSTEMMODAL) != 0);
    setDialogTraced(box, false);
    // Must be stored before the modal loop starts, because MessageBoxProc ignores commands for a
    // box without a record.
    boxes()[box] = BoxState{text, buttons};

    const RECTL client = frameClientRect(box);
    // The y axis runs upwards, so controls are placed by their bottom edge: subtracting each
    // height from bodyTop lines up the tops of icon and text.
    const LONG bodyTop = client.yTop - pad;
    LONG textLeft = client.xLeft + pad;
    if (icon) {
        const std::string name = "#" + std::to_string(icon);
        WinCreateWindow(box, WC_STATIC, name.c_str(), WS_VISIBLE | SS_SYSICON, textLeft, bodyTop - iconSize,
                        iconSize, iconSize, box, HWND_TOP, 0xffff, nullptr, nullptr);
        textLeft += iconSize + gap;
    }
    // The text goes broken into the lines measured here, so the static shows exactly those.
    WinCreateWindow(box, WC_STATIC, joinedLines(lines).c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP,
                    textLeft, bodyTop - textHeight, textWidth + 1, textHeight, box, HWND_TOP, 0xfffe, nullptr,
                    nullptr);
    // MB_DEFBUTTON3 wins if both bits are set. An index past the end, such as the third button of
    // an OK/Cancel box, falls back to the first, so the loop below always meets the default
    // button.
    std::size_t defaultIndex = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    if (defaultIndex >= buttons.size()) defaultIndex = 0;
    // In a client area 180 wide, two 72-pixel buttons and their gap take 152, so the row starts 14
    // pixels in.
    LONG x = client.xLeft + (client.xRight - client.xLeft - buttonsWidth) / 2;
    HWND defaultButton;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button opens a group, which makes the whole row one group for the arrow
        // keys.
        ULONG style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == 0 ? WS_GROUP : 0);
        if (buttons[i].id == MBID_HELP) style |= BS_HELP;
        if (i == defaultIndex) style |= BS_DEFAULT;
        const HWND b =
            WinCreateWindow(box, WC_BUTTON, buttons[i].text, style, x, client.yBottom + pad, widths[i],
                            buttonHeight, box, HWND_TOP, buttons[i].id, nullptr, nullptr);
        if (i == defaultIndex) defaultButton = b;
        x += widths[i] + gap;
    }
    startDialog(box, nullptr);
    WinSetFocus(HWND_DESKTOP, defaultButton);

    std::string names;
    for (const ButtonSpec& b : buttons) names += (names.empty() ? "" : ",") + withoutMnemonic(b.text);
    // Written before the loop, since WinProcessDlg does not return until the box is dismissed.
    traceLine("msgbox open " + traceQuoted(caption) + " " + traceQuoted(text) + " buttons=" + names +
              ((flStyle & MB_SYSTEMMODAL) ? " system-modal" : ""));
    const ULONG answer = WinProcessDlg(box);
    traceLine("msgbox answer " + answerName(answer) + " " + traceQuoted(caption));
    // Dismissing ends the loop but leaves the window in place, so it is destroyed here; the
    // resulting WM_DESTROY drops the record.
    WinDestroyWindow(box);
    return answer == DID_ERROR ? MBID_ERROR : answer;
}

}  // namespace pm
