// Opening an article in the article pane and paging through it: the cost of
// the first paint and of one Page Down must not grow with the article's size
// beyond the one measuring pass over its lines.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <string>

#include "framework/message_table.h"
#include "news/article_text.h"
#include "ui/article_viewer.h"
#include "ui/viewer_display.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "corvane-bench";
    static char* argv[] = { name, nullptr };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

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
    // The application and the font must exist before the viewer is made.
    bool ready = (app(), makeViewerFont(), true);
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
        QCoreApplication::sendEvent(&viewer, &pageDown);
        viewer.viewport()->repaint();
    }
    state.counters["lines"] = double(text.count());
}
BENCHMARK(BM_PageDown)->Arg(100)->Arg(16000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
