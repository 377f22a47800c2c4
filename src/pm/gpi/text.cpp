/*
 * Draws and measures single lines of text in a presentation space. The character-string calls
 * share charStringAt, which writes from a given point and normally moves the current position to
 * the pen's end; WinDrawText picks one line, aligns it in a rectangle and returns how many bytes
 * it used, so that a caller can loop. Both paths draw through drawRun with two clips, one for the
 * cells' background and a taller one for the glyphs. The Raster is closed before noteDrawn, so
 * cairo knows of the changes before displays do.
 */
#include "pm/gpi/text.h"

#include "pm/gpi/colors.h"
#include "pm/gpi/presentation_space.h"
#include "pm/gpi/raster.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace pm {
namespace {

struct TextStyle {
    std::uint32_t fore = 0;
    Mix foreMix = Mix::Overpaint;
    std::uint32_t back = 0xFFFFFF;
    Mix backMix = Mix::LeaveAlone;
};

// The clip of the glyphs themselves for a clip rectangle: left and right the rectangle's, up and
// down never less than the font's whole ascent and descent around the baseline. A field's text area
// is lower than the line (it stops short of the dots of i and j and the points above Hebrew
// letters); the character cells are erased within the rectangle only.
ClipRegion inkClip(const ClipRegion& within, PixelRect box, const FONTMETRICS& m, int baseline) {
    // With the baseline at 20, ascent 12 and descent 4, a box of rows [18, 30) grows to [16, 32).
    // The result is still cut by `within`, so glyphs cannot leave the space's own clip.
    box.y0 = std::min(box.y0, baseline - m.lMaxDescender);
    box.y1 = std::max(box.y1, baseline + m.lMaxAscender);
    ClipRegion clip = within;
    clip.intersect(box);
    return clip;
}

// Draws bytes from the pen (device x) on the baseline (device y, the lowest row above it), the
// cells' background within `clip`, the glyphs within `ink`; returns the pen's end.
int drawRun(Raster& r, const ClipRegion& clip, const ClipRegion& ink, const Font& font, int pen, int baseline,
            const char* text, LONG count, const LONG* advances, const TextStyle& style) {
    const FONTMETRICS& m = font.metrics();
    for (LONG i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const Glyph& g = font.glyph(byte);
        const int advance = advances ? advances[i] : g.advance;
        // A caller's advance may be negative and move the pen left; min and max keep the cell's
        // corners in order then.
        if (style.backMix != Mix::LeaveAlone)
            r.fill(clip,
                   {std::min(pen, pen + advance), baseline - m.lMaxDescender, std::max(pen, pen + advance),
                    baseline + m.lMaxAscender},
                   style.back, style.backMix);
        // A glyph without a mask draws nothing but still moves the pen. The baseline row is the
        // lowest one above the line, so with baseline 20 and top 9 the mask starts at row 28.
        if (!g.mask.empty())
            r.mask(ink, pen + g.left, baseline + g.top - 1, g.width, g.rows, g.mask.data(), style.fore,
                   style.foreMix);
        pen += advance;
    }
    return pen;
}

LONG charStringAt(PresentationSpace& ps, const POINTL& start, const RECTL* rect, ULONG options, LONG count,
                  const char* text, const LONG* advances) {
    // All arguments are checked before the first pixel, so an error changes neither the picture
    // nor the current position. An empty string may come without text and without advances.
    if (count < 0 || (count > 0 && !text)) return GPI_ERROR;
    if ((options & (CHS_OPAQUE | CHS_CLIP)) && !rect) return GPI_ERROR;
    if ((options & CHS_VECTOR) && count > 0 && !advances) return GPI_ERROR;
    cairo_surface_t* surface = ps.target();
    if (!surface) return GPI_ERROR;
    const Font& font = *ps.font;
    TextStyle style{ps.foregroundRgb(), ps.foregroundMix(), ps.backgroundRgb(), ps.backgroundMix()};
    int end;
    {
        Raster r(surface);
        ClipRegion clip = ps.clip;
        ClipRegion ink = ps.clip;
        const int baseline = start.y + ps.originY;
        if (rect) {
            const PixelRect box = ps.toDevice(rect->xLeft, rect->yBottom, rect->xRight, rect->yTop);
            // The rectangle is filled before `clip` is narrowed and is always overpainted,
            // whatever the background mix.
            if (options & CHS_OPAQUE) r.fill(clip, box, ps.backgroundRgb());
            if (options & CHS_CLIP) {
                ink = inkClip(ps.clip, box, font.metrics(), baseline);
                clip.intersect(box);
            }
        }
        end = drawRun(r, clip, ink, font, start.x + ps.originX, baseline, text, count,
                      (options & CHS_VECTOR) ? advances : nullptr, style);
    }
    // The pen comes back in device pixels, while the current position is kept in the space's
    // coordinates.
    if (!(options & CHS_LEAVEPOS)) ps.current = POINTL{end - ps.originX, start.y};
    noteDrawn(ps);
    return GPI_OK;
}

}  // namespace

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !point) return GPI_ERROR;
    return charStringAt(*ps, *point, nullptr, 0, count, text, nullptr);
}

