// What the edit windows take from the screens above them: the screens' geometry and value box,
// the title placement of a line's fields, the line window's control records, window identifiers,
// the string table and the diagnostic box. The layers meet here because the edit windows lie below
// the screens; the run installs these at start-up (an edit window is never made before that).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"
#include "task/task_tables.h"

namespace edit {

struct EditScreenServices {
    // Height of the text area of task window `window` (one row of an edit window).
    std::function<long(pm::HPS hps, short window)> lineHeight;
    // Height of one text line (the column-title strip).
    std::function<short(pm::HPS hps)> textLineHeight;
    // The read-only value box.
    std::function<void(pm::HPS hps, const pm::RECTL* rect, const char* text, char subtype, long background,
                       long foreground)>
        stickText;
    // The title ('T') or field ('F') part of a window-field record's rectangle, in cells.
    std::function<bool(std::uint16_t record, task::_ZepPoint* pos, task::_ZepPoint* size, char part)>
        titleRect;
    // Gives a new "Line" window its two control records for task window `window`.
    std::function<bool(pm::HWND line, short window, std::uint16_t fields)> attachLineWords;
    std::function<std::uint16_t()> generateWinId;
    std::function<std::string(short id)> getString;
    // The diagnostic box "%ld %s".
    std::function<void(long number, const char* text)> help;
    // The file dialog: the name chosen (to open, or to save as), "" when cancelled. Unset, the
    // document commands that need it say that it is not available.
    std::function<std::string(pm::HWND owner, bool save, const std::string& defaultName)> fileDialog;
};

EditScreenServices& editScreenServices();

}  // namespace edit
