#include "ApplicationWindow.h"

#include "VApplication.h"

#include <QsLog.h>
#include <VObjectStoreModule.h>
#include <VUpdaterList.h>

#include <QTimer>

ApplicationWindow::ApplicationWindow(QWidget* parent) : VApplicationWindow(parent) {}

void ApplicationWindow::init()
{
    setWindowTitle(QStringLiteral("Travlen Mirrowscape"));
    resize(1024, 700);
    if (app) {
        connect(this, &VApplicationWindow::stateChanged, app, &VApplication::onMainWidgetStateChanged);
        // No library view yet: the launch counts as done when the library has opened.
        if (VObjectStoreModule* store = app->objectStoreModule()) {
            connect(store, &VObjectStoreModule::objectStoreOpened, this,
                    []() { app->stopBenchmark(QStringLiteral("AppLaunch")); });
        }
    }
    QLOG_INFO() << "Main window built";
    QTimer::singleShot(1, this, &ApplicationWindow::startupProcesses);
}

bool ApplicationWindow::quitApplication()
{
    if (!VApplicationWindow::quitApplication()) {
        QLOG_INFO() << "ApplicationWindow::quitApplication(): the module manager refused to quit.";
        return false;
    }
    if (app)
        app->saveBenchmarkReport();
    return true;
}

void ApplicationWindow::startupProcesses()
{
    VUpdaterList::getUpdaterList()->startUpdates();
}
