#pragma once
// Resource records: menus, accelerator tables, dialog templates and icons,
// found by name without regard to case. The program's own resources are
// defined in resources/ and installed from there.
#include <QIcon>
#include <QKeySequence>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct MenuItemResource {
    std::string text; // "&Reply\t^R"; empty for a separator
    int command = 0;
};

struct PopupResource {
    std::string text;
    std::vector<MenuItemResource> items;
};

struct MenuResource {
    std::string name;
    std::vector<PopupResource> popups;
};

struct AcceleratorResource {
    QKeySequence key;
    int command = 0;
};

struct AcceleratorTable {
    std::string name;
    std::vector<AcceleratorResource> entries;
};

// ComboBox is a drop-down list: its height is the closed box's, the list
// opens below it.
enum class ControlKind { Static, Edit, PushButton, DefaultPushButton, CheckBox, ListBox, GroupBox, ComboBox };

namespace ControlStyle {
inline constexpr unsigned None = 0;
inline constexpr unsigned Password = 1u << 0;
inline constexpr unsigned ReadOnly = 1u << 1;
inline constexpr unsigned MultiLine = 1u << 2;
inline constexpr unsigned Sorted = 1u << 3;
inline constexpr unsigned ExtendedSelection = 1u << 4;
inline constexpr unsigned MultiColumn = 1u << 5;
inline constexpr unsigned TabStops = 1u << 6;
inline constexpr unsigned VerticalScroll = 1u << 7;
inline constexpr unsigned Centered = 1u << 8;
inline constexpr unsigned WantReturn = 1u << 9;
} // namespace ControlStyle

// Positions and sizes in dialog units.
struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int id = -1; // -1 for a label nobody addresses
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    unsigned style = ControlStyle::None;
    int textLimit = 0; // edit controls: 0 means the default 255
};

struct DialogTemplate {
    std::string name;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<ControlTemplate> controls;
};

bool sameResourceName(std::string_view a, std::string_view b);

struct IconResource {
    std::string name;
    std::function<QIcon()> make; // drawn each time it is asked for
};

// What the lookups search. The program's own tables live in resources/ and
// are installed from there before the first window is made; windows of
// other folders may add their own dialog templates at start-up (a later
// template of the same name wins).
struct ResourceTables {
    std::vector<MenuResource> menus;
    std::vector<AcceleratorTable> accelerators;
    std::vector<DialogTemplate> dialogs;
    std::vector<IconResource> icons;
};
void installResources(ResourceTables tables);

// Lookups over the installed resources; nullptr when the name is unknown.
const MenuResource* findMenuResource(std::string_view name);
const AcceleratorTable* findAcceleratorTable(std::string_view name);
const DialogTemplate* findDialogTemplate(std::string_view name);
QIcon findIconResource(std::string_view name);
void addDialogTemplate(DialogTemplate dialogTemplate);
