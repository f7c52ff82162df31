#pragma once

#include <QMainWindow>

// A change of the main window's state that the application passes on.
enum MainWindowStateChange_t
{
    MainWindowStateNone = 0,
    MainWindowStateActivated = 1,
    MainWindowStateMinimized = 2,
    MainWindowStateRestored = 3
};

// Stand-in for the main-window base class: it reports minimising and
// restoring, and quits the application when the modules agree.
class VApplicationWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit VApplicationWindow(QWidget* parent = nullptr);

public slots:
    // Asks the modules whether they can shut down; quits the event loop and
    // returns true when none refuses.
    virtual bool quitApplication();

signals:
    void stateChanged(MainWindowStateChange_t change);

protected:
    void changeEvent(QEvent* event) override;
};
