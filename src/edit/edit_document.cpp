/*
 * Carries out the desktop's New, Open, Save, Save as and Close commands on the section line store.
 * DocumentCommand asks mayDropChanges before a command that would empty or replace the store, gets
 * a name through chooseFile where one is needed, and then calls the store. The caller's
 * documentName and the frame title change after the store has answered, so that both name what the
 * store now holds.
 */
#include "edit/edit_document.h"

#include "edit/edit_services.h"
#include "edit/section_store.h"
#include "interp/interp_services.h"
#include "pm/core/window.h"
#include "pm/dialogs/message_box.h"
#include "pm/os/beep.h"

namespace edit {

namespace {

constexpr const char* kUntitled = "UNTITLED";

// Without an installed message box the answer is MBID_ERROR, which is not MBID_YES, so
// mayDropChanges then keeps the changes.
pm::ULONG box(pm::HWND owner, const std::string& text, const std::string& caption, pm::ULONG style) {
    const auto& show = interp::runServices().messageBox;
    return show ? show(owner, text, caption, style) : pm::MBID_ERROR;
}

// Unsaved changes are given up only when the user says so (strings 302 and 303).
bool mayDropChanges(pm::HWND desktop) {
    if (IsItOkTOExit()) return true;
    const auto& text = editScreenServices().getString;
    return box(desktop, text ? text(303) : "", text ? text(302) : "",
               pm::MB_YESNO | pm::MB_ICONHAND | pm::MB_DEFBUTTON2) == pm::MBID_YES;
}

// The file the user chooses, or "" when the dialog is not there or was cancelled.
std::string chooseFile(pm::HWND desktop, bool save, const std::string& current) {
    const auto& dialog = editScreenServices().fileDialog;
    if (!dialog) {
        pm::DosBeep(500, 100);
        box(desktop, "The file dialog is not available in this version: no file can be chosen.", "",
            pm::MB_OK | pm::MB_WARNING);
        return {};
    }
    return dialog(desktop, save, current.empty() ? kUntitled : current);
}

void setTitle(pm::HWND desktop, const std::string& name) {
    pm::WinSetWindowText(pm::WinQueryWindow(desktop, pm::QW_PARENT), ("RUN ZEPHON " + name).c_str());
}

// `name` may be the same string as `documentName`, as it is for a plain Save; assigning it to
// itself changes nothing. A failed write returns before the name and the title are touched.
void save(pm::HWND desktop, const std::string& name, std::string& documentName) {
    if (kltSectionSave(name) != 0) {
        pm::DosBeep(500, 100);
        box(desktop, "The document could not be written to " + name + ".", "", pm::MB_OK | pm::MB_ERROR);
        return;
    }
    documentName = name;
    setTitle(desktop, name);
}

}  // namespace

void DocumentCommand(pm::HWND desktop, pm::USHORT item, std::string& documentName) {
    switch (item) {
        case IDM_DOC_NEW:
        case IDM_DOC_CLOSE:
            if (!mayDropChanges(desktop)) return;
            kltSectionInit(kUntitled);
            documentName = kUntitled;
            setTitle(desktop, documentName);
            return;
        case IDM_DOC_OPEN: {
            if (!mayDropChanges(desktop)) return;
            const std::string name = chooseFile(desktop, false, documentName);
            // The empty name of a cancelled dialog must leave here, before kltSectionInit gives up
            // the lines now in the store.
            if (name.empty()) return;
            if (kltSectionInit(name) != 0) {
                // The store is empty now: the document is a new one.
                documentName = kUntitled;
                setTitle(desktop, documentName);
                return;
            }
            documentName = name;
            setTitle(desktop, name);
            return;
        }
        case IDM_DOC_SAVE:
            if (!documentName.empty() && documentName != kUntitled) {
                // A document that already has a file is written without a dialog.
                save(desktop, documentName, documentName);
                return;
            }
            [[fallthrough]];
        case IDM_DOC_SAVE_AS: {
            const std::string name = chooseFile(desktop, true, documentName);
            if (!name.empty()) save(desktop, name, documentName);
            return;
        }
        default:
            return;
    }
}

}  // namespace edit
