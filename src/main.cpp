#include "settings/program_entry.h"

// The reader windows plug in here as they are built: a factory for each that
// makes the window for the frame, e.g.
//   windows.news = [](MainFrame& frame) { return std::make_unique<NewsWindow>(frame); };
int main(int argc, char** argv)
{
    ReaderWindowFactories windows;
    return runProgram(argc, argv, windows);
}