LONG GpiCharStringPosAt(HPS hps, const POINTL* start, const RECTL* rect, ULONG options, LONG count,
                        const char* text, const LONG* advances) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !start) return GPI_ERROR;
    return charStringAt(*ps, *start, rect, options, count, text, advances);
}

BOOL GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* box) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || count < 0 || (count > 0 && !text) || points < 0 || points > TXTBOX_COUNT ||
        (points > 0 && !box))
        return FALSE;
    const FONTMETRICS& m = ps->font->metrics();
    const LONG width = ps->font->textWidth(text, static_cast<std::size_t>(count));
    // Points are relative to the start of the text on its baseline, hence the negative descent.
    // Their order must match the TXTBOX_ numbers, because callers receive the first `points`
    // entries and index them by those constants.
    const POINTL all[TXTBOX_COUNT] = {{0, m.lMaxAscender},
                                      {0, -m.lMaxDescender},
                                      {width, m.lMaxAscender},
                                      {width, -m.lMaxDescender},
                                      {width, 0}};
    std::copy(all, all + points, box);
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG size, FONTMETRICS* metrics) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || size < 0 || !metrics) return FALSE;
    // Copies no more than either side holds: a shorter structure gets the leading fields, and the
    // rest of a longer one stays untouched.
    const std::size_t n = std::min(static_cast<std::size_t>(size), sizeof(FONTMETRICS));
    std::memcpy(metrics, &ps->font->metrics(), n);
    return TRUE;
}

