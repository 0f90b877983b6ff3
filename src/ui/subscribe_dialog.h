#pragma once
// Browse every known newsgroup and subscribe or unsubscribe with one click.
// Each click changes the news session and the news window's groups pane at
// once; there is nothing to confirm when the dialog closes.
#include <string>
#include <string_view>

#include "framework/dialog.h"
#include "resources/control_ids.h"

class NewsWindow;
class ListBox;

class SubscribeDialog : public Dialog {
    Q_OBJECT
public:
    // Reads and changes `news`'s session and groups pane; owns nothing.
    SubscribeDialog(QWidget* parent, std::string_view templateName, NewsWindow& news, bool showNewGroups);

    bool showNewGroups() const { return m_showNewGroups; }

protected:
    void setupWindow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Choice { Prefix, Contains, New };
    void fill(Choice choice, const std::string& text);
    void hierarchyChosen();
    void searchChanged();
    void unsubscribeClicked();
    void subscribeClicked();
    void watchPresses(ListBox* list, void (SubscribeDialog::*handler)());

    NewsWindow& m_news;
    bool m_showNewGroups;
    // A press on the string that is already selected changes no selection,
    // yet it is a click on that group: the press count tells them apart.
    int m_presses = 0;
    int m_pressOfLastChange = -1;
};

// SUBSCRIBE_DLG, registered with the program's resources on first use.
void registerSubscribeDialogTemplate();
