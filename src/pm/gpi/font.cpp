/*
 * Builds fonts whose 256 glyphs are rendered up front into one-byte-per-pixel masks, so measuring
 * and drawing text later need neither FreeType nor fontconfig. One kind computes box glyphs from a
 * few numbers; the other asks fontconfig for a file, opens it with FreeType, copies out metrics
 * and glyphs, and closes it again. Both fill the fields inherited from Font and are then used
 * through that class alone. A single shared slot holds the default font, filled on first request
 * if nothing was set.
 */
#include "pm/gpi/font.h"

#include "pm/gpi/cp862.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace pm {

int Font::textWidth(const char* text, std::size_t length) const {
    int width = 0;
    for (std::size_t i = 0; i < length; ++i) width += advance(static_cast<unsigned char>(text[i]));
    return width;
}

namespace {

// Cuts names longer than 31 characters and always leaves a terminating zero.
void copyName(char (&dst)[32], const std::string& src) {
    std::snprintf(dst, sizeof dst, "%s", src.c_str());
}

class FixedTestFont final : public Font {
  public:
    explicit FixedTestFont(const FixedFontSpec& s) {
        family_ = "Fixed Test";
        // Width and ascender are raised to at least 1, so that every box has a pixel to draw; the
        // other measurements may be 0 but not negative.
        const int w = std::max(1, s.charWidth);
        const int asc = std::max(1, s.maxAscender);
        FONTMETRICS& m = metrics_;
        copyName(m.szFamilyname, family_);
        copyName(m.szFacename, family_);
        m.lMaxAscender = asc;
        m.lMaxDescender = std::max(0, s.maxDescender);
        m.lLowerCaseAscent = asc;
        m.lLowerCaseDescent = std::max(0, s.lowerCaseDescent);
        m.lXHeight = std::max(0, s.xHeight);
        m.lEmHeight = asc + m.lMaxDescender;
        m.lMaxBaselineExt = asc + m.lMaxDescender;
        m.lInternalLeading = 0;
        m.lExternalLeading = std::max(0, s.externalLeading);
        m.lAveCharWidth = w;
        m.lMaxCharInc = w;
        m.lEmInc = w;
        for (int b = 0; b < 256; ++b) {
            Glyph& g = glyphs_[b];
            g.advance = w;
            // The advance is set before this test, so blank bytes still move the pen although
            // their mask stays empty.
            if (b <= 0x20 || b == 0xFF) continue;  // blank, controls and the no-break space
            // One column narrower than the advance, which leaves a gap between neighbouring boxes;
            // at a width of 1 there is no room for it.
            g.width = std::max(1, w - 1);
            g.rows = asc;
            g.top = asc;
            g.mask.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
            auto set = [&g](int x, int y) {
                if (x >= 0 && y >= 0 && x < g.width && y < g.rows)
                    g.mask[static_cast<std::size_t>(y) * g.width + x] = 1;
            };
            for (int x = 0; x < g.width; ++x) set(x, 0), set(x, g.rows - 1);
            for (int y = 0; y < g.rows; ++y) set(0, y), set(g.width - 1, y);
            // Bits as dots in two columns of four, where the box has room for them.
            for (int bit = 0; bit < 8; ++bit) {
                // With the default 8 by 10 cell all eight dots fit inside the box. The letter A,
                // 0x41, has bits 0 and 6 set and so gets dots at (2,2) and (2,8).
                const int x = 2 + (bit % 2) * 2, y = 2 + (bit / 2) * 2;
                if ((b >> bit & 1) && x < g.width - 1 && y < g.rows - 1) set(x, y);
            }
        }
    }
};

// FreeType's 26.6 values count 64ths of a pixel; adding 32 before the shift rounds to the nearest,
// so 100 (about 1.56 pixels) gives 2.
int roundPixels(FT_Pos v26_6) {
    return static_cast<int>((v26_6 + 32) >> 6);
}

// Holds copies of everything it needs from the face, which is why the caller can close the face as
// soon as load returns.
class FreeTypeFont final : public Font {
  public:
    // The face must already be scaled, because the metrics use its current size. On false the
    // object is only partly filled and must be dropped.
    bool load(FT_Face face, const std::string& family, std::string* error) {
        family_ = family;
        FONTMETRICS& m = metrics_;
        copyName(m.szFamilyname, family);
        copyName(m.szFacename, std::string(face->family_name ? face->family_name : "") +
                                   (face->style_name ? std::string(" ") + face->style_name : ""));
        const FT_Fixed yScale = face->size->metrics.y_scale;
        const FT_Fixed xScale = face->size->metrics.x_scale;
        m.lEmHeight = face->size->metrics.y_ppem;
        // Unhinted font-unit values, rounded once, keep the metrics as the font designer set them.
        m.lMaxAscender = roundPixels(FT_MulFix(face->ascender, yScale));
        // FreeType gives the descender as a negative number below the baseline; the metrics want
        // it positive.
        m.lMaxDescender = roundPixels(FT_MulFix(-face->descender, yScale));
        m.lMaxBaselineExt = m.lMaxAscender + m.lMaxDescender;
        m.lInternalLeading = std::max(0, m.lMaxBaselineExt - m.lEmHeight);
        // The face's height is the distance between baselines, so removing ascender and descender
        // leaves the gap between lines: 1200 - 900 + (-250) is 50 font units before scaling.
        m.lExternalLeading =
            std::max(0, roundPixels(FT_MulFix(face->height - face->ascender + face->descender, yScale)));
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // All glyphs are rendered before the metrics below, several of which are measured from
        // them.
        for (int b = 0; b < 256; ++b) {
            if (!renderGlyph(face, static_cast<unsigned char>(b), glyphs_[b])) {
                if (error) *error = "cannot render the glyphs of font " + family;
                return false;
            }
        }
        m.lAveCharWidth = os2 && os2->xAvgCharWidth > 0 ? roundPixels(FT_MulFix(os2->xAvgCharWidth, xScale))
                                                        : glyphs_['x'].advance;
        // Version-1 OS/2 tables carry no x-height: the glyph x is the measure.
        m.lXHeight = glyphs_['x'].top;
        int lowerAscent = 0, lowerDescent = 0;
        for (unsigned char c = 'a'; c <= 'z'; ++c) {
            lowerAscent = std::max(lowerAscent, glyphs_[c].top);
            // Rows minus top is the part below the baseline: a glyph of 10 rows with top 7 reaches
            // 3 pixels down.
            lowerDescent = std::max(lowerDescent, glyphs_[c].rows - glyphs_[c].top);
        }
        m.lLowerCaseAscent = lowerAscent;
        m.lLowerCaseDescent = lowerDescent;
        int maxInc = 0;
        for (const Glyph& g : glyphs_) maxInc = std::max(maxInc, g.advance);
        m.lMaxCharInc = maxInc;
        // The em increment: the unhinted advance of M, truncated.
        m.lEmInc = 0;
        // The linear advance is in 16.16 pixels, so the shift drops the fraction. A failure here
        // leaves 0 rather than rejecting the font.
        if (FT_Load_Char(face, 'M', FT_LOAD_NO_HINTING) == 0)
            m.lEmInc = static_cast<int>(face->glyph->linearHoriAdvance >> 16);
        return true;
    }