LONG WinDrawText(HPS hps, LONG count, const char* text, RECTL* rect, LONG fore, LONG back, ULONG flags) {
    PresentationSpace* ps = presentationSpace(hps);
    // A count of -1 means zero-terminated text. The 0 returned here for failure is also the result
    // for an empty text.
    if (!ps || !rect || (count != 0 && !text) || count < -1) return 0;
    const std::size_t length = count == -1 ? std::strlen(text) : static_cast<std::size_t>(count);
    const Font& font = *ps->font;
    const FONTMETRICS& m = font.metrics();

    // The line to draw: up to a line end; with word breaks, the words that fit.
    std::size_t take = 0;
    while (take < length && text[take] != '\n' && text[take] != '\r') ++take;
    const LONG boxWidth = rect->xRight - rect->xLeft;
    if (flags & DT_WORDBREAK) {
        std::size_t fit = 0, lastBreak = 0;
        int width = 0;
        // Takes characters while they fit and remembers the position after the last space. With
        // "one two", 10 pels a character and a box of 50, five characters fit but the line is cut
        // to "one " (four). A word with no space before it is split where the box ends.
        while (fit < take) {
            width += font.advance(static_cast<unsigned char>(text[fit]));
            if (width > boxWidth) break;
            ++fit;
            if (text[fit - 1] == ' ') lastBreak = fit;
        }
        take = fit == take ? take : lastBreak ? lastBreak : fit;
    }
    std::size_t consumed = take;
    // Swallow the line end, so that a caller looping over a text moves to the next line.
    if (consumed < length && text[consumed] == '\r') ++consumed;
    // Testing '\r' first and then '\n' accepts either alone and takes the pair as one line end:
    // "ab\r\ncd" draws two bytes and consumes four.
    if (consumed < length && text[consumed] == '\n') ++consumed;

    std::string shown;
    int underlineAt = -1;
    for (std::size_t i = 0; i < take; ++i) {
        // "E~xit" is shown as "Exit" with underlineAt = 1. A '~' that ends the line is shown as it
        // is, so underlineAt always names a character in `shown`. The returned count still
        // includes the dropped marks.
        if ((flags & DT_MNEMONIC) && text[i] == '~' && i + 1 < take) {
            underlineAt = static_cast<int>(shown.size());
            continue;
        }
        shown += text[i];
    }
    const int textWidth = font.textWidth(shown.data(), shown.size());
    // Only vertical centring uses this height, so external leading has no effect on top or bottom
    // alignment.
    const int lineHeight =
        m.lMaxAscender + m.lMaxDescender + ((flags & DT_EXTERNALLEADING) ? m.lExternalLeading : 0);
    LONG x = rect->xLeft;
    if (flags & DT_CENTER)
        x = rect->xLeft + (boxWidth - textWidth) / 2;
    else if (flags & DT_RIGHT)
        x = rect->xRight - textWidth;
    LONG baseline = rect->yTop - m.lMaxAscender;
    // Centring wins if DT_BOTTOM is set too. For a rectangle from 0 to 40, ascent 12 and descent
    // 4, the baseline is 0 + (40 - 16) / 2 + 4 = 16, and the cell covers rows 12 to 27.
    if (flags & DT_VCENTER)
        baseline = rect->yBottom + (rect->yTop - rect->yBottom - lineHeight) / 2 + m.lMaxDescender;
    else if (flags & DT_BOTTOM)
        baseline = rect->yBottom + m.lMaxDescender;

    // Comes before the surface is needed, so text can be measured in a memory space that has no
    // bitmap.
    if (flags & DT_QUERYEXTENT) {
        *rect = RECTL{x, baseline - m.lMaxDescender, x + textWidth, baseline + m.lMaxAscender};
        return static_cast<LONG>(consumed);
    }
    cairo_surface_t* surface = ps->target();
    if (!surface) return 0;
    const bool own = !(flags & DT_TEXTATTRS);
    // The colour arguments and DT_HALFTONE count only without DT_TEXTATTRS. Both colours must
    // resolve, even when the background is not going to be erased.
    const auto foreRgb =
        own ? rgbOfColorIndex(flags & DT_HALFTONE ? CLR_DARKGRAY : fore) : ps->foregroundRgb();
    const auto backRgb = own ? rgbOfColorIndex(back, true) : ps->backgroundRgb();
    if (!foreRgb || !backRgb) return 0;
    {
        Raster r(surface);
        const PixelRect box = ps->toDevice(rect->xLeft, rect->yBottom, rect->xRight, rect->yTop);
        ClipRegion clip = ps->clip;
        clip.intersect(box);
        if (flags & DT_ERASERECT) r.fill(clip, box, *backRgb);
        // The cells never erase anything here; the background changes only through DT_ERASERECT.
        const TextStyle style{*foreRgb, Mix::Overpaint, *backRgb, Mix::LeaveAlone};
        const int penX = x + ps->originX, baseY = baseline + ps->originY;
        drawRun(r, clip, inkClip(ps->clip, box, m, baseY), font, penX, baseY, shown.data(),
                static_cast<LONG>(shown.size()), nullptr, style);
        auto rule = [&](int from, int to, int y) {
            // `to` is exclusive but a line draws both ends, hence to - 1. Without the test, an
            // empty text would get a rule two pixels long.
            if (to > from) r.line(clip, from, y, to - 1, y, *foreRgb, Mix::Overpaint);
        };
        if (flags & DT_UNDERSCORE) rule(penX, penX + textWidth, baseY - 1);
        if (flags & DT_STRIKEOUT) rule(penX, penX + textWidth, baseY + m.lXHeight / 2);
        if (underlineAt >= 0) {
            // The mark starts after the width of the characters before it and is as wide as its
            // own character, one row below the baseline row.
            const int from = penX + font.textWidth(shown.data(), static_cast<std::size_t>(underlineAt));
            rule(from, from + font.advance(static_cast<unsigned char>(shown[underlineAt])), baseY - 1);
        }
    }
    noteDrawn(*ps);
    return static_cast<LONG>(consumed);
}

}  // namespace pm
