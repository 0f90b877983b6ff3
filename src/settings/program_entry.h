#pragma once
// The program entry: settings, trace destination, the application "Corvane"
// and its main frame.
#include "settings/main_frame.h"

// Runs the whole program; returns the exit status. windows: the reader
// windows the frame makes (either may be left empty).
int runProgram(int argc, char** argv, ReaderWindowFactories windows);
