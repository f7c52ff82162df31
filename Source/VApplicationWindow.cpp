/*
 * Turns the main window's moves into and out of the minimised state into stateChanged signals. It
 * quits the event loop once the module manager agrees to shut down.
 */
#include "VApplicationWindow.h"

#include "VApplication.h"

#include <QsLog.h>
#include <VModuleManager.h>

#include <QEvent>
#include <QWindowStateChangeEvent>

VApplicationWindow::VApplicationWindow(QWidget* parent) : QMainWindow(parent) {}

bool VApplicationWindow::quitApplication()
{
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    // A missing application or module manager counts as consent (answer 0), so the window quits
    // without asking. Any nonzero answer from shutdown(false) is a refusal and leaves the
    // application running.
    const int answer = manager ? manager->shutdown(false) : 0;
    if (answer != 0) {
        QLOG_INFO() << "VApplicationWindow::quitApplication(): the module manager refused to shut down.";
        return false;
    }
    QLOG_INFO() << "Quitting";
    QCoreApplication::quit();
    return true;
}

void VApplicationWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Only transitions emit. A window that stays minimised, or one that is maximised without
        // having been minimised, emits nothing, and Activated and None are never emitted here.
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        const bool isMinimized = windowState() & Qt::WindowMinimized;
        if (isMinimized && !wasMinimized)
            emit stateChanged(MainWindowStateMinimized);
        else if (wasMinimized && !isMinimized)
            emit stateChanged(MainWindowStateRestored);
    }
    // The base handler runs for every event, the state change included, after any signal.
    QMainWindow::changeEvent(event);
}
