/*
 * Picks the news server for this run and compares servers by a normalised key, so "News" and
 * "news:119" count as the same.
 */
#include "settings/news_server.h"

#include "settings/settings.h"
#include "text/textutil.h"

namespace {

constexpr const char* NntpPortText = "119";

// "name" or "name:port" as "name:port", lower case.
std::string serverKey(const std::string& host)
{
    std::string key = lowerCase(host);
    if (key.find(':') == std::string::npos)
        key = key + ":" + NntpPortText;
    return key;
}

} // namespace

const std::string& newsServerHost(const Settings& s)
{
    return s.linkNntpHost.empty() ? s.nntpHost : s.linkNntpHost;
}

bool storedNewsLoginApplies(const Settings& s)
{
    // Without a link the server is nntp-host itself.
    return s.linkNntpHost.empty() || serverKey(s.linkNntpHost) == serverKey(s.nntpHost);
}
