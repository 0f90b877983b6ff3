/*
 * Picks the dialog template and the cancel handler from the same flag, so the plain template comes
 * with an empty function.
 */
#include "ui/operation_busy_dialog.h"

#include <functional>

#include "framework/busy_dialog.h"
#include "net/user_feedback.h"

std::unique_ptr<BusyDialog> makeOperationBusyDialog(MdiFrame* owner, std::string_view caption, bool abortable)
{
    std::function<void()> cancel;
    if (abortable)
        cancel = [] { AbortRequested = true; };
    return std::make_unique<BusyDialog>(owner, abortable ? "busyabort_dlg" : "busy_dlg", caption, std::move(cancel));
}
