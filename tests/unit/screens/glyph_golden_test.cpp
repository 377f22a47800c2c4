// Glyphs in fields keep the font's whole ascent and descent: the dots of i and j, the tall l, the
// tilde over a capital and the Hebrew lamed that rises above its word, drawn with the installed
// default font (DejaVu Sans, a package of the build) and compared with the expected image under
// golden/ (UPDATE_GOLDEN=1 rewrites it).
#include "screen_fixture.h"

#include <filesystem>

#include "pm/gpi/cp862.h"
#include "support/golden_image.h"

namespace {

class GlyphGolden : public screens_test::ScreenTest {};

TEST_F(GlyphGolden, FieldsShowWholeGlyphs) {
    std::string why;
    const auto font = pm::openFreeTypeFont("DejaVu Sans", 10, 96, &why);
    ASSERT_TRUE(font) << why << " (the package fonts-dejavu-core)";
    pm::setDefaultFont(font);
    const short w = window(1, 1, 30, 8);
    const short latin = field('X', 10, 10, 'E', "LATIN");
    const short hebrew = field('X', 10, 10, 'H', "HEBREW");
    const std::uint16_t records[] = {place(w, latin, 2, 4, 12, 1, 99, 1),
                                     place(w, hebrew, 2, 2, 12, 1, 99, 1)};
    install();
    for (const std::uint16_t rec : records) {
        task::pWindowFields[rec].sFGAttrib = 7;  // black on white, as an application sets them
        task::pWindowFields[rec].sBGAttrib = 0;
    }
    setText(latin, pm::utf8ToCp862("ijlÑ gjy"));
    setText(hebrew, pm::utf8ToCp862("שלום"));
    declareAndShow(w);
    golden::expectScreenMatches(std::filesystem::path(GOLDEN_DIR) / "field_glyphs.png", TEST_ARTIFACTS);
    pm::setDefaultFont(pm::makeFixedTestFont());
}

}  // namespace
