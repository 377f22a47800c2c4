// The one chooser of `choose "TEXT"` for list boxes and the lists of combo boxes: it offers the
// items of the list that has the input (a list box, or the combo box whose entry field or list has
// it) and picks one with the arrow keys, as a user would, so that the windows see the keys.
#pragma once

namespace pm {

// Adds the chooser once; later calls do nothing.
void installListChooser();

}  // namespace pm
