/*
 * Scales dialog units by the control font's metrics, multiplying before dividing to limit
 * rounding.
 */
#include "pm/dialogs/dialog_template.h"

#include "pm/controls/control_paint.h"

namespace pm {

LONG dialogUnitsToPixelsX(LONG units) {
    return units * controlAveCharWidth() / 4;
}

LONG dialogUnitsToPixelsY(LONG units) {
    return units * controlLineHeight() / 8;
}

}  // namespace pm
