#pragma once

#include <QIcon>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

#include <VWorkerThreads.h>

// A file that a task could not bring over, and why, in words a user understands.
struct TaskFailure
{
    // The file's name; empty for a line that speaks of several files.
    QString fileName;
    QString reason;

    // "name: reason", or the reason alone.
    QString text() const;
};

// One entry of the import and export queue: a thread with an icon, a title,
// a progress value with its maximum, a progress text and a started flag.
//
// The task's thread writes the title, the texts and the numbers while the
// queue window reads them on the GUI thread: the texts and the icon are kept
// under a lock and handed out as copies, the numbers and flags are atomic.
class Task : public VWorkerThread
{
    Q_OBJECT

public:
    explicit Task(QObject* parent = nullptr);
    // A task still working is asked to stop and waited for, within a bound.
    ~Task() override;

    QIcon icon() const;
    void setIcon(const QIcon& icon);
    QString title() const;
    void setTitle(const QString& title);
    QString progressText() const;
    void setProgressText(const QString& text);

    // The files the task could not bring over, in the order it met them.
    QList<TaskFailure> failures() const;
    void addFailure(const TaskFailure& failure);
    bool hasFailures() const;
    // Each failure as one line of text.
    QStringList failureTexts() const;
    // What the task brought over but cannot show whole (an imported movie
    // whose file holds a GPS track that cannot be read, and why), in the
    // order it met them; each as one line of text.
    QList<TaskFailure> notes() const;
    void addNote(const TaskFailure& note);
    QStringList noteTexts() const;

    int progressValue() const { return mProgressValue.load(); }
    void setProgressValue(int value) { mProgressValue.store(value); }
    int maximumProgressValue() const { return mMaximumProgressValue.load(); }
    void setMaximumProgressValue(int value) { mMaximumProgressValue.store(value); }

    // True while the task works; the queue window draws a progress bar only then.
    bool isTaskStarted() const { return mStarted.load(); }
    void setTaskStarted(bool started) { mStarted.store(started); }
    // True when the files come from a camera card.
    bool isMassStorageDevice() const { return mMassStorageDevice.load(); }
    void setMassStorageDevice(bool value) { mMassStorageDevice.store(value); }
    // True when the task was queued while the program ran unattended (by
    // the work of a session's task without its user interface, or with
    // nobody there): the questions of the task's own work are answered
    // unattended too, later as well. An import the user queues, also while
    // such a task waits in a nested event loop, is not.
    bool runsUnattended() const { return mRunsUnattended.load(); }
    void setRunsUnattended(bool value) { mRunsUnattended.store(value); }

protected:
    // Asks a working thread to stop and waits for it within a bound. Derived
    // classes call it first in their destructors, before freeing what the
    // thread uses.
    void stopThread();
    // Copies source to destination on a copy thread (FileCopyWithProgress,
    // progress in chunks of 1024 bytes) while the calling thread waits in a
    // local event loop; progress(bytes, total) runs on this object's thread
    // for each report. Returns the copy's result (1 when copied).
    int copyFileWithProgress(const QString& source, const QString& destination,
                             const std::function<void(qint64, qint64)>& progress);
    // The same into folder, under the first of base.ext, base-1.ext ... free
    // there once the copy is whole (FileCopyWithProgress::publishIntoFolder);
    // *published receives that path when the copy succeeded. A name that
    // acceptName (when given) refuses is passed over as if it were taken.
    // With sourceCheck given, *readWantedSource tells whether the copy read
    // the file that sourceCheck said was the one wanted, whole and unchanged
    // (FileCopyWithProgress::setSourceCheck).
    int copyFileIntoFolder(const QString& source, const QString& folder, const QString& baseName,
                           const QString& extension, const std::function<void(qint64, qint64)>& progress,
                           QString* published, const std::function<bool(const QString& path)>& acceptName = {},
                           const std::function<bool()>& sourceCheck = {}, bool* readWantedSource = nullptr);

private:
    mutable QMutex mTextLock;
    QIcon mIcon;
    QString mTitle;
    QString mProgressText;
    QList<TaskFailure> mFailures;
    QList<TaskFailure> mNotes;
    std::atomic<int> mProgressValue{0};
    std::atomic<int> mMaximumProgressValue{0};
    std::atomic<bool> mStarted{false};
    std::atomic<bool> mMassStorageDevice{false};
    std::atomic<bool> mRunsUnattended{false};
};
