#include "resources/program_resources.h"

#include <deque>

namespace {

const MenuResource& menuTable()
{
    static const MenuResource menu = newsMenu();
    return menu;
}

const AcceleratorTable& acceleratorTable()
{
    static const AcceleratorTable table = accelerators1();
    return table;
}

std::deque<DialogTemplate>& templateTable()
{
    static std::deque<DialogTemplate> table = [] {
        std::vector<DialogTemplate> builtIn = dialogTemplates();
        return std::deque<DialogTemplate>(builtIn.begin(), builtIn.end());
    }();
    return table;
}

} // namespace

const MenuResource* findMenuResource(std::string_view name)
{
    return sameResourceName(name, menuTable().name) ? &menuTable() : nullptr;
}

const AcceleratorTable* findAcceleratorTable(std::string_view name)
{
    return sameResourceName(name, acceleratorTable().name) ? &acceleratorTable() : nullptr;
}

const DialogTemplate* findDialogTemplate(std::string_view name)
{
    const std::deque<DialogTemplate>& table = templateTable();
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (sameResourceName(name, it->name))
            return &*it;
    }
    return nullptr;
}

void addDialogTemplate(DialogTemplate dialogTemplate)
{
    // A deque: templates found earlier stay where they are.
    templateTable().push_back(std::move(dialogTemplate));
}

QIcon findIconResource(std::string_view name)
{
    if (sameResourceName(name, "CORVANE"))
        return corvaneIcon();
    return {};
}
