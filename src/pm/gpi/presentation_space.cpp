/*
 * Holds the process's presentation spaces in one handle table and turns their stored attributes
 * into what the raster code takes: a cairo surface, a mix, an RGB value. Each call looks its
 * handle up afresh and gives up on an unknown one. The setters check a value before storing it, so
 * a failed call leaves the space as it was. Drawing code fetches the space, draws on its target()
 * and then calls noteDrawn().
 */
#include "pm/gpi/presentation_space.h"

#include "pm/gpi/bitmap.h"
#include "pm/gpi/colors.h"
#include "pm/gpi/handle_table.h"
#include "pm/gpi/screen.h"

namespace pm {
namespace {

HandleTable<PresentationSpace>& spaces() {
    static HandleTable<PresentationSpace> table;
    return table;
}

// Serves background mixes too, because the BM_ values that GpiSetBackMix accepts have the same
// numbers as their FM_ counterparts. FM_DEFAULT and unknown values end as Overpaint, so callers
// that must refuse a number ask knownMix first.
Mix mixOf(LONG mix) {
    switch (mix) {
        case FM_OR:
            return Mix::Or;
        case FM_XOR:
            return Mix::Xor;
        case FM_AND:
            return Mix::And;
        case FM_LEAVEALONE:
            return Mix::LeaveAlone;
        case FM_INVERT:
            return Mix::Invert;
        default:
            return Mix::Overpaint;
    }
}

bool knownMix(LONG mix) {
    return mix == FM_DEFAULT || mix == FM_OR || mix == FM_OVERPAINT || mix == FM_XOR ||
           mix == FM_LEAVEALONE || mix == FM_AND || mix == FM_INVERT;
}

}  // namespace

cairo_surface_t* PresentationSpace::target() const {
    if (window) return screen().surface();
    return bitmap ? bitmapSurface(bitmap) : nullptr;
}

Mix PresentationSpace::foregroundMix() const {
    return mixOf(mix);
}

// The default background mix leaves the background alone.
Mix PresentationSpace::backgroundMix() const {
    return backMix == BM_DEFAULT ? Mix::LeaveAlone : mixOf(backMix);
}

std::uint32_t PresentationSpace::foregroundRgb() const {
    return rgbOfColorIndex(color).value_or(0);
}
std::uint32_t PresentationSpace::backgroundRgb() const {
    return rgbOfColorIndex(backColor, true).value_or(0xFFFFFF);
}

PresentationSpace* presentationSpace(HPS hps) {
    return spaces().find(hps);
}

void noteDrawn(const PresentationSpace& ps) {
    // Only window spaces draw on the screen surface; bumping the version for a bitmap would make
    // displays present an unchanged frame.
    if (ps.window) screen().touch();
}

HPS createPresentationSpace(std::unique_ptr<PresentationSpace> ps) {
    // Text calls dereference the font without a check, so no space may enter the table without
    // one. GpiSetFont refuses null for the same reason.
    if (!ps->font) ps->font = defaultFont();
    return spaces().add(std::move(ps));
}

bool destroyPresentationSpace(HPS hps) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps) return false;
    // The selection is given up first, while the space can still be read: remove() deletes the
    // object and leaves `ps` dangling.
    if (ps->bitmap) releaseBitmapSelection(ps->bitmap);
    return spaces().remove(hps);
}

HPS GpiCreatePS(HAB, HDC hdc, const SIZEL*, ULONG) {
    if (!memoryDeviceContextExists(hdc)) return 0;
    auto ps = std::make_unique<PresentationSpace>();
    // No bitmap is selected yet, so target() stays null and text drawing fails until there is one.
    ps->dc = hdc;
    return createPresentationSpace(std::move(ps));
}

BOOL GpiDestroyPS(HPS hps) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || ps->window) return FALSE;  // window spaces go back through WinReleasePS / WinEndPaint
    return destroyPresentationSpace(hps) ? TRUE : FALSE;
}

BOOL GpiSetColor(HPS hps, LONG color) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !rgbOfColorIndex(color)) return FALSE;
    ps->color = color;
    return TRUE;
}

LONG GpiQueryColor(HPS hps) {
    PresentationSpace* ps = presentationSpace(hps);
    return ps ? ps->color : CLR_DEFAULT;
}

BOOL GpiSetBackColor(HPS hps, LONG color) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !rgbOfColorIndex(color)) return FALSE;
    ps->backColor = color;
    return TRUE;
}

BOOL GpiSetMix(HPS hps, LONG mix) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !knownMix(mix)) return FALSE;
    ps->mix = mix;
    return TRUE;
}

BOOL GpiSetBackMix(HPS hps, LONG mix) {
    PresentationSpace* ps = presentationSpace(hps);
    // Narrower than knownMix: 6 (FM_AND) and 12 (FM_INVERT) are valid foreground mixes but are
    // refused here.
    if (!ps ||
        !(mix == BM_DEFAULT || mix == BM_OR || mix == BM_OVERPAINT || mix == BM_XOR || mix == BM_LEAVEALONE))
        return FALSE;
    ps->backMix = mix;
    return TRUE;
}

BOOL GpiMove(HPS hps, const POINTL* point) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !point) return FALSE;
    ps->current = *point;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !point) return FALSE;
    *point = ps->current;
    return TRUE;
}

BOOL GpiSetFont(HPS hps, std::shared_ptr<Font> font) {
    PresentationSpace* ps = presentationSpace(hps);
    if (!ps || !font) return FALSE;
    ps->font = std::move(font);
    return TRUE;
}

}  // namespace pm
