/*
 * Connects the network code to whatever window layer is present: setters store hooks in one shared
 * record, and the operations call them or fall back to a default. Progress reports go out through
 * showStatus, limited by the tick clock. The state is shared by the whole program without locks,
 * so everything here belongs on one thread.
 */
#include "net/user_feedback.h"

#include <cstdio>

#include "platform/clock/tick_clock.h"
#include "text/textutil.h"

bool AbortRequested = false;

namespace {

struct Hooks {
    StatusHook status;
    ErrorHook error;
    AbortHook abort;
    PumpHook pump;
    ShowBusyHook showBusy;
    HideBusyHook hideBusy;
    ClearLoginHook clearLogin;
};

Hooks& hooks()
{
    // Built on first use, so a setter works even during another file's static initialisation.
    static Hooks h;
    return h;
}

struct Progress {
    std::string label;
    int32_t steps = 0;
    Ticks nextReport = 0;
};

Progress& progress()
{
    static Progress p;
    return p;
}

bool g_pumping = false;

constexpr int32_t ProgressInterval = 9; // ticks, about half a second

} // namespace

void setStatusHook(StatusHook hook)
{
    hooks().status = std::move(hook);
}
void setErrorHook(ErrorHook hook)
{
    hooks().error = std::move(hook);
}
void setAbortHook(AbortHook hook)
{
    hooks().abort = std::move(hook);
}
void setPumpHook(PumpHook hook)
{
    hooks().pump = std::move(hook);
}

void setClearLoginHook(ClearLoginHook hook)
{
    hooks().clearLogin = std::move(hook);
}

void setBusyHooks(ShowBusyHook show, HideBusyHook hide)
{
    hooks().showBusy = std::move(show);
    hooks().hideBusy = std::move(hide);
}

void showStatus(const std::string& text)
{
    if (hooks().status)
        hooks().status(text);
}

void reportError(const std::string& text)
{
    if (hooks().error) {
        hooks().error(text);
        return;
    }
    showStatus(text);
    if (!text.empty())
        std::fprintf(stderr, "Corvane Error: %s\n", text.c_str());
}

ClearLoginAnswer askClearLogin(const ClearLoginQuestion& question)
{
    if (!hooks().clearLogin)
        return ClearLoginAnswer::Refuse;
    const ClearLoginAnswer answer = hooks().clearLogin(question);
    // An upgrade the server did not offer counts as a refusal, never as consent to send in clear.
    if (answer == ClearLoginAnswer::StartTls && !question.startTlsOffered)
        return ClearLoginAnswer::Refuse;
    return answer;
}

bool abortQuery()
{
    // Without a hook this is false even while AbortRequested is set.
    return hooks().abort ? hooks().abort() : false;
}

void showBusy(const std::string& caption, bool abortable)
{
    // Cleared before the dialog appears, so a Cancel from an earlier operation cannot end this
    // one.
    AbortRequested = false;
    if (hooks().showBusy)
        hooks().showBusy(caption, abortable);
}

void hideBusy()
{
    if (hooks().hideBusy)
        hooks().hideBusy();
}

void setProgress(const std::string& label)
{
    progress().label = bounded(label);
    progress().steps = 0;
    showStatus(progress().label);
}

void stepProgress()
{
    stepProgressBy(1);
}

void stepProgressBy(int32_t steps)
{
    // Called for every line of a large file: the coarse clock, a few
    // milliseconds late at most, costs a fraction of the exact one.
    Progress& p = progress();
    // The interval starts at the first step, not at setProgress; work finished within 9 ticks
    // shows no count.
    if (p.steps == 0)
        p.nextReport = coarseTickCount() + ProgressInterval;
    p.steps += steps;
    if (coarseTickCount() >= p.nextReport) {
        showStatus(p.label + " " + numberText(p.steps));
        p.nextReport = coarseTickCount() + ProgressInterval;
    }
}

void clearProgress()
{
    progress().steps = 0;
    progress().label.clear();
    showStatus(std::string());
}

// Read it before clearProgress or the next setProgress, which both return the count to 0.
int32_t progressCount()
{
    return progress().steps;
}

void pumpMessages()
{
    // An event handler run by the pump may itself wait on the network; its nested call returns
    // here.
    if (g_pumping)
        return;
    g_pumping = true;
    if (hooks().pump)
        hooks().pump();
    g_pumping = false;
}

bool pumpRunning()
{
    return g_pumping;
}
