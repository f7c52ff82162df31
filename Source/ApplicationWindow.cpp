#include "ApplicationWindow.h"

#include "VApplication.h"

#include <QsLog.h>
#include <VMessageBox.h>
#include <VObjectStoreModule.h>
#include <VUpdaterList.h>

#include <QTimer>

ApplicationWindow::ApplicationWindow(QWidget* parent) : VApplicationWindow(parent) {}

void ApplicationWindow::init()
{
    VMessageBox::mParentWidget = this;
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

void ApplicationWindow::openMainView(MainViewType_t, VObject*, VMainView*) {}

bool ApplicationWindow::handleObjects(QList<VObject*>&, HandleObjectType_t, const QMap<QString, QVariant>*,
                                      const QString&)
{
    return false;
}

void ApplicationWindow::onObjectSelectionChanged(ObjectType_t, int, int, int) {}

void ApplicationWindow::onOpenedMainView(MainViewType_t) {}

void ApplicationWindow::startupProcesses()
{
    VUpdaterList::getUpdaterList()->startUpdates();
}
