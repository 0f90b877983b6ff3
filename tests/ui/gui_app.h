#pragma once
// The application object of a GUI test binary, made by gui_main.cpp.
#include <QApplication>

inline QApplication& guiApp()
{
    return *qApp;
}

#include <QString>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
