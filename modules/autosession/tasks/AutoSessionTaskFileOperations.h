#pragma once

#include "AutoSessionTask.h"

// The task type "FileCopy": copies the file "src" to "dest" (both relative to
// the session's data folder unless absolute), making the folder of "dest"
// when it is missing. A failed copy leaves an earlier target as it was and
// fails the task. The task finishes inside exec(); the other failures (no
// main window, a parameter or the source missing) show in the ERROR lines and
// the result, not in the finish line.
class AutoSessionTaskFileOperations : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;

    // Test aid: how long a stopped copy that is past its last stop check may
    // take to name its target (0 or less: the built-in wait).
    static void setNamingWaitForTesting(int ms);

protected:
    // The copy stops at its next block, or was whole.
    bool finishesItsStop() const override { return true; }

private:
    enum class CopyEnd
    {
        Copied,
        Failed,
        Stopped,
        // Whole, but still being named past the wait: the target is the
        // earlier file until the naming ends, the copy after.
        StillNaming
    };
    // Copies on a worker thread of its own while the program's events run,
    // so that a quit asked meanwhile is heard: the copy stops at its next
    // block, the target as it was.
    CopyEnd copyWhileEventsRun(const QString& source, const QString& target);
};
