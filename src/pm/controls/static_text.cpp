/*
 * Paints static controls: text, group boxes, icons, filled rectangles and frames, chosen by the
 * primary style bits. The text and colours are read from the window at each paint, so the only
 * state kept per window is an icon handle set by SM_SETHANDLE. Icons outside the system range go
 * through a painter shared by all these controls, which other code installs with setIconPainter().
 */
#include "pm/controls/static_text.h"

#include <cstdlib>
#include <string>

#include "pm/controls/control_paint.h"
#include "pm/controls/control_state.h"
#include "pm/controls/controls.h"
#include "pm/core/messages.h"
#include "pm/core/pointer.h"
#include "pm/core/queue.h"
#include "pm/core/update.h"
#include "pm/core/window.h"
#include "pm/gpi/text.h"
#include "pm/gpi/window_paint.h"

namespace pm {

namespace {

struct StaticState {
    HPOINTER icon = 0;
};

ControlStates<StaticState>& states() {
    static ControlStates<StaticState> s;
    return s;
}

// Null until setIconPainter() is called; paintIcon() draws a plain outline in the meantime.
IconPainter iconPainter = nullptr;

// "#13" -> 13: how templates name the icon of an icon static.
HPOINTER iconFromText(const std::string& text) {
    // Zero means no icon. Parsing stops at the first non-digit, so "#12ab" gives 12 and "#ab"
    // gives 0.
    if (text.size() < 2 || text[0] != '#') return 0;
    return static_cast<HPOINTER>(std::strtoul(text.c_str() + 1, nullptr, 10));
}

// Single-line text is drawn in one call with its alignment intact. Wrapped text, or text with a
// line end, is drawn row by row, each call's return value telling how many characters to move on.
void drawLines(HPS hps, const std::string& text, RECTL area, LONG fore, LONG back, ULONG flags) {
    const LONG line = controlLineHeight();
    const bool several = (flags & DT_WORDBREAK) || text.find('\n') != std::string::npos;
    if (!several) {
        WinDrawText(hps, static_cast<LONG>(text.size()), text.data(), &area, fore, back, flags);
        return;
    }
    std::size_t at = 0;
    RECTL row = area;
    // The last row may hang below the area by up to half a line. With 16-pixel lines, an area 40
    // high gets three rows, the third half outside, while one 39 high gets two.
    while (at < text.size() && row.yTop - line >= area.yBottom - line / 2) {
        row.yBottom = row.yTop - line;
        // Vertical alignment is replaced by DT_TOP because each row has its own one-line
        // rectangle, so text of several rows starts at the top whatever the style asks.
        const LONG drawn = WinDrawText(hps, static_cast<LONG>(text.size() - at), text.data() + at, &row, fore,
                                       back, (flags & ~(DT_VCENTER | DT_BOTTOM)) | DT_TOP);
        // Without this stop, a call that consumes nothing would repeat the same text on every
        // remaining row.
        if (drawn <= 0) break;
        // The blanks after a break are skipped too, so the next row does not begin with them.
        at += static_cast<std::size_t>(drawn);
        while (at < text.size() && text[at] == ' ') ++at;
        row.yTop -= line;
    }
}

void paint(HWND hwnd, StaticState& s) {
    PaintPS ps(hwnd);
    if (!ps) return;
    RECTL r;
    WinQueryWindowRect(hwnd, &r);
    const ULONG style = WinQueryWindowULong(hwnd, QWL_STYLE);
    // The mask is needed because the DT_ text flags share the style word with the kind.
    const ULONG kind = style & SS_PRIMARYSTYLES;
    const bool disabled = isWindowInputDisabled(hwnd);
    const LONG back = presColorIndex(hwnd, PP_BACKGROUNDCOLORINDEX, kFaceColor);
    const LONG fore = presColorIndex(hwnd, PP_FOREGROUNDCOLORINDEX, CLR_BLACK);
    const std::string text = windowText(hwnd);
    switch (kind) {
        case SS_TEXT: {
            fillRect(ps.hps(), r, back);
            // The text flags are the DT_ bits of the style's low word.
            const ULONG flags = (style & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_MNEMONIC |
                                          DT_WORDBREAK | DT_HALFTONE | DT_UNDERSCORE | DT_STRIKEOUT)) |
                                (disabled ? DT_HALFTONE : 0);
            drawLines(ps.hps(), text, r, fore, back, flags);
            return;
        }
        case SS_GROUPBOX: {
            fillRect(ps.hps(), r, back);
            const LONG line = controlLineHeight();
            // Lowering the top edge by half a line makes it run through the middle of the label:
            // in a box 100 high with 16-pixel lines, the edge is at 92 and the label spans 84 to
            // 100.
            RECTL frame{r.xLeft, r.yBottom, r.xRight, r.yTop - line / 2};
            outlineRect(ps.hps(), frame, kShadowColor);
            // The light outline is shifted one pixel right and down, then the dark one is drawn
            // again up and to the left. The order matters, as the later outline wins where they
            // cross, giving an etched line.
            outlineRect(ps.hps(), {frame.xLeft + 1, frame.yBottom, frame.xRight, frame.yTop - 1},
                        kLightColor);
            outlineRect(ps.hps(), {frame.xLeft, frame.yBottom + 1, frame.xRight - 1, frame.yTop},
                        kShadowColor);
            if (!text.empty()) {
                RECTL label{r.xLeft + 6, r.yTop - line, r.xRight - 6, r.yTop};
                // DT_QUERYEXTENT writes the measured size into the rectangle it is given, so a
                // copy is used and label keeps the full width for drawing.
                RECTL extent = label;
                WinDrawText(ps.hps(), -1, text.c_str(), &extent, fore, back, DT_MNEMONIC | DT_QUERYEXTENT);
                // Erases the frame behind the label, with 2 pixels spare on each side; it has to
                // come after the outlines and before the text.
                fillRect(ps.hps(), {extent.xLeft - 2, label.yBottom, extent.xRight + 2, label.yTop}, back);
                WinDrawText(ps.hps(), -1, text.c_str(), &label, fore, back,
                            DT_MNEMONIC | (disabled ? DT_HALFTONE : 0));
            }
            return;
        }
        case SS_ICON:
        case SS_SYSICON: {
            fillRect(ps.hps(), r, back);
            // A handle from SM_SETHANDLE takes precedence over the number in the window text;
            // setting it to 0 brings the text's number back.
            const HPOINTER icon = s.icon ? s.icon : iconFromText(text);
            // An SS_ICON whose number falls in the system icon range is drawn as a system icon
            // too, so a template can name one by number.
            if (kind == SS_SYSICON || (icon >= SPTR_ICONINFORMATION && icon <= SPTR_ICONWARNING))
                drawSystemIcon(ps.hps(), r, static_cast<LONG>(icon));
            else
                paintIcon(ps.hps(), r, icon);
            return;
        }
        case SS_FGNDRECT:
        case SS_HALFTONERECT:
        case SS_BKGNDRECT:
            fillRect(ps.hps(), r, kind == SS_FGNDRECT ? fore : kind == SS_HALFTONERECT ? kShadowColor : back);
            return;
        case SS_FGNDFRAME:
        case SS_HALFTONEFRAME:
        case SS_BKGNDFRAME:
            outlineRect(ps.hps(), r,
                        kind == SS_FGNDFRAME       ? fore
                        : kind == SS_HALFTONEFRAME ? kShadowColor
                                                   : back);
            return;
        // An unhandled kind still gets its background, so no old pixels remain.
        default:
            fillRect(ps.hps(), r, back);
            return;
    }
}

}  // namespace

