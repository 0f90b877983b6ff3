#pragma once
// The read state of the known groups: loaded from and saved to NEWS.INI,
// changed by marking articles and by the Group menu's commands.
//
// The state itself lives in the known groups' entries; this part knows
// whether it changed since it was last loaded or saved. The session that
// owns it outlives it.
#include <cstdint>
#include <string>

class GroupEntry;
class NewsSession;

// A save while the user reads leaves the status line as it is.
enum class SaveProgress { Shown, Quiet };

class ReadStateStore {
public:
    explicit ReadStateStore(NewsSession& session);
    ReadStateStore(const ReadStateStore&) = delete;
    ReadStateStore& operator=(const ReadStateStore&) = delete;

    void load(const std::string& path);
    // Replaces the file in one step; a failure is reported and keeps the
    // state modified, so the next save tries again. True when it was written.
    bool save(const std::string& path, SaveProgress progress = SaveProgress::Shown);

    // Every article of the current group counts as read.
    void markAllRead();
    // k <= 0: every article unread; otherwise the k articles below the oldest
    // unread one (or below readTo) become unread too.
    void unreadLast(int32_t k);
    void catchUp();
    // Marks in the current group and in every subscribed group its Xref names.
    void markArticle(int index, bool read);
    bool isArticleRead(int index);

    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

private:
    void markInGroup(GroupEntry& group, int32_t n, bool read);

    NewsSession& m_session;
    bool m_modified = false;
};
