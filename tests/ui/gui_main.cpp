// GUI tests run on Qt's offscreen platform unless the environment names
// another (a run under Xvfb). The application object lives on main's stack,
// so it is gone before any static is destroyed.
#include <QApplication>
#include <gtest/gtest.h>

#include "resources/program_resources.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installProgramResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
