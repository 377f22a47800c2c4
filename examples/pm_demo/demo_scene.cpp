/*
 * Builds and runs a small editor scene on one shared Scene object that the window procedures and
 * the public functions reach through scene(). createScene fills it and creates the windows, so it
 * has to run before typeSampleInput or before keys are dispatched. A key or click then arrives in
 * lineProc, which reports it, changes the TextLine through editKey or directly, invalidates the
 * window and moves the cursor; the next WM_PAINT redraws from the stored text. Text is held as
 * single CP862 bytes in reading order, and direction matters only when positions are computed or
 * arrow keys are read.
 */
#include "demo_scene.h"

#include "pm/core/caret.h"
#include "pm/core/focus.h"
#include "pm/core/input.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/bitmap.h"
#include "pm/gpi/cp862.h"
#include "pm/gpi/drawing.h"
#include "pm/gpi/font.h"
#include "pm/gpi/gpi_types.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/screen.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"
#include "pm/os/beep.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace demo {

using namespace pm;  // the demo reads like an application written for the platform

namespace {

// Limits insertion only; overwriting leaves the length unchanged and is allowed in a full line.
constexpr std::size_t kLineCells = 30;

// One byte of text is one character on screen, so caret can be used directly as a byte index. Each
// change to text must leave caret within 0 to text.size(), because placeCaret and editKey pass it
// to substr, erase and insert.
struct TextLine {
    HWND hwnd;
    bool rightToLeft = false;
    std::string text;       // reading order
    std::size_t caret = 0;  // index into text, 0 … size
    bool insert = true;
};

struct Scene {
    HMQ queue = 0;
    SceneOptions options;
    HWND backdrop, windowA, windowB;
    std::array<TextLine, 2> lines;
    std::string status = "Tab: next line   Insert: overwrite   Enter: beep   Esc: quit";
    HBITMAP picture = 0;
};

// The scene is created on the first call and lives until the process ends. Window procedures
// receive only a handle, so this is how they find their state.
Scene& scene() {
    static Scene s;
    return s;
}

// A line's handle is stored only once WinCreateWindow has returned, so a message delivered during
// creation finds no line here, and lineProc hands it to the default procedure.
TextLine* lineOf(HWND hwnd) {
    for (TextLine& l : scene().lines)
        if (l.hwnd == hwnd) return &l;
    return nullptr;
}

void report(const std::string& event) {
    Scene& s = scene();
    // The callback is optional, and calling an empty std::function would throw.
    if (s.options.onEvent) s.options.onEvent(event);
    s.status = "last: " + event;
    // These are the bottom 24 rows, since y grows upwards, and the same strip in which
    // backdropProc draws the status.
    const RECTL bar{0, 0, 800, 24};
    WinInvalidateRect(s.backdrop, &bar, FALSE);
}

// Draws CP862 text from a right edge leftwards, first character rightmost: how right-to-left
// fields lay themselves out (no reordering anywhere in the system).
void drawRightToLeft(HPS hps, LONG right, LONG baseline, const std::string& text) {
    // x is the right edge of the next character. The width is subtracted before drawing because
    // the character is placed by its left end: with right = 100 and widths of 8, the first goes to
    // 92 and the second to 84. Digits get no special treatment, so in "123" the 1 stands
    // rightmost.
    LONG x = right;
    for (char c : text) {
        POINTL box[TXTBOX_COUNT];
        GpiQueryTextBox(hps, 1, &c, TXTBOX_COUNT, box);
        x -= box[TXTBOX_CONCAT].x;
        const POINTL at{x, baseline};
        GpiCharStringAt(hps, &at, 1, &c);
    }
}

// The raised frame: dark bottom and right, light left and top.
void raisedFrame(HPS hps, const RECTL& r) {
    // The black pass outlines the whole rectangle, then the white pass covers the left and top
    // sides, so the order decides who owns the shared corners. The right and top edges of the
    // rectangle are exclusive, hence the - 1. GpiPolyLine starts from the current position, which
    // GpiMove sets.
    GpiSetColor(hps, CLR_BLACK);
    POINTL p{r.xRight - 1, r.yBottom};
    GpiMove(hps, &p);
    const POINTL dark[] = {
        {r.xLeft, r.yBottom}, {r.xLeft, r.yTop - 1}, {r.xRight - 1, r.yTop - 1}, {r.xRight - 1, r.yBottom}};
    GpiPolyLine(hps, 4, dark);
    GpiSetColor(hps, CLR_WHITE);
    p = {r.xLeft, r.yBottom};
    GpiMove(hps, &p);
    const POINTL light[] = {{r.xLeft, r.yTop - 1}, {r.xRight - 1, r.yTop - 1}};
    GpiPolyLine(hps, 2, light);
}

// A small picture in the file format bitmaps come in, read back through the header reader.
HBITMAP makePicture() {
    constexpr int w = 32, h = 16;
    // Bitmap rows are padded to a multiple of four bytes. Here 32 * 3 = 96 already fits, and the
    // file comes to 54 + 96 * 16 = 1590 bytes.
    const std::size_t rowBytes = (w * 3 + 3) / 4 * 4;
    std::vector<BYTE> file(14 + 40 + rowBytes * h, 0);
    // The file format stores numbers low byte first.
    auto put16 = [&file](std::size_t at, unsigned v) { file[at] = BYTE(v), file[at + 1] = BYTE(v >> 8); };
    auto put32 = [&](std::size_t at, unsigned v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    file[0] = 'B', file[1] = 'M';
    put32(2, static_cast<unsigned>(file.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40), put32(18, w), put32(22, h), put16(26, 1), put16(28, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* px = &file[54 + y * rowBytes + x * 3];
            // Rows 2 and 13 are the bars, and the third term is the diagonal between them: y = 7
            // gives (7 - 2) * 16 / 11 = 7, so x = 15. Rows are stored bottom up, so the diagonal
            // rises to the right as in a Z. The bar terms hold for the full row, and inside trims
            // them to columns 8 to 23.
            const bool zed = y == 2 || y == h - 3 || (x - 8 == (y - 2) * 16 / (h - 5) && x >= 8 && x < 24);
            const bool inside = x >= 8 && x < 24 && y >= 2 && y <= h - 3;
            px[0] = zed && inside ? 0x00 : BYTE(0x80 + y * 8);  // blue
            px[1] = zed && inside ? 0xC0 : BYTE(x * 6);         // green
            px[2] = zed && inside ? 0xFF : 0x20;                // red
        }
    BITMAPINFO2 info;
    std::string error;
    // 14 is the offset of the info header within the file. On failure the function returns 0, and
    // windowProc then leaves the picture out.
    if (!readBitmapInfo(file.data(), file.size(), 14, info, &error)) {
        std::fprintf(stderr, "pm_demo: %s\n", error.c_str());
        return 0;
    }
    // Two of the four offset bytes are enough for a value of 54.
    const std::size_t offBits = file[10] | file[11] << 8;
    return GpiCreateBitmap(0, &info.hdr, CBM_INIT, file.data() + offBits, file.size() - offBits, &info);
}

// Painting, cursor placement and the mouse hit test all take their origin from this inset, so they
// agree on where the text begins. With an average width of 8 and an x-height of 6, a 396-wide line
// runs from 4 to 392 and starts 3 above the bottom.
RECTL textArea(HPS hps, const RECTL& r) {
    FONTMETRICS fm;
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    return RECTL{r.xLeft + fm.lAveCharWidth / 2, r.yBottom + fm.lXHeight / 2, r.xRight - fm.lAveCharWidth / 2,
                 r.yTop - fm.lXHeight / 2};
}

// TXTBOX_CONCAT is the point where a following string would start, so this is the advance width
// and not the extent of the ink. That makes prefix widths usable as cursor positions.
LONG widthOf(HPS hps, const std::string& s) {
    POINTL box[TXTBOX_COUNT];
    GpiQueryTextBox(hps, static_cast<LONG>(s.size()), s.data(), TXTBOX_COUNT, box);
    return box[TXTBOX_CONCAT].x;
}

// Places the caret on the line's caret cell: a bar in insert mode, a frame over the character in
// overwrite mode; left edge of the character left to right, right edge right to left.
void placeCaret(TextLine& l) {
    // The cursor is shared by the windows, so a line without the focus must not take it. Such a
    // line gets its cursor later, through WM_SETFOCUS.
    if (WinQueryFocus(HWND_DESKTOP) != l.hwnd) return;
    WindowPS ps(l.hwnd);
    RECTL r;
    WinQueryWindowRect(l.hwnd, &r);
    const RECTL area = textArea(ps.hps(), r);
    FONTMETRICS fm;
    GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    const LONG before = widthOf(ps.hps(), l.text.substr(0, l.caret));
    // At the end of the text there is no character to frame, so the width of a space is used.
    const std::string under = l.caret < l.text.size() ? l.text.substr(l.caret, 1) : std::string(" ");
    const LONG cw = widthOf(ps.hps(), under);
    // The distance is measured from the side where reading starts. With 8-wide characters and
    // caret 3, the cursor stands 24 to the right of the left edge, or 24 to the left of the right
    // edge.
    const LONG x = l.rightToLeft ? area.xRight - before : area.xLeft + before;
    const LONG y = area.yBottom;
    const LONG height = fm.lMaxBaselineExt;
    if (l.insert)
        WinCreateCursor(l.hwnd, x, y, 0, height, CURSOR_FLASH, nullptr);
    else
        WinCreateCursor(l.hwnd, l.rightToLeft ? x - cw : x, y, cw, height, CURSOR_FRAME | CURSOR_FLASH,
                        nullptr);
    WinShowCursor(l.hwnd, TRUE);
}

// Only printable ASCII is shown as itself, which keeps CP862 bytes from 0x80 up out of the log:
// 'H' gives "char 0x48 'H'", while 0x80 gives "char 0x80".
std::string describeChar(USHORT chr) {
    char buf[48];
    if (chr >= 0x20 && chr < 0x7F)
        std::snprintf(buf, sizeof buf, "char 0x%02X '%c'", chr, chr);
    else
        std::snprintf(buf, sizeof buf, "char 0x%02X", chr);
    return buf;
}

std::string vkeyName(USHORT vk) {
    switch (vk) {
        case VK_TAB:
            return "VK_TAB";
        case VK_BACKTAB:
            return "VK_BACKTAB";
        case VK_NEWLINE:
            return "VK_NEWLINE";
        case VK_ENTER:
            return "VK_ENTER";
        case VK_ESC:
            return "VK_ESC";
        case VK_BACKSPACE:
            return "VK_BACKSPACE";
        case VK_DELETE:
            return "VK_DELETE";
        case VK_INSERT:
            return "VK_INSERT";
        case VK_LEFT:
            return "VK_LEFT";
        case VK_RIGHT:
            return "VK_RIGHT";
        case VK_HOME:
            return "VK_HOME";
        case VK_END:
            return "VK_END";
        case VK_SPACE:
            return "VK_SPACE";
        default:
            break;
    }
    // The number comes from the distance to VK_F1, which relies on the function key codes being
    // consecutive.
    if (vk >= VK_F1 && vk <= VK_F12) return "VK_F" + std::to_string(vk - VK_F1 + 1);
    return "VK_0x" + std::to_string(vk);
}

// Returns true when the key belongs to the line, even if it only raised the alarm or changed
// nothing, and false when the caller should treat it as unhandled. Each branch keeps caret within
// the text.
bool editKey(TextLine& l, const CHARMSG& c) {
    // In a right-to-left line the text runs leftwards: Left goes on towards its end.
    const bool forwardKey = l.rightToLeft ? c.vkey == VK_LEFT : c.vkey == VK_RIGHT;
    const bool backKey = l.rightToLeft ? c.vkey == VK_RIGHT : c.vkey == VK_LEFT;
    // The space bar can arrive as a virtual key that also carries a character. Excluding ' ' here
    // lets it fall through to the text branch below; lineProc makes the same test.
    if ((c.fs & KC_VIRTUALKEY) && c.chr != ' ') {
        if (forwardKey) {
            if (l.caret < l.text.size())
                ++l.caret;
            else
                WinAlarm(HWND_DESKTOP, WA_WARNING);
        } else if (backKey) {
            if (l.caret > 0)
                --l.caret;
            else
                WinAlarm(HWND_DESKTOP, WA_WARNING);
        } else if (c.vkey == VK_HOME) {
            l.caret = 0;
        } else if (c.vkey == VK_END) {
            l.caret = l.text.size();
        } else if (c.vkey == VK_BACKSPACE) {
            if (l.caret == 0)
                WinAlarm(HWND_DESKTOP, WA_WARNING);
            else
                l.text.erase(--l.caret, 1);
        } else if (c.vkey == VK_DELETE) {
            // At the end of the text this does nothing and stays silent, unlike Backspace at the
            // start.
            if (l.caret < l.text.size()) l.text.erase(l.caret, 1);
        } else if (c.vkey == VK_INSERT) {
            l.insert = !l.insert;
        } else {
            return false;
        }
        return true;
    }
    // Control codes and values that do not fit in one CP862 byte are refused before the narrowing
    // cast.
    if (!(c.fs & KC_CHAR) || c.chr < 0x20 || c.chr > 0xFF) return false;
    const char ch = static_cast<char>(c.chr);
    // Overwriting "abc" at caret 1 with X gives "aXc" and caret 2. At the end of the text there is
    // nothing to replace, so the character is inserted, subject to the length limit.
    if (!l.insert && l.caret < l.text.size()) {
        l.text[l.caret++] = ch;
    } else if (l.text.size() < kLineCells) {
        l.text.insert(l.caret++, 1, ch);
    } else {
        WinAlarm(HWND_DESKTOP, WA_WARNING);  // the line is full
    }
    return true;
}

MRESULT lineProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    TextLine* l = lineOf(hwnd);
    if (!l) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    const int which = l == &scene().lines[0] ? 0 : 1;
    switch (msg) {
        case WM_PAINT: {
            PaintPS ps(hwnd);
            RECTL r;
            WinQueryWindowRect(hwnd, &r);
            // Each paint starts from a blank field, so characters that were deleted leave no
            // trace.
            WinFillRect(ps.hps(), &r, CLR_WHITE);
            raisedFrame(ps.hps(), r);
            const RECTL area = textArea(ps.hps(), r);
            FONTMETRICS fm;
            GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
            // The text area starts at the cursor's lower edge; the baseline is raised by the
            // descent so that descenders stay above that edge.
            const LONG baseline = area.yBottom + fm.lLowerCaseDescent;
            GpiSetColor(ps.hps(), CLR_DARKBLUE);
            if (l->rightToLeft)
                drawRightToLeft(ps.hps(), area.xRight, baseline, l->text);
            else {
                const POINTL at{area.xLeft, baseline};
                GpiCharStringPosAt(ps.hps(), &at, &area, CHS_CLIP, static_cast<LONG>(l->text.size()),
                                   l->text.data(), nullptr);
            }
            return MRESULT{};
        }
        case WM_SETFOCUS:
            // The low half of mp2 tells whether the focus is arriving or leaving. The losing line
            // gives up the cursor so that the other can create its own.
            if (SHORT1FROMMP(mp2))
                placeCaret(*l);
            else
                WinDestroyCursor(hwnd);
            return MRESULT{};
        case WM_CHAR: {
            const CHARMSG c = charMsg(mp1, mp2);
            // Releases are dropped before the report, so a keystroke is neither logged nor applied
            // a second time.
            if (c.fs & KC_KEYUP) return MRESULT{};
            const bool virtualKey = (c.fs & KC_VIRTUALKEY) && c.chr != ' ';
            report("line " + std::to_string(which) + " " +
                   (virtualKey ? vkeyName(c.vkey) : describeChar(c.chr)));
            if (virtualKey && (c.vkey == VK_TAB || c.vkey == VK_BACKTAB)) {
                // With two lines, 1 - which is both the next and the previous one, so Tab and
                // Backtab can share this branch. The focus change moves the cursor through
                // WM_SETFOCUS.
                WinSetFocus(HWND_DESKTOP, scene().lines[1 - which].hwnd);
                return MRFROMSHORT(1);
            }
            if (virtualKey && (c.vkey == VK_NEWLINE || c.vkey == VK_ENTER)) {
                DosBeep(660, 120);
                return MRFROMSHORT(1);
            }
            if (virtualKey && c.vkey == VK_ESC) {
                // WM_QUIT makes WinGetMsg return false, which ends the program's message loop.
                WinPostQueueMsg(scene().queue, WM_QUIT, MPVOID, MPVOID);
                return MRFROMSHORT(1);
            }
            if (!editKey(*l, c)) return MRESULT{};
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // This has to follow editKey, because the position is computed from the changed text
            // and caret.
            placeCaret(*l);
            return MRFROMSHORT(1);
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON2DOWN: {
            // The coordinates are packed as 16-bit halves, and the cast to SHORT restores the
            // sign: 0xFFFB becomes -5.
            const LONG x = static_cast<SHORT>(SHORT1FROMMP(mp1)), y = static_cast<SHORT>(SHORT2FROMMP(mp1));
            const char* name = msg == WM_BUTTON1DOWN     ? "button1down"
                               : msg == WM_BUTTON1DBLCLK ? "button1dblclk"
                                                         : "button2down";
            report("line " + std::to_string(which) + " " + name + " " + std::to_string(x) + " " +
                   std::to_string(y));
            if (msg == WM_BUTTON2DOWN) {
                l->text.clear();  // the right button empties the line
                l->caret = 0;
            } else {
                // The caret goes to the character under the pointer.
                WindowPS ps(hwnd);
                RECTL r;
                WinQueryWindowRect(hwnd, &r);
                const RECTL area = textArea(ps.hps(), r);
                LONG edge = 0;
                std::size_t i = 0;
                // The loop stops at the first character whose middle lies beyond the pointer, so
                // the caret lands on the nearest boundary. With widths of 8 and an offset of 13,
                // the tests against 4 and 12 fail and 20 succeeds, giving caret 2. An offset
                // before the text gives 0, one past it gives text.size().
                for (; i < l->text.size(); ++i) {
                    const LONG w = widthOf(ps.hps(), l->text.substr(i, 1));
                    // Measuring from the edge where reading starts lets one loop serve both
                    // directions.
                    const LONG offset = l->rightToLeft ? area.xRight - x : x - area.xLeft;
                    if (offset < edge + w / 2) break;
                    edge += w;
                }
                // A double click goes to the end of the line, whatever the hit test found.
                l->caret = msg == WM_BUTTON1DBLCLK ? l->text.size() : i;
            }
            WinInvalidateRect(hwnd, nullptr, FALSE);
            // placeCaret returns at once for a line without the focus, so in that case the focus
            // is requested instead and WM_SETFOCUS places the cursor.
            if (WinQueryFocus(HWND_DESKTOP) == hwnd)
                placeCaret(*l);
            else
                WinSetFocus(HWND_DESKTOP, hwnd);
            return MRFROMSHORT(1);
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Both framed windows share this procedure and are told apart by handle: windowA gets the
// left-to-right content, and the other gets the Hebrew text.
MRESULT windowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Scene& s = scene();
    PaintPS ps(hwnd);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    WinFillRect(ps.hps(), &r, CLR_PALEGRAY);
    RECTL title{r.xLeft + 1, r.yTop - 22, r.xRight - 1, r.yTop - 1};
    WinFillRect(ps.hps(), &title, CLR_DARKBLUE);
    raisedFrame(ps.hps(), r);
    FONTMETRICS fm;
    GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    GpiSetColor(ps.hps(), CLR_BLACK);
    if (hwnd == s.windowA) {
        RECTL t = title;
        t.xLeft += 6;
        WinDrawText(ps.hps(), -1, "Left to right", &t, CLR_WHITE, CLR_DARKBLUE, DT_LEFT | DT_VCENTER);
        const POINTL label{12, r.yTop - 46};
        GpiCharStringAt(ps.hps(), &label, 10, "Type here:");
        // The 32 x 16 picture stretched five times over, and a box around it.
        const POINTL pts[4] = {{12, 12}, {172, 92}, {0, 0}, {32, 16}};
        // The first two points are the target corners and the last two the source corners. A
        // picture that could not be made is skipped silently, while a failed copy raises the
        // alarm.
        if (s.picture && GpiWCBitBlt(ps.hps(), s.picture, 4, pts, ROP_SRCCOPY, BBO_IGNORE) != GPI_OK)
            WinAlarm(HWND_DESKTOP, WA_WARNING);
        GpiSetColor(ps.hps(), CLR_DARKGRAY);
        POINTL corner{11, 11};
        GpiMove(ps.hps(), &corner);
        corner = {172, 92};
        GpiBox(ps.hps(), DRO_OUTLINE, &corner, 0, 0);
        RECTL note{186, 12, r.xRight - 10, 92};
        const char* text = "A bitmap of 32 x 16 pels stretched to 160 x 80 by dropping and repeating rows.";
        const char* p = text;
        GpiSetColor(ps.hps(), CLR_BLACK);
        // Each pass draws one line of words and returns how many characters it used; p moves on by
        // that count and the top of the box drops by a line. With a line height of 16, the 80-high
        // box holds five lines.
        while (*p && note.yTop - note.yBottom >= fm.lMaxBaselineExt) {
            const LONG used =
                WinDrawText(ps.hps(), -1, p, &note, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_TOP | DT_WORDBREAK);
            // Without progress the same words would be drawn again on the next line, and a
            // negative count would move p in front of the string.
            if (used <= 0) break;
            p += used;
            note.yTop -= fm.lMaxBaselineExt;
        }
    } else {
        GpiSetColor(ps.hps(), CLR_WHITE);
        // The baseline centres the line in the title bar: with a bar 21 high, a line height of 16
        // and a descender of 4, it lies (21 - 16) / 2 + 4 = 6 above the bar's lower edge. The
        // conversion to CP862 is needed because drawRightToLeft measures and draws byte by byte.
        drawRightToLeft(
            ps.hps(), title.xRight - 6,
            title.yBottom + (title.yTop - title.yBottom - fm.lMaxBaselineExt) / 2 + fm.lMaxDescender,
            utf8ToCp862("חלון מימין לשמאל"));
        GpiSetColor(ps.hps(), CLR_BLACK);
        drawRightToLeft(ps.hps(), r.xRight - 12, r.yTop - 46, utf8ToCp862("כתבו כאן:"));
        GpiSetColor(ps.hps(), CLR_DARKRED);
        drawRightToLeft(ps.hps(), r.xRight - 12, 40, utf8ToCp862("שלום עולם - אותיות מימין לשמאל"));
    }
    return MRESULT{};
}

MRESULT backdropProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Scene& s = scene();
    PaintPS ps(hwnd);
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    // The background: an 8 x 8 checked pattern made a pattern set and copied over the window.
    std::vector<BYTE> bits(8 * 4, 0);
    // One-bit rows are also padded to four bytes, so only the first byte of each holds pels.
    // Alternate rows are shifted by one pel to make the checks.
    for (int y = 0; y < 8; ++y) bits[y * 4] = (y % 2) ? 0x55 : 0xAA;
    BITMAPINFO2 info;
    info.hdr.cx = info.hdr.cy = 8;
    info.hdr.cBitCount = 1;
    info.argbColor = {RGB2{0x80, 0x5A, 0x2A, 0}, RGB2{0x96, 0x6E, 0x3C, 0}};
    const HBITMAP tile = GpiCreateBitmap(ps.hps(), &info.hdr, CBM_INIT, bits.data(), bits.size(), &info);
    GpiSetBitmapId(ps.hps(), tile, 88);
    GpiSetPatternSet(ps.hps(), 88);
    // The fill starts at y = 24 to leave the status strip alone. A pattern copy needs no source,
    // so the source space is 0.
    const POINTL pts[3] = {{0, 24}, {r.xRight, r.yTop}, {0, 0}};
    GpiBitBlt(ps.hps(), 0, 3, pts, ROP_PATCOPY, BBO_IGNORE);
    // The cleanup runs in reverse order: the pattern is deselected, its id released and then the
    // bitmap deleted, so that no id is left naming a deleted bitmap. The tile is made anew for
    // each paint.
    GpiSetPatternSet(ps.hps(), LCID_DEFAULT);
    GpiDeleteSetId(ps.hps(), 88);
    GpiDeleteBitmap(tile);
    RECTL bar{0, 0, r.xRight, 24};
    // DT_ERASERECT clears the strip first, so a short status leaves nothing of a longer one
    // behind.
    WinDrawText(ps.hps(), static_cast<LONG>(s.status.size()), s.status.data(), &bar, CLR_BLACK, CLR_PALEGRAY,
                DT_LEFT | DT_VCENTER | DT_ERASERECT);
    RECTL heading{0, r.yTop - 40, r.xRight, r.yTop - 10};
    WinDrawText(ps.hps(), -1, "ZEPHON window system", &heading, CLR_WHITE, CLR_BLACK, DT_CENTER | DT_VCENTER);
    return MRESULT{};
}

}  // namespace

void createScene(HMQ queue, const SceneOptions& options) {
    Scene& s = scene();
    s.queue = queue;
    s.options = options;
    // The font is set before the windows exist and before the metrics are read, since the line
    // height below is derived from it.
    if (options.fixedFont) setDefaultFont(makeFixedTestFont({}));
    WinRegisterClass(0, "DemoBackdrop", backdropProc, 0, 0);
    WinRegisterClass(0, "DemoWindow", windowProc, 0, 0);
    WinRegisterClass(0, "DemoLine", lineProc, 0, 0);
    s.picture = makePicture();
    const LONG w = screen().width(), h = screen().height();
    s.backdrop = WinCreateWindow(HWND_DESKTOP, "DemoBackdrop", "", WS_VISIBLE, 0, 0, w, h, HWND_DESKTOP,
                                 HWND_BOTTOM, 1, nullptr, nullptr);
    // Positions count from the bottom left. On an 800 x 600 screen this window spans y 280 to 530
    // and the second one 80 to 280, so they do not overlap. WS_CLIPCHILDREN keeps the full
    // background fill in windowProc from painting over the text line inside.
    s.windowA = WinCreateWindow(HWND_DESKTOP, "DemoWindow", "Left to right", WS_VISIBLE | WS_CLIPCHILDREN, 40,
                                h - 320, 420, 250, HWND_DESKTOP, HWND_TOP, 2, nullptr, nullptr);
    s.windowB = WinCreateWindow(HWND_DESKTOP, "DemoWindow", "Right to left", WS_VISIBLE | WS_CLIPCHILDREN,
                                w - 460, h - 520, 420, 200, HWND_DESKTOP, HWND_TOP, 3, nullptr, nullptr);
    FONTMETRICS fm;
    {
        WindowPS ps(s.backdrop);
        GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);
    }
    // textArea takes away half the x-height at the top and at the bottom, which leaves the full
    // line height plus the descent for text and cursor.
    const LONG lineHeight = fm.lMaxBaselineExt + fm.lLowerCaseDescent + fm.lXHeight;
    s.lines[0].hwnd = WinCreateWindow(s.windowA, "DemoLine", "", WS_VISIBLE, 12, 250 - 90, 396, lineHeight,
                                      s.windowA, HWND_TOP, 10, nullptr, nullptr);
    s.lines[1].hwnd = WinCreateWindow(s.windowB, "DemoLine", "", WS_VISIBLE, 12, 200 - 90, 396, lineHeight,
                                      s.windowB, HWND_TOP, 11, nullptr, nullptr);
    s.lines[1].rightToLeft = true;
    // The focus comes last, because lineProc can place the cursor only once the line's handle is
    // stored in the scene.
    WinSetFocus(HWND_DESKTOP, s.lines[0].hwnd);
}

// This only injects the keys; the caller must dispatch messages before lineText shows the result.
// The first line ends with caret 12 of 13 after Left, and the second ends in overwrite mode with
// caret 0.
void typeSampleInput() {
    for (char c : std::string("Hello, ZEPHON")) injectKeystroke(0, static_cast<unsigned char>(c));
    injectKeystroke(VK_LEFT, 0);
    injectKeystroke(VK_TAB, 0x09);
    for (char c : utf8ToCp862("שלום 123"))
        injectKeystroke(c == ' ' ? VK_SPACE : 0, static_cast<unsigned char>(c));
    injectKeystroke(VK_INSERT, 0);  // overwrite mode: the frame caret over the first letter
    injectKeystroke(VK_HOME, 0);
}

std::string lineText(int line) {
    return scene().lines[static_cast<std::size_t>(line & 1)].text;
}

}  // namespace demo
