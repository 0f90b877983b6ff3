#pragma once
// Answers the program's modal dialogs and message boxes as a user would: each
// window that shows is logged by its caption and handed to the answer given
// for that caption, after it is on the screen (from the event loop). A
// message box's caption and text are kept besides, for the test to check
// what the user was told.
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QWidget;

class DialogAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget* window)>;

    explicit DialogAnswerer(std::vector<std::string>& log);
    ~DialogAnswerer() override;

    // The caption's windows get this answer; a modal window without one is
    // closed with Escape and logged as unexpected.
    void answer(const std::string& caption, Answer answer) { m_answers[caption] = std::move(answer); }

    // Caption and text of every message box shown, in order.
    using Message = std::pair<std::string, std::string>;
    const std::vector<Message>& messages() const { return m_messages; }
    void clearMessages() { m_messages.clear(); }

    // Standard answers.
    static Answer clickButton(int dialogButtonId);
    static Answer pressMessageBoxButton(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::string>& m_log; // the test's, outlives the answerer
    std::map<std::string, Answer> m_answers;
    std::vector<Message> m_messages;
};
