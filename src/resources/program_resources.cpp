/*
 * Gathers menu, accelerators, dialogs and icon into one set and moves it to the framework; later
 * calls do nothing.
 */
#include "resources/program_resources.h"

void installProgramResources()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ResourceTables tables;
    tables.menus.push_back(newsMenu());
    tables.accelerators.push_back(frameAccelerators());
    tables.dialogs = dialogTemplates();
    // Passes the function itself, so no QIcon is made here.
    tables.icons.push_back({ "CORVANE", corvaneIcon });
    installResources(std::move(tables));
}
