#include "app/setup_dialog.h"

#include <QApplication>
#include <iterator>

#include "framework/button.h"
#include "framework/combo_box.h"
#include "framework/edit.h"
#include "framework/help_viewer.h"
#include "framework/static_text.h"
#include "framework/text_codec.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "text/textutil.h"

namespace {

// What each field shows and how much it keeps come from the settings table.
struct SetupField {
    int control;
    const char* key;
};

const SetupField SetupFields[] = {
    { SetupControl::NntpHost, SettingKey::NntpHost },
    { SetupControl::SmtpHost, SettingKey::SmtpHost },
    { SetupControl::User, SettingKey::User },
    { SetupControl::Site, SettingKey::Site },
    { SetupControl::FullName, SettingKey::Fullname },
    { SetupControl::Organization, SettingKey::Organization },
    { SetupControl::SignatureFile, SettingKey::Signame },
    { SetupControl::PopHost, SettingKey::PopHost },
    { SetupControl::PopUsername, SettingKey::PopUsername },
    { SetupControl::PopPassword, SettingKey::PopPassword },
    { SetupControl::NntpUsername, SettingKey::NntpUsername },
    { SetupControl::NntpPassword, SettingKey::NntpPassword },
    { SetupControl::TlsCaFile, SettingKey::TlsCaFile },
    { SetupControl::SmtpUsername, SettingKey::SmtpUsername },
    { SetupControl::SmtpPassword, SettingKey::SmtpPassword },
};

// The line under the fields explains the one that has the focus.
struct SetupHint {
    int control;
    const char* text;
};

const SetupHint SetupHints[] = {
    { SetupControl::NntpHost, "The news (NNTP) server to read from; a \":port\" may follow." },
    { SetupControl::NntpTls, "How the news server's connection is encrypted." },
    { SetupControl::SmtpHost, "The mail (SMTP) server your outgoing mail goes to." },
    { SetupControl::SmtpTls, "How the mail server's connection is encrypted." },
    { SetupControl::SmtpUsername, "Your login on the mail server, if it asks for one." },
    { SetupControl::SmtpPassword, "Your password on the mail server." },
    { SetupControl::User, "Your e-mail address: the part before the \"@\"." },
    { SetupControl::Site, "Your e-mail address: the part after the \"@\"." },
    { SetupControl::FullName, "Your name, as the From line shows it." },
    { SetupControl::Organization, "Your organization, for the Organization line." },
    { SetupControl::SignatureFile, "A text file added at the end of what you send." },
    { SetupControl::PopHost, "The POP3 server your mail is fetched from." },
    { SetupControl::PopTls, "How the POP server's connection is encrypted." },
    { SetupControl::PopUsername, "Your mailbox name on the POP server." },
    { SetupControl::PopPassword, "Your mailbox password on the POP server." },
    { SetupControl::PopReadOnly, "Leave fetched messages on the POP server." },
    { SetupControl::NntpUsername, "Your login on the news server, if it asks for one." },
    { SetupControl::NntpPassword, "Your password on the news server." },
    { SetupControl::TlsCaFile, "Certificate authorities to trust; empty: the system's." },
    { SetupControl::Keyring, "Passwords go to the desktop's keyring, not to NEWS.PRM." },
};

// The connection choices, in the order the lists show them. The first leaves
// the key absent, so the port decides.
struct TlsChoice {
    TlsMode mode;
    const char* text;
};
const TlsChoice TlsChoices[] = {
    { TlsMode::Unset, "by port" },
    { TlsMode::Off, "off" },
    { TlsMode::StartTls, "starttls" },
    { TlsMode::Implicit, "tls" },
};

struct SetupTlsField {
    int control;
    const char* key;
    TlsMode Settings::*mode;
};

const SetupTlsField SetupTlsFields[] = {
    { SetupControl::NntpTls, SettingKey::NntpTls, &Settings::nntpTls },
    { SetupControl::PopTls, SettingKey::PopTls, &Settings::popTls },
    { SetupControl::SmtpTls, SettingKey::SmtpTls, &Settings::smtpTls },
};

// The list entry for a mode; ComboBox::Error for a value the file held that
// is none of them, which then shows no entry.
int tlsChoiceIndex(TlsMode mode)
{
    for (size_t i = 0; i < std::size(TlsChoices); ++i) {
        if (TlsChoices[i].mode == mode)
            return int(i);
    }
    return ComboBox::Error;
}

} // namespace

SetupDialog::SetupDialog(QWidget* parent, std::string helpFile)
    : Dialog(parent, "SETUP_DLG")
    , m_helpFile(std::move(helpFile))
{
}

SetupDialog::~SetupDialog()
{
    disconnect(m_focusWatch);
}

void SetupDialog::setupWindow()
{
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { showHint(now); });
    onNotify(SetupControl::Help, Notify::Clicked,
        [this] { HelpViewer::showHelp(m_helpFile, HelpViewer::Command::Key, "settings"); });
    Settings& s = settings();
    for (const SetupField& f : SetupFields) {
        edit(f.control)->setText(findSettingKey(f.key)->text(s));
        edit(f.control)->setReadOnly(isLocked(s, f.key));
    }
    checkBox(SetupControl::PopReadOnly)->setChecked(s.popReadonly != 0);
    checkBox(SetupControl::PopReadOnly)->setEnabled(!isLocked(s, SettingKey::PopReadonly));
    checkBox(SetupControl::Keyring)->setChecked(s.keyring);
    checkBox(SetupControl::Keyring)->setEnabled(!isLocked(s, SettingKey::Keyring));
    for (const SetupTlsField& f : SetupTlsFields) {
        ComboBox* list = comboBox(f.control);
        for (const TlsChoice& c : TlsChoices)
            list->addString(c.text);
        list->setSelIndex(tlsChoiceIndex(s.*f.mode));
        list->setEnabled(!isLocked(s, f.key));
    }
}

bool SetupDialog::canClose()
{
    Settings& s = settings();
    for (const SetupField& f : SetupFields) {
        // The control's text counts up to 255 characters, of which the
        // first 255 bytes (whole characters) are taken, then the setting
        // keeps what its limit allows (a path keeps them all).
        const SettingKeyRow& row = *findSettingKey(f.key);
        if (!isLocked(s, f.key))
            assignBounded(row.text(s), cutUtf8(edit(f.control)->text(), MaxText), row.limit);
    }
    if (!isLocked(s, SettingKey::PopReadonly))
        s.popReadonly = checkBox(SetupControl::PopReadOnly)->isChecked() ? 1 : 0;
    if (!isLocked(s, SettingKey::Keyring))
        s.keyring = checkBox(SetupControl::Keyring)->isChecked();
    for (const SetupTlsField& f : SetupTlsFields) {
        // A list showing no entry (a value the program cannot read) keeps
        // that value until the user picks one.
        const int chosen = comboBox(f.control)->selIndex();
        if (!isLocked(s, f.key) && chosen != ComboBox::Error)
            s.*f.mode = TlsChoices[chosen].mode;
    }
    return true;
}

void SetupDialog::showHint(QWidget* focused)
{
    // A text field takes the focus in the line editor it holds, so the
    // focused widget can be inside the control rather than the control.
    for (const SetupHint& h : SetupHints) {
        QWidget* field = control(h.control);
        if (focused && field && (focused == field || field->isAncestorOf(focused))) {
            staticText(SetupControl::Hint)->setText(h.text);
            return;
        }
    }
}
