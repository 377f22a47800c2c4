// Painting an edit window: one row from its line buffer, the column titles, cells to pixels at a
// row's base point, the row under the mouse, the hidden line window for typing and the scroll bar.
#pragma once

#include <cstdint>

#include "edit/edit_actions.h"
#include "pm/core/types.h"
#include "pm/gpi/gpi_types.h"

namespace edit {

inline constexpr const char* kEditClass = "Edit";
inline constexpr const char* kEditTitleClass = "EditTitle";

// Row painting opcodes.
enum RowPaint { ROW_NORMAL = 1, ROW_CHOSEN = 2, ROW_ERASE = 3, ROW_MARKED = 4 };

short EditDisplay(pm::HPS hps, short window, short cxBase, short cyBase, short opcode, const char* line);
void DisplayLocation(pm::HPS hps, pm::RECTL* rect, float x, float y, float cx, float cy, short cxBase,
                     short cyBase);
// The stored value at `stored` of field `field` as display text.
void IoEdit(char* text, std::size_t textSize, short field, const void* stored);
// The row under y counted from 1 at the top; -1 below the last row, -2 in the title strip.
short sEditFindLine(long y, short rowHeight, short windowHeight, short rows, bool* onBoundary);
void ZepCreateEditLine(_Edit_Reserv_Area* p, pm::HWND hwnd);
void ZepVSBMaintain(_Edit_Reserv_Area* p, short step, bool refresh);
// The scroll bar serves as arrows only: its thumb goes back to the middle.
void RecentreScrollBar(_Edit_Reserv_Area* p);
void EditTitle(pm::HWND hwnd, _Edit_Reserv_Area* p);
pm::MRESULT EditTitlePrc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The text of one row as dump-edit writes it: each field's display text, joined by " | ".
std::string RowText(const _Edit_Reserv_Area* p, int row);

}  // namespace edit
