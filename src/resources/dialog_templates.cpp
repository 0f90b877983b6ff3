/*
 * Builds the program's fixed dialogs as plain data: each function returns a DialogTemplate with a
 * name, a title, a position, a size and a list of controls. Small helpers supply the recurring
 * control shapes, and dialogTemplates() collects the results for installProgramResources().
 * Nothing here opens a window or keeps state. Control ids are the link to the dialog code: texts
 * that never change share the id -1, while a static text filled in at run time, such as a hint or
 * status line, has an id of its own.
 */
#include "resources/program_resources.h"

#include "framework/busy_dialog.h"
#include "resources/control_ids.h"

namespace {

using K = ControlKind;
namespace S = ControlStyle;

// Takes the y of the field beside it, not its own: the text starts 2 lower and is 10 high, so for
// a field at y 24 it covers 26 to 36 and ends level with the 12-high field.
ControlTemplate label(std::string text, int x, int y, int width)
{
    return { K::Static, -1, std::move(text), x, y + 2, width, 10 };
}

// The field starts empty; pass a style only for the exceptions, such as password or read-only
// fields.
ControlTemplate edit(int id, int x, int y, int width, unsigned style = S::None)
{
    return { K::Edit, id, "", x, y, width, 12, style };
}

// A drop-down list of fixed choices.
ControlTemplate choice(int id, int x, int y, int width)
{
    return { K::ComboBox, id, "", x, y, width, 12 };
}

DialogTemplate setupDialog()
{
    // Labels start at L and are 86 wide, so they end at 94, just short of the fields at E. Fields
    // end at E + W = 264 in a dialog 276 wide. A 12-high field in a step of 16 leaves a gap of 4
    // between rows.
    constexpr int L = 8, E = 96, W = 168, Step = 16, Choice = 64;
    // Each server's connection choice sits under its host name, the SMTP
    // login under the mail host. Under the fields one line explains the
    // field that has the focus.
    auto row = [](int n) { return 8 + n * Step; };
    // The height follows from the last row: row(19) is 8 + 19 * 16 = 312, which gives 348. The
    // hint stands at 312 and the buttons at 328 to 342. A row added above the hint means
    // renumbering the rows after it, and the row(19) used here as well.
    DialogTemplate t { "SETUP_DLG", "Corvane Setup", 20, 20, 276, row(19) + 36, {} };
    // Each letter marked with & occurs once in this dialog, and POP TLS has none because its own
    // letters are all taken; B, J, Q, V and X are still free. Keep each label directly before its
    // field, as dialog templates by convention lead a label's access key to the control that
    // follows. The two halves of the mail address fill one field's width: 96 to 174, the @ at 176,
    // then 186 to 264.
    t.controls = {
        label("&News Host Name", L, row(0), 86),
        edit(SetupControl::NntpHost, E, row(0), W),
        label("News &TLS", L, row(1), 86),
        choice(SetupControl::NntpTls, E, row(1), Choice),
        label("&Mail Host Name", L, row(2), 86),
        edit(SetupControl::SmtpHost, E, row(2), W),
        label("Mail T&LS", L, row(3), 86),
        choice(SetupControl::SmtpTls, E, row(3), Choice),
        label("SMTP Usern&ame", L, row(4), 86),
        edit(SetupControl::SmtpUsername, E, row(4), W),
        label("SMTP Passwor&d", L, row(5), 86),
        edit(SetupControl::SmtpPassword, E, row(5), W, S::Password),
        label("&E-Mail Address", L, row(6), 86),
        edit(SetupControl::User, E, row(6), 78),
        { K::Static, -1, "@", E + 80, row(6) + 2, 8, 10, S::Centered },
        edit(SetupControl::Site, E + 90, row(6), W - 90),
        label("&Full name", L, row(7), 86),
        edit(SetupControl::FullName, E, row(7), W),
        label("Organi&zation", L, row(8), 86),
        edit(SetupControl::Organization, E, row(8), W),
        label("Si&gnature file name", L, row(9), 86),
        edit(SetupControl::SignatureFile, E, row(9), W),
        label("&POP Host name", L, row(10), 86),
        edit(SetupControl::PopHost, E, row(10), W),
        label("POP TLS", L, row(11), 86),
        choice(SetupControl::PopTls, E, row(11), Choice),
        label("POP &Username", L, row(12), 86),
        edit(SetupControl::PopUsername, E, row(12), W),
        label("Pass&word", L, row(13), 86),
        edit(SetupControl::PopPassword, E, row(13), W, S::Password),
        { K::CheckBox, SetupControl::PopReadOnly, "Fetch Read-onl&y", E, row(14), W, 12 },
        label("NNTP Use&rname", L, row(15), 86),
        edit(SetupControl::NntpUsername, E, row(15), W),
        label("NNTP Pa&ssword", L, row(16), 86),
        edit(SetupControl::NntpPassword, E, row(16), W, S::Password),
        label("TLS CA f&ile", L, row(17), 86),
        edit(SetupControl::TlsCaFile, E, row(17), W),
        { K::CheckBox, SetupControl::Keyring, "Keep passwords in the des&ktop's keyring", E, row(18), W, 12 },
        { K::Static, SetupControl::Hint, "", L, row(19), 260, 10 },
        { K::DefaultPushButton, IDOK, "&Ok", 58, row(19) + 16, 40, 14 },
        { K::PushButton, IDCANCEL, "&Cancel", 118, row(19) + 16, 40, 14 },
        { K::PushButton, SetupControl::Help, "&Help", 178, row(19) + 16, 40, 14 },
    };
    return t;
}

DialogTemplate networkDialog()
{
    // The same 16 step as in the setup dialog, with the rows written out as 8, 24, 40, 56 and 72.
    // Address and netmask are shown read-only, so their labels carry no access key.
    constexpr int L = 8, E = 80, W = 120;
    DialogTemplate t { "NET_LWP", "Network Configuration", 20, 20, 212, 120, {} };
    t.controls = {
        label("IP address", L, 8, 70),
        edit(NetworkControl::OwnAddress, E, 8, W, S::ReadOnly),
        label("Netmask", L, 24, 70),
        edit(NetworkControl::SubnetMask, E, 24, W, S::ReadOnly),
        label("&Name server", L, 40, 70),
        edit(NetworkControl::NameServer, E, 40, W),
        label("&Time server", L, 56, 70),
        edit(NetworkControl::TimeServer, E, 56, W),
        label("&Domain Suffix", L, 72, 70),
        edit(NetworkControl::Domain, E, 72, W),
        { K::DefaultPushButton, IDOK, "&Ok", 56, 98, 40, 14 },
        { K::PushButton, IDCANCEL, "&Cancel", 116, 98, 40, 14 },
    };
    return t;
}

DialogTemplate busyDialog()
{
    return { "BUSY_DLG", "Busy", 40, 40, 162, 37, { { K::Static, BusyDialog::TextId, "", 8, 12, 144, 21 } } };
}

// The busy dialog with a way out. Its text has the same id as in busyDialog(), so code that sets
// the text by id works with either. The only button is the default one and reports IDCANCEL.
DialogTemplate busyAbortDialog()
{
    return { "BUSYABORT_DLG", "Busy", 40, 40, 162, 49,
        {
            { K::Static, BusyDialog::TextId, "", 15, 8, 136, 18 },
            { K::DefaultPushButton, IDCANCEL, "Cancel", 64, 30, 32, 14 },
        } };
}

// Create has an id of its own, apart from IDOK and IDCANCEL, so the dialog code can tell making a
// folder from choosing one or giving up.
DialogTemplate moveDialog()
{
    return { "MOVE_DLG", "Select Mail Folder", 34, 30, 186, 136,
        {
            { K::ListBox, MoveControl::FolderList, "", 1, 0, 184, 96, S::VerticalScroll },
            { K::DefaultPushButton, IDOK, "&Ok", 8, 108, 32, 14 },
            { K::PushButton, IDCANCEL, "&Cancel", 48, 108, 32, 14 },
            { K::PushButton, MoveControl::Create, "Create", 128, 108, 32, 14 },
        } };
}

// The body editor of the composition dialogs: Return is text, lines wrap on
// screen, and it holds a whole quoted article.
ControlTemplate composeBody(int x, int y, int width, int height)
{
    // Both composition dialogs get the same body id, as they do for the status line, so shared
    // code can address either dialog through ComposeControl.
    return { K::Edit, ComposeControl::Body, "", x, y, width, height, S::MultiLine | S::VerticalScroll | S::WantReturn,
        65520 };
}

DialogTemplate postDialog()
{
    // Header rows are 12 apart and 12 high, so the fields touch; they end at 272, which leaves the
    // strip from 280 for the buttons. Neither button is a default one.
    return { "POST_DLG", "Post Article", 10, 13, 317, 213,
        {
            { K::Static, -1, "Newsgroups", 0, 0, 48, 8 },
            { K::Edit, PostControl::Newsgroups, "", 48, 0, 224, 12 },
            { K::Static, -1, "Subject", 0, 12, 48, 8 },
            { K::Edit, PostControl::Subject, "", 48, 12, 224, 12 },
            { K::Static, -1, "Keywords", 0, 24, 40, 8 },
            { K::Edit, PostControl::Keywords, "", 48, 24, 224, 12 },
            { K::Static, -1, "Summary", 0, 36, 48, 8 },
            { K::Edit, PostControl::Summary, "", 48, 36, 224, 12 },
            { K::Static, -1, "Distribution", 0, 48, 48, 8 },
            { K::Edit, PostControl::Distribution, "", 48, 48, 224, 12 },
            { K::Static, ComposeControl::Status, "", 48, 60, 224, 8 },
            composeBody(0, 72, 320, 144),
            { K::PushButton, PostControl::Post, "&Post", 280, 12, 33, 14 },
            { K::PushButton, PostControl::Cancel, "&Cancel", 280, 36, 32, 14 },
        } };
}

DialogTemplate mailDialog()
{
    return { "MAIL_DLG", "Mail Article", 10, 16, 318, 206,
        {
            // The labels get the room up to their fields: the interface font
            // is wider than the one these sizes were made for.
            { K::Static, -1, "To", 0, 5, 31, 12 },
            { K::Edit, MailControl::To, "", 32, 5, 224, 12 },
            { K::Static, -1, "Subject", 0, 17, 31, 13 },
            { K::Edit, MailControl::Subject, "", 32, 17, 224, 12 },
            { K::Static, -1, "Cc", 0, 29, 31, 12 },
            { K::Edit, MailControl::Cc, "", 32, 29, 224, 12 },
            // The attached files, each with its size, between the fields and
            // the body.
            { K::Static, -1, "Files", 0, 43, 31, 12 },
            { K::ListBox, MailControl::Attachments, "", 32, 42, 224, 22, S::VerticalScroll | S::TabStops },
            { K::Static, ComposeControl::Status, "", 33, 66, 224, 8 },
            composeBody(0, 76, 320, 133),
            { K::PushButton, MailControl::Send, "&Send", 272, 5, 32, 12 },
            { K::PushButton, MailControl::Attach, "&Attach...", 262, 42, 42, 12 },
            { K::PushButton, MailControl::Remove, "&Remove", 262, 55, 42, 12 },
            { K::PushButton, MailControl::Cancel, "&Cancel", 272, 29, 32, 12 },
        } };
}

} // namespace

// The functions above are local to this file, so a new dialog is reachable only once it is listed
// here. Each call builds a fresh set that the caller owns.
std::vector<DialogTemplate> dialogTemplates()
{
    // SUBSCRIBE_DLG is added by its window (addDialogTemplate).
    return { setupDialog(), networkDialog(), busyDialog(), busyAbortDialog(), moveDialog(), postDialog(),
        mailDialog() };
}
