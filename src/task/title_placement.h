// Where a titled window field puts its title and its field: the screens draw them there and the
// print engine lays its report lines out by the same cells.
#pragma once

#include "task/task_tables.h"

namespace task {

// The field part ('F') or the title part (any other letter) of a window-field record whose title
// place is 3 (right of the field), 6 (below), 9 (left) or 12 (above), split at fSplitLinePos; false
// and nothing set for any other title place.
bool CalcTitFldCoord(const _WindowFields& record, _ZepPoint* pos, _ZepPoint* size, char part);

// Whether the record's title is shown: a title place other than 0 and '#'.
inline bool hasFieldTitle(const _WindowFields& record) {
    return record.cTitPlace != 0 && record.cTitPlace != '#';
}

}  // namespace task
