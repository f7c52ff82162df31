#include "VModalResponder.h"

#include <QsLog.h>

#include <QDialog>
#include <QMessageBox>
#include <QMutex>
#include <QVariant>

namespace
{
QMutex gResponderMutex;
VModalResponder::Responder gResponder;
VModalResponder::FileResponder gFileResponder;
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

void VModalResponder::setFileResponder(FileResponder responder)
{
    QMutexLocker lock(&gResponderMutex);
    gFileResponder = std::move(responder);
}

void VModalResponder::clearFileResponder()
{
    setFileResponder(FileResponder());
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
    const QVariant message = box.property(kMessageTextProperty);
    const QString text = message.isValid() ? message.toString() : box.text();
    const int answer = responder({QStringLiteral("QMessageBox"), box.windowTitle(), text, &box});
    QLOG_DEBUG() << "Message box answered by the responder:" << text << answer;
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
    const int answer = responder(
        {QString::fromLatin1(dialog.metaObject()->className()), dialog.windowTitle(), QString(), &dialog});
    QLOG_DEBUG() << "Dialog answered by the responder:" << dialog.metaObject()->className() << answer;
    return answer;
}

bool VModalResponder::answerFileDialog(const FileRequest& request, QStringList* paths)
{
    FileResponder fileResponder;
    bool dialogResponder = false;
    {
        QMutexLocker lock(&gResponderMutex);
        fileResponder = gFileResponder;
        dialogResponder = bool(gResponder);
    }
    if (fileResponder) {
        *paths = fileResponder(request);
        QLOG_DEBUG() << "File dialog answered by the responder:" << request.caption << *paths;
        return true;
    }
    if (dialogResponder) {
        // Nobody would answer a real dialog here.
        QLOG_DEBUG() << "File dialog cancelled: only a dialog responder is set:" << request.caption;
        paths->clear();
        return true;
    }
    return false;
}

QString VModalResponder::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options)
{
    QStringList paths;
    if (answerFileDialog({OpenFile, caption, directory, filter}, &paths))
        return paths.value(0);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, selectedFilter, options);
}

QStringList VModalResponder::getOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                              const QString& filter, QString* selectedFilter,
                                              QFileDialog::Options options)
{
    QStringList paths;
    if (answerFileDialog({OpenFiles, caption, directory, filter}, &paths))
        return paths;
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter, selectedFilter, options);
}

QString VModalResponder::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options)
{
    QStringList paths;
    if (answerFileDialog({SaveFile, caption, directory, filter}, &paths))
        return paths.value(0);
    return QFileDialog::getSaveFileName(parent, caption, directory, filter, selectedFilter, options);
}

QString VModalResponder::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory,
                                              QFileDialog::Options options)
{
    QStringList paths;
    if (answerFileDialog({ExistingDirectory, caption, directory, QString()}, &paths))
        return paths.value(0);
    return QFileDialog::getExistingDirectory(parent, caption, directory, options);
}
