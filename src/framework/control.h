#pragma once
// What every child control knows: its id and the window whose handlers hear
// its notifications.
class MessageTable;

class Control {
public:
    Control(MessageTable* owner, int id)
        : m_owner(owner)
        , m_id(id)
    {
    }
    virtual ~Control() = default;
    int id() const { return m_id; }

protected:
    void notifyOwner(int code);

private:
    MessageTable* m_owner; // not owned; outlives the control (its parent window)
    int m_id;
};
