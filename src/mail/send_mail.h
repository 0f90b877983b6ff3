#pragma once
// SMTP delivery: one complete conversation per call on the program's one
// mail connection, which is opened and closed again by every call. No queue,
// no retry: the caller reports a false result.
#include <string>
#include <vector>

#include "mail/mail_extras.h"

// True only when the server answered 250 to the final "." line. Reads
// smtp-host, user, site, fullname, signame and maildir. Progress and replies
// go to the status line; no message box is shown here. A body file that
// cannot be read makes the call fail before it connects, and so does an
// attached file (`extras.attachments`: paths, sent whole as multipart/mixed).
// `extras` also adds a reply's header lines or a message forwarded whole.
// The busy dialog's Cancel stops the message before its final "." line, so
// the server drops it.
bool SendMail(const std::string& to, const std::string& subject, const std::string& cc, const std::string& bodyFile,
    bool appendSignature, const MailExtras& extras = {});

// The resolved SMTP host persists between calls; tests start afresh.
void resetSendMailState();
