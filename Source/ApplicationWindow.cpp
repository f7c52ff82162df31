#include "ApplicationWindow.h"

#include <QsLog.h>

#include <QApplication>

ApplicationWindow::ApplicationWindow(QWidget* parent) : QMainWindow(parent) {}

void ApplicationWindow::init()
{
    setWindowTitle(QStringLiteral("Travlen Mirrowscape"));
    resize(1024, 700);
    QLOG_INFO() << "Main window built";
}

bool ApplicationWindow::quitApplication()
{
    QLOG_INFO() << "Quitting";
    qApp->quit();
    return true;
}
