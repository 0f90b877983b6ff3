#pragma once
// Handlers bound to message numbers, command numbers and control notifications,
// as the program's windows and dialogs declare them.
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

inline constexpr unsigned WM_USER = 1024;

// Notification codes that the controls send to their parent window.
namespace Notify {
inline constexpr int Clicked = 0; // button
inline constexpr int SelChange = 1; // list box
inline constexpr int DoubleClick = 2; // list box, also Return on a list box
inline constexpr int Change = 0x300; // edit
} // namespace Notify

// Dialog result and button ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class MessageTable {
public:
    using MessageHandler = std::function<void(intptr_t param)>;
    using Handler = std::function<void()>;

    virtual ~MessageTable() = default;

    void onMessage(unsigned number, MessageHandler handler) { m_messages[number] = std::move(handler); }
    void onCommand(int command, Handler handler) { m_commands[command] = std::move(handler); }
    void onNotify(int controlId, int code, Handler handler)
    {
        m_notifications[{ controlId, code }] = std::move(handler);
    }

    // Runs the handler bound to the number at once; false when none is bound.
    bool sendMessage(unsigned number, intptr_t param = 0);
    // A command from the menu, an accelerator or another window.
    virtual bool command(int number);
    virtual bool handlesCommand(int number) const { return m_commands.count(number) != 0; }
    // A child control reports an event; unbound button clicks are commands,
    // as the window system delivers them.
    virtual bool notify(int controlId, int code);

private:
    std::map<unsigned, MessageHandler> m_messages;
    std::map<int, Handler> m_commands;
    std::map<std::pair<int, int>, Handler> m_notifications;
};
