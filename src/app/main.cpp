#include "app/program_entry.h"
#include "ui/mail_window.h"
#include "ui/news_window.h"

// The reader windows plug in here: each installs its factory (and the news
// window the Font command) before the frame is made.
int main(int argc, char** argv)
{
    ReaderWindowFactories windows;
    installNewsWindow(windows);
    installMailWindow(windows);
    return runProgram(argc, argv, windows);
}
