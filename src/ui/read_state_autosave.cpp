/*
 * Both entry points end in save(), which writes only when the session reports changes, no network
 * wait is running and a path is set. A failed save stops the periodic ones until saveNow clears
 * the flag.
 */
#include "ui/read_state_autosave.h"

#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"

ReadStateAutosave::ReadStateAutosave(NewsSession& session)
    : m_session(session)
{
    m_period.setInterval(MarkSaveDelay);
    connect(&m_period, &QTimer::timeout, this, [this] { onPeriod(); });
    m_period.start();
    m_retry.setSingleShot(true);
    m_retry.setInterval(BusyRetryDelay);
    connect(&m_retry, &QTimer::timeout, this, [this] { save(); });
}

void ReadStateAutosave::saveNow()
{
    m_timedSaveFailed = false;
    save();
}

void ReadStateAutosave::onPeriod()
{
    if (!m_timedSaveFailed)
        save();
}

void ReadStateAutosave::save()
{
    if (!m_session.modified())
        return;
    // The single-shot timer calls save again, so all conditions are checked afresh after the
    // delay.
    if (pumpRunning()) {
        m_retry.start();
        return;
    }
    const std::string& path = settings().newsIniSavePath;
    if (path.empty())
        return;
    m_timedSaveFailed = !m_session.saveReadState(path, SaveProgress::Quiet);
}