  private:
    // Renders one byte's glyph through the face's single glyph slot. The next load overwrites that
    // slot, so advance, offsets and pixels are all copied into g before returning.
    static bool renderGlyph(FT_Face face, unsigned char byte, Glyph& g) {
        g = Glyph{};
        if (byte < 0x20) {  // controls take a blank's room and draw nothing
            if (FT_Load_Char(face, ' ', FT_LOAD_TARGET_MONO) != 0) return false;
            g.advance = static_cast<int>(face->glyph->advance.x >> 6);
            return true;
        }
        if (FT_Load_Char(face, cp862ToUnicode(byte), FT_LOAD_TARGET_MONO) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return false;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        // The pixel format matters only when there are pixels, so an empty glyph such as the space
        // passes whatever its mode.
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO && g.width * g.rows != 0) return false;
        g.mask.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
        for (int y = 0; y < g.rows; ++y) {
            // Rows are pitch bytes apart, which can be more than the width needs because of
            // padding.
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            // Unpacks eight pixels per byte, leftmost in the highest bit: x 10 reads byte 1
            // shifted right by 5.
            for (int x = 0; x < g.width; ++x)
                g.mask[static_cast<std::size_t>(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        return true;
    }
};

// The index picks the face within the file, since a font collection holds several.
struct FontFile {
    std::string path;
    int index = 0;
    std::string family;
};

// Asks fontconfig for its best match and then checks that it is the family requested. The pattern
// and the match are both released on every path after their creation.
bool findFontFile(const std::string& family, FontFile& out, std::string* error) {
    if (!FcInit()) {
        if (error) *error = "fontconfig cannot be initialised";
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The configured substitutions and the defaults have to be applied before matching; fontconfig
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        if (error) *error = "fontconfig found no font for " + family;
        return false;
    }
    // fontconfig always offers something: accept it only when one of its family names is the one
    // asked for.
    bool same = false;
    std::string offered;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (i == 0) offered = reinterpret_cast<const char*>(name);
        // Every listed name is tried, ignoring case, because a font may carry its family name in
        // several languages or variants.
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) same = true;
    }
    FcChar8* file = nullptr;
    int index = 0;
    const bool haveFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (haveFile) {
        // The strings belong to the match, so they are copied before it is destroyed below.
        out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        out.index = index;
        out.family = family;
    }
    FcPatternDestroy(match);
    if (!same) {
        if (error)
            *error = "font family " + family + " is not installed (fontconfig offered " + offered + ")";
        return false;
    }
    if (!haveFile) {
        if (error) *error = "fontconfig gave no file for " + family;
        return false;
    }
    return true;
}

// A function-local static is constructed on first use, so the slot is ready even when another
// static initialiser asks for it.
std::shared_ptr<Font>& defaultFontSlot() {
    static std::shared_ptr<Font> font;
    return font;
}

}  // namespace

std::shared_ptr<Font> makeFixedTestFont(const FixedFontSpec& spec) {
    return std::make_shared<FixedTestFont>(spec);
}

std::shared_ptr<Font> openFreeTypeFont(const std::string& family, double pointSize, int dpi,
                                       std::string* error) {
    // Written as a negated range so that a NaN size, for which both comparisons are false, is
    // refused too.
    if (!(pointSize > 0 && pointSize < 1000) || dpi <= 0 || dpi > 2400) {
        if (error) *error = "font size out of range";
        return nullptr;
    }
    FontFile file;
    if (!findFontFile(family, file, error)) return nullptr;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        if (error) *error = "FreeType cannot be initialised";
        return nullptr;
    }
    // Stays null until a font has loaded completely, so each failure below falls through to the
    // same clean-up and returns null.
    std::shared_ptr<FreeTypeFont> font;
    FT_Face face = nullptr;
    // The size is passed in 64ths of a point: 10 points become 640, which at 96 dpi is an em of
    // about 13.3 pixels.
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
        if (error) *error = "FreeType cannot open " + file.path;
    } else if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pointSize * 64)),
                                static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi)) != 0) {
        if (error) *error = "FreeType cannot scale " + file.path;
    } else {
        auto loaded = std::make_shared<FreeTypeFont>();
        if (loaded->load(face, file.family, error)) font = std::move(loaded);
    }
    // The face is released before the library that owns it, and only if it was opened.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return font;
}

// Holders of the previous font keep it alive through their own pointers. Setting null empties the
// slot, and the next defaultFont call fills it again.
void setDefaultFont(std::shared_ptr<Font> font) {
    defaultFontSlot() = std::move(font);
}

// The fallback is stored like a found font, so the search and its message are not repeated on
// later calls while the slot stays filled.
std::shared_ptr<Font> defaultFont() {
    std::shared_ptr<Font>& slot = defaultFontSlot();
    if (!slot) {
        std::string error;
        slot = openFreeTypeFont("DejaVu Sans", 10, 96, &error);
        if (!slot) {
            std::fprintf(stderr, "zephon: %s; text is drawn as boxes\n", error.c_str());
            slot = makeFixedTestFont();
        }
    }
    return slot;
}

}  // namespace pm
