// Opening an article in the article pane and paging through it: the cost of
// the first paint and of one Page Down must not grow with the article's size
// beyond the one measuring pass over its lines.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <string>

#include "framework/message_table.h"
#include "message/article_text.h"
#include "ui/article_viewer.h"
#include "ui/viewer_display.h"

namespace {

void fill(ArticleText& text, int lines)
{
    text.clear();
    for (int i = 0; i < lines; ++i)
        text.addLine("Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog, "
            + std::string(size_t(i % 40), '-') + " and then some more words to fill the line");
}

class Owner : public MessageTable { };

// An 800x600 viewer on screen with an article of the given number of lines.
struct ShownViewer {
    explicit ShownViewer(int lines)
    {
        fill(text, lines);
        viewer.resize(800, 600);
        viewer.show();
        QCoreApplication::processEvents();
    }
    // The font must exist before the viewer is made (the application is main's).
    bool ready = (makeViewerFont(), true);
    ArticleText text;
    Owner owner;
    ArticleViewer viewer { nullptr, &owner, 203 };
};

void BM_OpenAndFirstPaint(benchmark::State& state)
{
    ShownViewer shown(int(state.range(0)));
    ArticleText& text = shown.text;
    ArticleViewer& viewer = shown.viewer;
    for (auto _ : state) {
        viewer.SetLines(&text);
        viewer.viewport()->repaint();
    }
    // The figure counts only when the viewer took in every line and shows
    // the top of the article.
    if (viewer.LineCount() != state.range(0) || viewer.measuredLineCount() != state.range(0) || viewer.yPos() != 0)
        state.SkipWithError("the viewer did not show the whole article from its top");
    state.counters["lines"] = double(text.count());
}
BENCHMARK(BM_OpenAndFirstPaint)->Arg(100)->Arg(16000)->Unit(benchmark::kMicrosecond);

void BM_PageDown(benchmark::State& state)
{
    ShownViewer shown(int(state.range(0)));
    ArticleText& text = shown.text;
    ArticleViewer& viewer = shown.viewer;
    viewer.SetLines(&text);
    viewer.viewport()->repaint();
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    for (auto _ : state) {
        if (viewer.yPos() >= viewer.yRange()) {
            state.PauseTiming();
            viewer.scrollTo(0, 0);
            viewer.viewport()->repaint();
            state.ResumeTiming();
        }
        const int before = viewer.yPos();
        QCoreApplication::sendEvent(&viewer, &pageDown);
        viewer.viewport()->repaint();
        if (viewer.yPos() <= before) {
            state.SkipWithError("Page Down did not move the article on");
            break;
        }
    }
    state.counters["lines"] = double(text.count());
}
BENCHMARK(BM_PageDown)->Arg(100)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace

// The application lives in main, so it is gone before the exit handlers run:
// one held in a function's static outlived Qt's input devices and crashed
// the program at exit.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char name[] = "corvane-bench";
    char* appArgv[] = { name, nullptr };
    QApplication app(appArgc, appArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
