#pragma once
// What the reader windows need of the frame that holds them, and what the
// frame needs of them. The frame implements ReaderFrame; the windows never
// see the frame's own type.
#include <functional>
#include <memory>
#include <string>

class MdiChild;
struct KeptDraft;
struct StartLink;
class MdiFrame;

// What the frame needs of the news window. NewsWindow derives from MdiChild
// (through ReaderWindow) and from this interface; window() returns the object
// itself, because the frame hands that window to Qt, which then owns (and at
// the frame's end destroys) the whole object.
class NewsWindowInterface {
public:
    virtual ~NewsWindowInterface() = default;
    virtual MdiChild* window() = 0;
    // Connect to the news server; failures are reported by the window. True
    // when connected.
    virtual bool OpenNews() = 0;
    // QUIT; the reply shows in the window's status line.
    virtual void CloseNews() = 0;
    // The idle action: poll the session's connection.
    virtual void pollConnection() = 0;
    virtual bool readStateModified() const = 0;
    virtual void saveReadState(const std::string& path) = 0;
    // The keyboard focus to the group list, its first entry selected.
    virtual void focusGroupList() = 0;
    // After the start-up connection: what a news: or mailto: link of the
    // command line names (a group, an article, a message to write).
    virtual void openLink(const StartLink& link) = 0;
    // A draft a run that died left, opened again in its dialog.
    virtual void reopenDraft(const KeptDraft& draft) = 0;
};

// The frame as the reader windows see it.
class ReaderFrame {
public:
    virtual MdiFrame& mdiFrame() = 0;
    virtual NewsWindowInterface* newsWindow() const = 0;
    virtual MdiChild* mailWindow() const = 0;

protected:
    ~ReaderFrame() = default;
};

// The two reader windows, made by the frame's constructor (news first). A
// factory left empty means the window does not exist yet: the frame works
// without it and the commands only that window answers stay grayed. The
// mail factory's window, like the news window's, is owned by Qt once made.
// font: the Font command, given by the article viewer's side; it runs
// the font dialog on the news window's viewer and updates the mail window's.
struct ReaderWindowFactories {
    std::function<std::unique_ptr<NewsWindowInterface>(ReaderFrame& frame)> news;
    std::function<std::unique_ptr<MdiChild>(ReaderFrame& frame)> mail;
    std::function<void(ReaderFrame& frame)> font;
};
