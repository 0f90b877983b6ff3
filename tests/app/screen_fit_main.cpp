// The screen-fit tests run on Qt's offscreen platform with one screen of the
// size CORVANE_TEST_SCREEN names ("640x480", "1280x1024@2" for a scale of
// two), so that each ctest entry sees the program on another screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "resources/program_resources.h"

int main(int argc, char** argv)
{
    const QString screen = qEnvironmentVariable("CORVANE_TEST_SCREEN", "1280x1024");
    const QRegularExpressionMatch size = QRegularExpression(R"(^(\d+)x(\d+)(?:@(\d+))?$)").match(screen);
    if (!size.hasMatch()) {
        std::fprintf(stderr, "CORVANE_TEST_SCREEN: \"%s\" is not WIDTHxHEIGHT[@SCALE]\n", qPrintable(screen));
        return 2;
    }
    const QString scale = size.captured(3).isEmpty() ? "1" : size.captured(3);
    const QString config = QDir::temp().filePath(QString("corvane-screen-%1-%2.json").arg(screen).arg(getpid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    file.write(QString(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, "height": %2,
        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                   .arg(size.captured(1), size.captured(2), scale)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    int result = 0;
    {
        QApplication application(argc, argv);
        installProgramResources();
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    QFile::remove(config);
    return result;
}
