/*
 * Lets message boxes, dialogs and file dialogs be settled without a person. When the program runs
 * unattended they are refused at once, when a responder is set it answers in place of the real
 * dialog, and otherwise the real dialog runs. Responders and the log mask are globals behind one
 * mutex, copied out under it and called outside it. The unattended state is a process-wide count
 * plus the event-loop levels that UnattendedWork records on each thread. OwnerWatch covers a
 * dialog whose parent widget is destroyed while the dialog runs.
 */
#include "VModalResponder.h"

#include <QsLog.h>

#include <QAbstractButton>
#include <QAtomicInt>
#include <QDialog>
#include <QMessageBox>
#include <QMutex>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace
{
QMutex gResponderMutex;
VModalResponder::Responder gResponder;
VModalResponder::FileResponder gFileResponder;
// The number of live Unattended objects made with on; any positive count makes every thread
// unattended.
QAtomicInt gUnattended;
VModalResponder::LogMask gLogMask;
// Per thread: the event-loop levels at which work of its own is unattended,
// and how many processEvents() calls run nested events now.
thread_local std::vector<int> tUnattendedWorkLevels;
// Raised only by VModalResponder::processEvents; a direct QCoreApplication::processEvents call
// leaves it as it is.
thread_local int tNestedEventRuns = 0;

// How deep in nested event loops the thread runs now: the loops that run
// (QEventLoop::exec, a dialog's exec) and the processEvents() calls.
int eventLevel()
{
    // loopLevel counts the running exec loops, and tNestedEventRuns adds the wrapped processEvents
    // runs, so equal numbers mean equal nesting on this thread.
    return QThread::currentThread()->loopLevel() + tNestedEventRuns;
}

QString logged(const QString& text)
{
    VModalResponder::LogMask mask;
    {
        QMutexLocker lock(&gResponderMutex);
        // Copied under the lock and called after it, so a mask may call the setters without
        // deadlocking on the non-recursive mutex.
        mask = gLogMask;
    }
    return mask ? mask(text) : text;
}

// The code a button stands for: its standard button, or the one of its role.
int buttonCode(const QMessageBox& box, QAbstractButton* button)
{
    const QMessageBox::StandardButton standard = box.standardButton(button);
    if (standard != QMessageBox::NoButton)
        return int(standard);
    // A custom button is mapped by its role, e.g. one added with RejectRole gives Cancel; any
    // other role gives NoButton.
    switch (box.buttonRole(button)) {
    case QMessageBox::RejectRole:
        return int(QMessageBox::Cancel);
    case QMessageBox::NoRole:
        return int(QMessageBox::No);
    case QMessageBox::AcceptRole:
        return int(QMessageBox::Ok);
    case QMessageBox::YesRole:
        return int(QMessageBox::Yes);
    default:
        return int(QMessageBox::NoButton);
    }
}

// The answer nobody gave: the box's Cancel or No, or its only button.
int refusingAnswer(const QMessageBox& box)
{
    const QList<QAbstractButton*> buttons = box.buttons();
    // RejectRole is searched before NoRole, so Yes, No and Cancel give Cancel, and Yes and No give
    // No. Without either role, a lone button such as OK answers, while two or more such buttons
    // give NoButton.
    for (QMessageBox::ButtonRole role : {QMessageBox::RejectRole, QMessageBox::NoRole}) {
        for (QAbstractButton* button : buttons) {
            if (box.buttonRole(button) == role)
                return buttonCode(box, button);
        }
    }
    if (buttons.size() == 1)
        return buttonCode(box, buttons.first());
    // A box without buttons shows OK.
    return buttons.isEmpty() ? int(QMessageBox::Ok) : int(QMessageBox::NoButton);
}
// Keeps a box or dialog that runs apart from the widget it belongs to: when
// that widget is destroyed (before Qt deletes its children), the dialog is
// taken from it, so that it is not deleted under its own event loop, and
// closed with the refusing answer.
class OwnerWatch
{
public:
    OwnerWatch(QDialog& dialog, int refusal) : mDialog(&dialog)
    {
        QWidget* owner = dialog.parentWidget();
        if (!owner)
            return;
        mOwnerName = QString::fromLatin1(owner->metaObject()->className());
        // The dialog is the connection's context, so the connection ends with the dialog, and the
        // destructor disconnects it, so the lambda never runs once the watch is gone; done() ends
        // the dialog's exec loop with the refusal.
        mConnection = QObject::connect(owner, &QObject::destroyed, &dialog, [this, refusal] {
            mOwnerGone = true;
            if (!mDialog)
                return;
            // Without a parent the dialog keeps its own kind of window.
            mDialog->setParent(nullptr, mDialog->windowFlags());
            mDialog->done(refusal);
        });
    }
    ~OwnerWatch() { QObject::disconnect(mConnection); }
    OwnerWatch(const OwnerWatch&) = delete;
    OwnerWatch& operator=(const OwnerWatch&) = delete;

    bool ownerGone() const { return mOwnerGone; }
    const QString& ownerName() const { return mOwnerName; }

private:
    QPointer<QDialog> mDialog;
    QMetaObject::Connection mConnection;
    QString mOwnerName;
    bool mOwnerGone = false;
};
} // namespace

VModalResponder::Unattended::Unattended(bool on) : mOn(on)
{
    if (mOn)
        gUnattended.ref();
}

