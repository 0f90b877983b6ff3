/*
 * Builds the one-line message shown when the news server could not be opened, choosing the wording
 * by the failed step and putting the host and port into it where they help.
 */
#include "news/open_failure.h"

#include "text/textutil.h"

std::string openFailureText(OpenFailure failure, const std::string& host, uint16_t port)
{
    // Without a colon, find gives npos and substr keeps the whole host; "news:119" becomes "news".
    const std::string name = host.substr(0, host.find(':'));
    const std::string where = name + " port " + numberText(int32_t(port));
    // Only for failures that other settings may cure; a time-out and a silent name server carry
    // advice of their own.
    const std::string again = " - check File, Setup, then choose File, Reconnect";
    switch (failure) {
    case OpenFailure::NoHost:
        return "Unable to open NNTP: no news server is set up - enter one in File, Setup";
    case OpenFailure::NameNotFound:
        return "Unable to open NNTP: the name " + name + " was not found (" + where + ")" + again;
    case OpenFailure::NameServerSilent:
        return "Unable to open NNTP: no name server answered for " + name + " (" + where
            + ") - check File, Network Setup, then choose File, Reconnect";
    case OpenFailure::Refused:
        return "Unable to open NNTP: " + where + " refused the connection" + again;
    case OpenFailure::TimedOut:
        return "Unable to open NNTP: the connection to " + where + " timed out - choose File, Reconnect to try again";
    case OpenFailure::Unreachable:
        return "Unable to open NNTP: " + where + " could not be reached" + again;
    case OpenFailure::Cancelled:
        return {};
    case OpenFailure::Other:
        break;
    }
    // Other gets the bare place, with no advice.
    return "Unable to open NNTP: " + where;
}
