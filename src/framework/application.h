#pragma once
// The application object: creates the main window, runs the message loop and
// calls the idle action whenever the queue runs empty. A QApplication must
// exist before it.
#include <QObject>
#include <memory>
#include <string>

class QWidget;

enum class ShowCommand { Normal = 1, Minimized = 2, Maximized = 3 };

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(std::string name);
    ~Application() override;

    const std::string& name() const { return m_name; }
    // Creates the main window (initMainWindow), shows it with the initial show
    // command and runs the loop until the main window closes.
    int run();
    QWidget* mainWindow() const { return m_mainWindow.get(); }
    void setShowCommand(ShowCommand command) { m_showCommand = command; }
    static Application* current();

protected:
    virtual std::unique_ptr<QWidget> initMainWindow() = 0;
    // Called when the message queue is empty; true asks to be called again
    // at once, false waits for the next message.
    virtual bool idleAction() { return false; }
    // Destroys the main window (before the application object's members).
    void destroyMainWindow() { m_mainWindow.reset(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAboutToBlock();

    std::string m_name;
    std::unique_ptr<QWidget> m_mainWindow;
    ShowCommand m_showCommand = ShowCommand::Normal;
    bool m_inIdle = false;
};
