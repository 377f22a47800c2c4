// The desktop's document commands over the section line store: a new document, open, save and save
// as, each asking first when the document has changes not yet saved, and the desktop's title
// naming the document.
#pragma once

#include <string>

#include "pm/core/types.h"

namespace edit {

// Document commands (the desktop's items 52-56): 52 New and 56 Close both start an "UNTITLED"
// document; 53 Open and 55 Save as choose a file; 54 Save writes the document to its file (a
// document without one is saved as).
inline constexpr pm::USHORT IDM_DOC_NEW = 52, IDM_DOC_OPEN = 53, IDM_DOC_SAVE = 54, IDM_DOC_SAVE_AS = 55,
                            IDM_DOC_CLOSE = 56;

// Carries out a document command for the desktop `desktop` whose document is `documentName`
// (updated). The title bar of the desktop's frame becomes "RUN ZEPHON " and the name.
void DocumentCommand(pm::HWND desktop, pm::USHORT item, std::string& documentName);

}  // namespace edit
