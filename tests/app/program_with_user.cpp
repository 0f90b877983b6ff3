// The program as installed, with a user at the keyboard who presses OK on the
// boxes captioned "Corvane" (the About box of every start) and closes any
// other modal window: a running program for tests that start a second one
// beside it, on Qt's offscreen platform where no one else can press a key.
#include <QApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "support/dialog_answerer.h"
#include "ui/mail_window.h"
#include "ui/news_window.h"

int main(int argc, char** argv)
{
    ReaderWindowFactories windows;
    installNewsWindow(windows);
    installMailWindow(windows);
    // The answerer needs the application, which runProgram makes; the frame
    // asks for its news window before it shows anything.
    static std::vector<std::string> log;
    static std::unique_ptr<DialogAnswerer> user;
    auto news = windows.news;
    windows.news = [news](ReaderFrame& frame) {
        if (!user) {
            user = std::make_unique<DialogAnswerer>(log);
            user->answer("Corvane", DialogAnswerer::pressMessageBoxButton("OK"));
            // The user leaves with the window, before the application ends.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
                for (const std::string& line : log)
                    std::fprintf(stderr, "%s\n", line.c_str());
                user.reset();
            });
        }
        return news(frame);
    };
    return runProgram(argc, argv, windows);
}
