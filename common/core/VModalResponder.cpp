#include "VModalResponder.h"

#include <QsLog.h>

#include <QDialog>
#include <QMessageBox>
#include <QMutex>

namespace
{
QMutex gResponderMutex;
VModalResponder::Responder gResponder;
} // namespace

void VModalResponder::setResponder(Responder responder)
{
    QMutexLocker lock(&gResponderMutex);
    gResponder = std::move(responder);
}

void VModalResponder::clearResponder()
{
    setResponder(Responder());
}

bool VModalResponder::hasResponder()
{
    QMutexLocker lock(&gResponderMutex);
    return bool(gResponder);
}

int VModalResponder::exec(QMessageBox& box)
{
    Responder responder;
    {
        QMutexLocker lock(&gResponderMutex);
        responder = gResponder;
    }
    if (!responder)
        return box.exec();
    const int answer = responder({QStringLiteral("QMessageBox"), box.windowTitle(), box.text()});
    QLOG_DEBUG() << "Message box answered by the responder:" << box.text() << answer;
    return answer;
}

int VModalResponder::exec(QDialog& dialog)
{
    Responder responder;
    {
        QMutexLocker lock(&gResponderMutex);
        responder = gResponder;
    }
    if (!responder)
        return dialog.exec();
    const int answer = responder({QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle(), QString()});
    QLOG_DEBUG() << "Dialog answered by the responder:" << dialog.metaObject()->className() << answer;
    return answer;
}
