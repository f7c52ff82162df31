#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace reelvane
{

void postToMainThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

} // namespace reelvane
