/*
 * Cuts a window field's rectangle in two at fSplitLinePos, measured from its left or lower edge,
 * and returns the requested part.
 */
#include "task/title_placement.h"

namespace task {

bool CalcTitFldCoord(const _WindowFields& r, _ZepPoint* pos, _ZepPoint* size, char part) {
    const float x = r.Pos.cx, y = r.Pos.cy, w = r.Dimensions.cx, h = r.Dimensions.cy, s = r.fSplitLinePos;
    const bool field = part == 'F';
    switch (r.cTitPlace) {
        // With x=10, w=30 and s=20 the field gets x=10, w=20 and the title x=30, w=10.
        case 3:
            *pos = field ? _ZepPoint{x, y} : _ZepPoint{x + s, y};
            *size = field ? _ZepPoint{s, h} : _ZepPoint{w - s, h};
            return true;
        // The title below takes the smaller y because y counts upward here.
        case 6:
            *pos = field ? _ZepPoint{x, y + s} : _ZepPoint{x, y};
            *size = field ? _ZepPoint{w, h - s} : _ZepPoint{w, s};
            return true;
        case 9:
            *pos = field ? _ZepPoint{x + s, y} : _ZepPoint{x, y};
            *size = field ? _ZepPoint{w - s, h} : _ZepPoint{s, h};
            return true;
        case 12:
            *pos = field ? _ZepPoint{x, y} : _ZepPoint{x, y + s};
            *size = field ? _ZepPoint{w, s} : _ZepPoint{w, h - s};
            return true;
        default:
            return false;
    }
}

}  // namespace task
