#pragma once
// How the core reaches the user: hooks the window layer installs, each with a
// default so the network code works before (and without) any window.
//
// All hooks are called on the program's one thread. Passing an empty function
// to a setter restores the default. A hook may call pumpMessages(); it must not
// start another network operation.
#include <cstdint>
#include <functional>
#include <string>

// --- Hooks ---------------------------------------------------------------

// Status text: shown in the busy dialog and the reader windows' status lines.
// The text is only valid during the call. Default: nothing.
using StatusHook = std::function<void(const std::string& text)>;
void setStatusHook(StatusHook hook);

// Error report: the GUI shows a non-empty text in a warning message box
// captioned "Corvane Error" and returns when the user has closed it; an empty
// text shows nothing. Default: the text goes to the status hook and, when not
// empty, to stderr.
using ErrorHook = std::function<void(const std::string& text)>;
void setErrorHook(ErrorHook hook);

// Abort query for long loops. The news window installs one that returns
// AbortRequested. Default: false.
using AbortHook = std::function<bool()>;
void setAbortHook(AbortHook hook);

// Message pump: dispatch every pending window event and return (the GUI
// installs QCoreApplication::processEvents). Called from inside every network
// wait, at least every 10 ms. Default: nothing.
using PumpHook = std::function<void()>;
void setPumpHook(PumpHook hook);

// Busy dialog: show a modeless dialog with the caption (with a Cancel button
// when abortable) and disable the main window; hide re-enables the main window
// and destroys the dialog. At most one is shown at a time. Cancel sets
// AbortRequested and nothing else. Defaults: nothing.
using ShowBusyHook = std::function<void(const std::string& caption, bool abortable)>;
using HideBusyHook = std::function<void()>;
void setBusyHooks(ShowBusyHook show, HideBusyHook hide);

// Login in the clear: the question whether a password may go to a host over
// a connection that is not encrypted, where anyone on the network could read
// it (net/clear_login.h decides when to ask). The GUI asks the user, naming
// the host and the service, and offering an encrypted connection where the
// server offers STARTTLS. Default: Refuse, so without a window no password
// ever goes in clear to another host.
struct ClearLoginQuestion {
    std::string service; // "news", "POP" or "SMTP"
    std::string host; // the host name, without a port
    bool startTlsOffered = false;
};
enum class ClearLoginAnswer { Refuse, SendInClear, StartTls };
using ClearLoginHook = std::function<ClearLoginAnswer(const ClearLoginQuestion& question)>;
void setClearLoginHook(ClearLoginHook hook);

// Trace destination: receives each protocol trace line (without line end)
// when no trace file is open (see net/protocol_trace.h: setTraceFile). The GUI
// fills its trace text window from it. Default: standard output.
using TraceSink = std::function<void(const std::string& line)>;
void setTraceSink(TraceSink sink);

// --- Operations ----------------------------------------------------------

void showStatus(const std::string& text);
void reportError(const std::string& text);
// The clear-login hook's answer; StartTls only when the question offered it.
ClearLoginAnswer askClearLogin(const ClearLoginQuestion& question);

// Set by the busy dialog's Cancel button; cleared by every showBusy. Long
// loops test it (through abortQuery) between steps, and a network wait that
// is under way when it is set ends (net/wait_limit.h).
extern bool AbortRequested;
bool abortQuery();

// showBusy resets AbortRequested, then calls the show hook.
void showBusy(const std::string& caption, bool abortable);
void hideBusy();

// Progress word with a running count on the status line, at most every 9
// ticks (about twice a second) however fast stepProgress is called.
void setProgress(const std::string& label);
void stepProgress();
// `steps` steps at once, with one look at the clock: for loops whose steps
// take microseconds (the lines of a large file), where a look for each step
// costs more than the step.
void stepProgressBy(int32_t steps);
void clearProgress();
// The count stepProgress has reached (for callers that report totals).
int32_t progressCount();

// Runs the pump hook unless a pump is already running further up the stack
// (a wait started from inside a dispatched event does not pump again).
void pumpMessages();
bool pumpRunning();