void setIconPainter(IconPainter painter) {
    iconPainter = painter;
}

// A zero handle never reaches the painter; it gets the same outline as a missing painter.
void paintIcon(ULONG hps, const RECTL& rect, HPOINTER icon) {
    if (iconPainter && icon) {
        iconPainter(hps, rect, icon);
        return;
    }
    outlineRect(hps, rect, kShadowColor);
}

MRESULT StaticWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            states().create(hwnd);
            return MRESULT{};
        case WM_DESTROY:
            states().destroy(hwnd);
            return MRESULT{};
        case WM_PAINT:
            // With no state there is nothing to draw, but the area must still be validated, or the
            // window would keep being sent WM_PAINT.
            if (StaticState* s = states().find(hwnd))
                paint(hwnd, *s);
            else
                WinValidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case WM_QUERYDLGCODE:
            return MRFROMLONG(DLGC_STATIC);
        case WM_ENABLE:
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRESULT{};
        case SM_SETHANDLE:
            if (StaticState* s = states().find(hwnd)) {
                // Only the handle is stored; the previous icon is not destroyed here or at
                // WM_DESTROY, so its lifetime stays with the caller.
                s->icon = LONGFROMMP(mp1);
                WinInvalidateRect(hwnd, nullptr, FALSE);
            }
            return MRFROMLONG(TRUE);
        case SM_QUERYHANDLE:
            // Gives 0 for an icon named only by the window text, because that number is worked out
            // at paint time and not stored.
            if (StaticState* s = states().find(hwnd)) return MRFROMLONG(s->icon);
            return MRESULT{};
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace pm
