#pragma once
// The program entry: settings, trace destination, the application "Corvane"
// and its main frame.
#include "app/main_frame.h"
#include "framework/application.h"

class HandedOverLinks;
struct Settings;

// The application object: its main window is the MainFrame, and its idle
// action polls the news connection while a news window exists.
class CorvaneApplication : public Application {
public:
    explicit CorvaneApplication(ReaderWindowFactories windows, FrameServices services = {});
    ~CorvaneApplication() override;

    // The links later starts hand over, opened from the idle action; not
    // owned, outlives the run.
    void setHandedOverLinks(HandedOverLinks* links) { m_handedOverLinks = links; }

protected:
    std::unique_ptr<QWidget> initMainWindow() override;
    bool idleAction() override;

private:
    ReaderWindowFactories m_windows;
    FrameServices m_services;
    HandedOverLinks* m_handedOverLinks = nullptr;
};

// The trace goes to the file dbfile names, created afresh; without one, or
// when it cannot be created, to the program's text window.
void pointTraceAtDestination(const Settings& s);

// Runs the whole program; returns the exit status. windows: the reader
// windows the frame makes (either may be left empty).
int runProgram(int argc, char** argv, ReaderWindowFactories windows);
