#include "resources/program_resources.h"

namespace {

using K = ControlKind;
namespace S = ControlStyle;

ControlTemplate label(std::string text, int x, int y, int width)
{
    return { K::Static, -1, std::move(text), x, y + 2, width, 10 };
}

ControlTemplate edit(int id, int x, int y, int width, unsigned style = S::None)
{
    return { K::Edit, id, "", x, y, width, 12, style };
}

DialogTemplate setupDialog()
{
    constexpr int L = 8, E = 96, W = 168, Step = 16;
    DialogTemplate t { "SETUP_DLG", "Corvane Setup", 20, 20, 276, 244, {} };
    auto row = [](int n) { return 8 + n * Step; };
    t.controls = {
        label("&News Host Name", L, row(0), 86),
        edit(101, E, row(0), W),
        label("&Mail Host Name", L, row(1), 86),
        edit(102, E, row(1), W),
        label("&E-Mail Address", L, row(2), 86),
        edit(103, E, row(2), 78),
        { K::Static, -1, "@", E + 80, row(2) + 2, 8, 10, S::Centered },
        edit(104, E + 90, row(2), W - 90),
        label("&Full name", L, row(3), 86),
        edit(105, E, row(3), W),
        label("&Organization", L, row(4), 86),
        edit(106, E, row(4), W),
        label("&Signature file name", L, row(5), 86),
        edit(107, E, row(5), W),
        label("&POP Host name", L, row(6), 86),
        edit(108, E, row(6), W),
        label("POP &Username", L, row(7), 86),
        edit(109, E, row(7), W),
        label("Pass&word", L, row(8), 86),
        edit(110, E, row(8), W, S::Password),
        { K::CheckBox, 111, "Fetch &Read-only", E, row(9), W, 12 },
        label("NNTP User&name", L, row(10), 86),
        edit(112, E, row(10), W),
        label("NNTP Pa&ssword", L, row(11), 86),
        edit(113, E, row(11), W, S::Password),
        { K::DefaultPushButton, 1, "&Ok", 88, 220, 40, 14 },
        { K::PushButton, 2, "&Cancel", 148, 220, 40, 14 },
    };
    return t;
}

DialogTemplate networkDialog()
{
    constexpr int L = 8, E = 80, W = 120;
    DialogTemplate t { "NET_LWP", "Network Configuration", 20, 20, 212, 120, {} };
    t.controls = {
        label("IP address", L, 8, 70),
        edit(101, E, 8, W, S::ReadOnly),
        label("Netmask", L, 24, 70),
        edit(102, E, 24, W, S::ReadOnly),
        label("&Name server", L, 40, 70),
        edit(104, E, 40, W),
        label("&Time server", L, 56, 70),
        edit(105, E, 56, W),
        label("&Domain Suffix", L, 72, 70),
        edit(106, E, 72, W),
        { K::DefaultPushButton, 1, "&Ok", 56, 98, 40, 14 },
        { K::PushButton, 2, "&Cancel", 116, 98, 40, 14 },
    };
    return t;
}

DialogTemplate busyDialog()
{
    return { "BUSY_DLG", "Busy", 40, 40, 162, 37, { { K::Static, 200, "", 8, 12, 144, 21 } } };
}

DialogTemplate busyAbortDialog()
{
    return { "BUSYABORT_DLG", "Busy", 40, 40, 162, 49,
        {
            { K::Static, 200, "", 15, 8, 136, 18 },
            { K::DefaultPushButton, 2, "Cancel", 64, 30, 32, 14 },
        } };
}

DialogTemplate moveDialog()
{
    return { "MOVE_DLG", "Select Mail Folder", 34, 30, 186, 136,
        {
            { K::ListBox, 101, "", 1, 0, 184, 96, S::VerticalScroll },
            { K::DefaultPushButton, 1, "&Ok", 8, 108, 32, 14 },
            { K::PushButton, 2, "&Cancel", 48, 108, 32, 14 },
            { K::PushButton, 102, "Create", 128, 108, 32, 14 },
        } };
}

} // namespace

std::vector<DialogTemplate> dialogTemplates()
{
    // MAIL_DLG, POST_DLG and SUBSCRIBE_DLG are added by their windows
    // (addDialogTemplate) or here as they are built.
    return { setupDialog(), networkDialog(), busyDialog(), busyAbortDialog(), moveDialog() };
}
