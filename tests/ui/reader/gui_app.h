#pragma once
// One QApplication for a GUI test binary, on the offscreen platform unless the
// environment names another (a run under Xvfb).
#include <QApplication>
#include <QtGlobal>

inline QApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