VModalResponder::Unattended::~Unattended()
{
    if (mOn)
        gUnattended.deref();
}

VModalResponder::UnattendedWork::UnattendedWork(bool on) : mOn(on)
{
    // isUnattended matches only this level, so events handled in a deeper nested loop started
    // during the work, and the dialogs they open, are not unattended.
    if (mOn)
        tUnattendedWorkLevels.push_back(eventLevel());
}

VModalResponder::UnattendedWork::~UnattendedWork()
{
    // Pops the newest level, so UnattendedWork objects on one thread must end in the reverse order
    // of their creation.
    if (mOn && !tUnattendedWorkLevels.empty())
        tUnattendedWorkLevels.pop_back();
}

bool VModalResponder::isUnattended()
{
    if (gUnattended.loadAcquire() > 0)
        return true;
    if (tUnattendedWorkLevels.empty())
        return false;
    const int level = eventLevel();
    return std::find(tUnattendedWorkLevels.cbegin(), tUnattendedWorkLevels.cend(), level)
        != tUnattendedWorkLevels.cend();
}

void VModalResponder::processEvents(QEventLoop::ProcessEventsFlags flags, int maxTimeMs)
{
    // Makes eventLevel() count the events handled inside this run one level deeper; a negative
    // maxTimeMs picks the overload without a time limit.
    ++tNestedEventRuns;
    if (maxTimeMs < 0)
        QCoreApplication::processEvents(flags);
    else
        QCoreApplication::processEvents(flags, maxTimeMs);
    --tNestedEventRuns;
}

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

void VModalResponder::setLogMask(LogMask mask)
{
    QMutexLocker lock(&gResponderMutex);
    gLogMask = std::move(mask);
}

bool VModalResponder::hasResponder()
{
    QMutexLocker lock(&gResponderMutex);
    return bool(gResponder);
}

int VModalResponder::exec(QMessageBox& box)
{
    // The box is never shown: the refusing answer is logged through the mask and returned.
    if (isUnattended()) {
        const QVariant message = box.property(kMessageTextProperty);
        const int answer = refusingAnswer(box);
        QLOG_WARN() << "Message box not shown, the program runs unattended:" << logged(box.windowTitle())
                    << logged(message.isValid() ? message.toString() : box.text()) << "- answered" << answer;
        return answer;
    }
    Responder responder;
    {
        QMutexLocker lock(&gResponderMutex);
        // Called outside the lock, so a responder may set or clear responders, or open another
        // box, without deadlocking.
        responder = gResponder;
    }
    const int refusal = refusingAnswer(box);
    OwnerWatch watch(box, refusal);
    const QVariant message = box.property(kMessageTextProperty);
    // Text stored under kMessageTextProperty, when set, takes the place of box.text() in the log
    // and in the responder's request.
    const QString text = message.isValid() ? message.toString() : box.text();
    int answer = 0;
    if (responder) {
        answer = responder({QStringLiteral("QMessageBox"), box.windowTitle(), text, &box});
        QLOG_DEBUG() << "Message box answered by the responder:" << logged(text) << answer;
    } else {
        answer = box.exec();
    }
    // Once the owner went, the refusal is returned whatever exec or the responder gave.
    if (watch.ownerGone()) {
        QLOG_WARN() << "Message box closed: the" << watch.ownerName() << "it belonged to went while it was open:"
                    << logged(text) << "- answered" << refusal;
        return refusal;
    }
    return answer;
}

int VModalResponder::exec(QDialog& dialog)
{
    if (isUnattended()) {
        QLOG_WARN() << "Dialog not shown, the program runs unattended:" << dialog.metaObject()->className()
                    << dialog.windowTitle();
        return QDialog::Rejected;
    }
    Responder responder;
    {
        QMutexLocker lock(&gResponderMutex);
        responder = gResponder;
    }
    // A dialog made on the heap may be deleted under its loop by others than
    // its owner; QDialog::exec() answers Rejected then.
    QPointer<QDialog> guard(&dialog);
    OwnerWatch watch(dialog, QDialog::Rejected);
    const QString kind = QString::fromLatin1(dialog.metaObject()->className());
    int answer = 0;
    if (responder) {
        answer = responder({kind, dialog.windowTitle(), QString(), &dialog});
        QLOG_DEBUG() << "Dialog answered by the responder:" << kind << answer;
    } else {
        answer = dialog.exec();
    }
    // A deleted dialog and a vanished owner both give Rejected, and the dialog is not touched
    // again.
    if (watch.ownerGone() || !guard) {
        QLOG_WARN() << "Dialog closed:" << kind << "or the" << watch.ownerName()
                    << "it belonged to went while it was open - rejected";
        return QDialog::Rejected;
    }
    return answer;
}

// True when the request is settled here, with paths set (empty means cancelled); false tells the
// caller to show the real dialog. A file responder wins over a dialog responder.
bool VModalResponder::answerFileDialog(const FileRequest& request, QStringList* paths)
{
    if (isUnattended()) {
        QLOG_WARN() << "File dialog not shown, the program runs unattended:" << request.caption;
        paths->clear();
        return true;
    }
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
    // paths.value(0) gives an empty string when the answer holds no path; selectedFilter is left
    // as it was when the request is answered here.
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
