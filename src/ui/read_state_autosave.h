#pragma once
// Saves the news session's read state (NEWS.INI) while the program runs, so
// that a crash, a kill or a power cut loses at most the last minute's marks.
// The news window calls saveNow where the user would miss a change (leaving a
// group, after a scan, after a subscription change); a timer saves any other
// change (a mark) at most one period after it was made.
//
// A save never runs inside a network wait: the session may be in the middle
// of an operation there. It is put off until the wait has ended.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

class NewsSession;

class ReadStateAutosave : public QObject {
public:
    // A mark reaches the disk at most this long after it was made (plus the
    // length of a network wait that is running at that moment).
    static constexpr std::chrono::milliseconds MarkSaveDelay { std::chrono::minutes(1) };
    // How soon a save put off by a network wait is tried again.
    static constexpr std::chrono::milliseconds BusyRetryDelay { 100 };

    // `session` must outlive this object.
    explicit ReadStateAutosave(NewsSession& session);

    // Another period than MarkSaveDelay: for the trials, which cannot wait a
    // minute in every run.
    void setPeriod(std::chrono::milliseconds period) { m_period.start(period); }

    // Saves now when the read state changed since it was last saved, to the
    // settings' newsIniSavePath (nothing is written while that is empty).
    void saveNow();

private:
    void onPeriod();
    void save();

    NewsSession& m_session;
    QTimer m_period;
    QTimer m_retry;
    // The last timed save failed (reported): the timer waits for saveNow,
    // rather than showing the same error every minute.
    bool m_timedSaveFailed = false;
};
