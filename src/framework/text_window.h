#pragma once
// The program's text window: standard output shown in a scrolling window,
// captioned with the program's file name, created at the first text written.
#include <QPlainTextEdit>
#include <string>
#include <string_view>

class TextWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    // Appends text; a line ends at '\n'. Creates and shows the window first.
    static void write(std::string_view text);
    // The window if it was opened during the run.
    static TextWindow* opened();
    // The program has ended: the caption says so and the window stays until closed.
    void markInactive();
    static void setCaption(std::string caption);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TextWindow();
    std::string m_partial;
};
