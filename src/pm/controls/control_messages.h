// Every control's message list in one: the name table the trace and the spy read is built from it.
// A control with messages of its own adds its header's list here.
#pragma once

#include "pm/controls/button.h"
#include "pm/controls/combo_box.h"
#include "pm/controls/entry_field.h"
#include "pm/controls/frame.h"
#include "pm/controls/list_box.h"
#include "pm/controls/menu.h"
#include "pm/controls/mle.h"
#include "pm/controls/scroll_bar.h"
#include "pm/controls/static_text.h"

// X(name, number, mp1 kind, mp2 kind), as PM_SYSTEM_MESSAGES.
#define PM_CONTROL_MESSAGES(X) \
    PM_BUTTON_MESSAGES(X)      \
    PM_ENTRY_FIELD_MESSAGES(X) \
    PM_LIST_BOX_MESSAGES(X)    \
    PM_COMBO_BOX_MESSAGES(X)   \
    PM_MLE_MESSAGES(X)         \
    PM_MENU_MESSAGES(X)        \
    PM_SCROLL_BAR_MESSAGES(X)  \
    PM_TITLE_BAR_MESSAGES(X)   \
    PM_STATIC_MESSAGES(X)
