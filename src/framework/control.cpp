/*
 * Passes a control's notification code to its owner together with the control's id.
 */
#include "framework/control.h"

#include "framework/message_table.h"

void Control::notifyOwner(int code)
{
    if (m_owner)
        m_owner->notify(m_id, code);
}
