/*
 * Keeps the installed resource records in one store, a deque for each kind, and finds them by
 * name. Installing only appends, and lookups search from the back, so a later record hides an
 * earlier one of the same name without removing it.
 */
#include "framework/resource.h"

#include "text/textutil.h"

#include <deque>

namespace {

// Deques: a record found earlier stays where it is when more are added.
struct ResourceStore {
    std::deque<MenuResource> menus;
    std::deque<AcceleratorTable> accelerators;
    std::deque<DialogTemplate> dialogs;
    std::deque<IconResource> icons;
};

ResourceStore& store()
{
    // Built at the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static ResourceStore resources;
    return resources;
}

// The latest of the name wins.
template <typename Record>
const Record* findLatest(const std::deque<Record>& table, std::string_view name)
{
    // Of two records named "Main" and "MAIN", the one added second is returned.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        if (sameResourceName(name, it->name))
            return &*it;
    }
    return nullptr;
}

} // namespace

bool sameResourceName(std::string_view a, std::string_view b)
{
    // The sizes are compared first, which spares the upper-case copies for most names that differ.
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}

void installResources(ResourceTables tables)
{
    ResourceStore& s = store();
    for (MenuResource& menu : tables.menus)
        s.menus.push_back(std::move(menu));
    for (AcceleratorTable& table : tables.accelerators)
        s.accelerators.push_back(std::move(table));
    for (DialogTemplate& dialog : tables.dialogs)
        s.dialogs.push_back(std::move(dialog));
    for (IconResource& icon : tables.icons)
        s.icons.push_back(std::move(icon));
}

const MenuResource* findMenuResource(std::string_view name)
{
    return findLatest(store().menus, name);
}

const AcceleratorTable* findAcceleratorTable(std::string_view name)
{
    return findLatest(store().accelerators, name);
}

const DialogTemplate* findDialogTemplate(std::string_view name)
{
    return findLatest(store().dialogs, name);
}

QIcon findIconResource(std::string_view name)
{
    const IconResource* icon = findLatest(store().icons, name);
    // An unknown name or a record without a make function gives a null QIcon.
    return icon && icon->make ? icon->make() : QIcon();
}

void addDialogTemplate(DialogTemplate dialogTemplate)
{
    store().dialogs.push_back(std::move(dialogTemplate));
}
