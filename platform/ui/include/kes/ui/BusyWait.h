#pragma once
// A dialog that waits for something slow (a save that waits for a server) and stays
// responsive meanwhile: the busy cursor, every control but its way out disabled, and the
// toolkit given its pending input and paint whenever the waiting code can.

#include "kes/ui/UiExport.h"
#include "kes/ui/Wnd.h"

class KES_UI_API CBusyWait {
public:
    // Every child control of `dialog` that is enabled now is disabled, except the one with
    // id `nKeepId` (the dialog's Cancel); the busy cursor is shown.
    CBusyWait(CWnd& dialog, int nKeepId);
    // The controls it disabled are enabled again, the cursor restored.
    ~CBusyWait();
    CBusyWait(const CBusyWait&) = delete;
    CBusyWait& operator=(const CBusyWait&) = delete;

    // Delivers what the toolkit holds pending now (clicks, keys, paint, timers) and returns.
    void Pump();

private:
    struct Disabled;
    Disabled* m_pDisabled;  // owned
};
