#pragma once
// The groups the session knows of: every group the server listed (kept in
// NEWS.GRP with the date of the last NEWGROUPS), and the subscribed ones.
//
// Ownership: allGroups owns every GroupEntry; subscribedGroups refers to
// entries of it. The session that owns this part outlives it and gives it
// the server's replies and the current group.
#include <cstdint>
#include <string>

#include "news/group_list.h"

class NewsSession;

class KnownGroups {
public:
    explicit KnownGroups(NewsSession& session);
    ~KnownGroups();
    KnownGroups(const KnownGroups&) = delete;
    KnownGroups& operator=(const KnownGroups&) = delete;

    void load(const std::string& path);
    void save(const std::string& path);
    void mergeGroupList();
    bool mergeNewGroups();
    bool refreshGroupList();
    void setSubscribed(const std::string& name, bool subscribed);
    // Lists the group with the subscribed ones for this session only (a
    // news: link names it); it becomes known if it was not. NEWS.INI keeps
    // it unsubscribed unless setSubscribed subscribes it. A group already
    // subscribed stays as it is. False (reported) when the lists are full.
    bool subscribeForSession(const std::string& name);
    void zapSubscribed();
    void discardUnsubscribed();

    GroupList& allGroups() { return m_allGroups; }
    GroupRefList& subscribedGroups() { return m_subscribedGroups; }
    bool groupListComplete() const { return m_groupListComplete; }
    int32_t newGroupsDate() const { return m_newGroupsDate; }

private:
    // Inserts a new, unsubscribed entry named `name` unless it is known or
    // memory is low; sets memoryLow on overflow or a reserve in use.
    GroupEntry* addKnownGroup(const std::string& name, bool& memoryLow);

    NewsSession& m_session;
    GroupList m_allGroups;
    GroupRefList m_subscribedGroups;
    bool m_groupListComplete = false;
    int32_t m_newGroupsDate = 700101;
};

// Today's date from the PC's clock as YYMMDD (year modulo 100).
int32_t todayAsNewGroupsDate();
