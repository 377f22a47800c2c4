#pragma once
// Fonts: every CP862 byte's glyph rendered once, without antialiasing, into a 1-bit mask, plus the
// metrics the presentation spaces report. Two kinds: an installed FreeType font found through
// fontconfig, and a fixed test font whose glyphs are boxes of one set width, so that geometry and
// golden images do not depend on the installed fonts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pm {

// The font measurements as the platform reports them (pixels; bottom-left convention: ascender
// up from the baseline, descenders down from it, both positive).
struct FONTMETRICS {
    char szFamilyname[32] = {};
    char szFacename[32] = {};
    std::uint16_t usCodePage = 862;
    std::int32_t lEmHeight = 0;
    std::int32_t lXHeight = 0;
    std::int32_t lMaxAscender = 0;
    std::int32_t lMaxDescender = 0;
    std::int32_t lLowerCaseAscent = 0;
    std::int32_t lLowerCaseDescent = 0;
    std::int32_t lInternalLeading = 0;
    std::int32_t lExternalLeading = 0;
    std::int32_t lAveCharWidth = 0;
    std::int32_t lMaxCharInc = 0;
    std::int32_t lEmInc = 0;
    std::int32_t lMaxBaselineExt = 0;
};

// One glyph: advance and a mask whose top-left pixel lies `left` pixels right of the pen and `top`
// pixels above the baseline; mask bytes are 0 or 1, row-major, top row first.
struct Glyph {
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> mask;
};

class Font {
  public:
    virtual ~Font() = default;
    const FONTMETRICS& metrics() const { return metrics_; }
    const Glyph& glyph(unsigned char byte) const { return glyphs_[byte]; }
    int advance(unsigned char byte) const { return glyphs_[byte].advance; }
    // Sum of the advances of the bytes (the concatenation point's x).
    int textWidth(const char* text, std::size_t length) const;
    // The family the font really is (fontconfig may have matched another than asked for).
    const std::string& family() const { return family_; }

  protected:
    FONTMETRICS metrics_;
    std::array<Glyph, 256> glyphs_;
    std::string family_;
};

// Metrics of the fixed test font; the rest follow (lMaxBaselineExt = ascender + descender).
struct FixedFontSpec {
    int charWidth = 8;
    int maxAscender = 10;
    int maxDescender = 3;
    int lowerCaseDescent = 3;
    int xHeight = 6;
    int externalLeading = 0;
};

// Every non-blank glyph is an outlined box `charWidth` − 1 wide standing on the baseline,
// `maxAscender` high, with the byte's bits as dots inside (so different texts give different
// images); the blank and control bytes draw nothing. Every advance is `charWidth`.
std::shared_ptr<Font> makeFixedTestFont(const FixedFontSpec& spec = {});

// An installed font by family at a point size on a display of `dpi`. Fails (null, with the reason
// in *error) when fontconfig offers a different family or FreeType cannot load the file.
std::shared_ptr<Font> openFreeTypeFont(const std::string& family, double pointSize, int dpi,
                                       std::string* error);

// The font new presentation spaces start with. Set it at start-up from the settings; until then
// it is DejaVu Sans at 10 points on 96 dpi (or, should that be missing, the fixed test font, with a
// message on standard error that text is drawn as boxes).
void setDefaultFont(std::shared_ptr<Font> font);
std::shared_ptr<Font> defaultFont();

}  // namespace pm
