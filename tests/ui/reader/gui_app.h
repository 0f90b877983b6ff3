#pragma once
// The application object of a GUI test binary, made by gui_main.cpp.
#include <QApplication>

inline QApplication& guiApp()
{
    return *qApp;
}
