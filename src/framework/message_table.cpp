/*
 * Finds the handler bound to a number, runs a copy of it at once and returns true, or returns
 * false when none is bound.
 */
#include "framework/message_table.h"

bool MessageTable::sendMessage(unsigned number, intptr_t param)
{
    auto it = m_messages.find(number);
    if (it == m_messages.end())
        return false;
    // A copy: the handler may rebind itself.
    MessageHandler handler = it->second;
    handler(param);
    return true;
}

bool MessageTable::command(int number)
{
    auto it = m_commands.find(number);
    if (it == m_commands.end())
        return false;
    Handler handler = it->second;
    handler();
    return true;
}

bool MessageTable::notify(int controlId, int code)
{
    auto it = m_notifications.find({ controlId, code });
    if (it != m_notifications.end()) {
        Handler handler = it->second;
        handler();
        return true;
    }
    // Since command is virtual, an override in a derived window sees these clicks too; a click
    // with its own binding never gets here.
    if (code == Notify::Clicked)
        return command(controlId);
    return false;
}
