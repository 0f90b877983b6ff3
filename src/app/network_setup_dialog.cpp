/*
 * Fills its fields from the program's settings when the window is set up and writes the editable
 * ones back when it closes with Ok. The changes reach only the settings in memory; saving them to
 * the file is left to the caller. No entry keeps the dialog open, since canClose always agrees.
 */
#include "app/network_setup_dialog.h"

#include "framework/edit.h"
#include "framework/text_codec.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

NetworkSetupDialog::NetworkSetupDialog(QWidget* parent)
    : Dialog(parent, "NET_LWP")
{
}

void NetworkSetupDialog::setupWindow()
{
    Settings& s = settings();
    edit(NetworkControl::OwnAddress)->setText(addressText(s.net.ownAddress));
    edit(NetworkControl::SubnetMask)->setText(addressText(s.net.subnetMask));
    edit(NetworkControl::NameServer)->setText(addressText(s.net.nameServers[0]));
    edit(NetworkControl::TimeServer)->setText(addressText(s.net.timeServers[0]));
    edit(NetworkControl::Domain)->setText(s.net.domain);
    // These two are read-only whatever the locks say, and canClose never reads them back.
    edit(NetworkControl::OwnAddress)->setReadOnly(true);
    edit(NetworkControl::SubnetMask)->setReadOnly(true);
    edit(NetworkControl::NameServer)->setReadOnly(isLocked(s, SettingKey::DnsHost));
    edit(NetworkControl::TimeServer)->setReadOnly(isLocked(s, SettingKey::TimeHost));
    edit(NetworkControl::Domain)->setReadOnly(isLocked(s, SettingKey::Domain));
}

bool NetworkSetupDialog::canClose()
{
    Settings& s = settings();
    // A locked value is skipped, so its setting is not rewritten from the field's text.
    if (!isLocked(s, SettingKey::DnsHost))
        s.net.setNameServer(1, serverAddress(edit(NetworkControl::NameServer)->text()));
    if (!isLocked(s, SettingKey::TimeHost))
        s.net.setTimeServer(1, serverAddress(edit(NetworkControl::TimeServer)->text()));
    if (!isLocked(s, SettingKey::Domain))
        s.net.domain = cutUtf8(edit(NetworkControl::Domain)->text(), MaxText);
    return true;
}

uint32_t NetworkSetupDialog::serverAddress(const std::string& text)
{
    // Only text that begins with a digit reaches the parser: an emptied field or a host name gives
    // 0.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return 0;
    return parseAddress(text);
}
