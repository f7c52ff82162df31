#pragma once

#include "AutoSessionTask.h"

class QProcess;

// The task type "ShellCommand": runs the program "executable" with the
// values of every "param" parameter (any letter case, in file order) as its
// arguments, without a shell, and waits up to "timeout" milliseconds
// (default 60000, -1 without limit) for it to end. The program gets no input
// and its output is discarded. The task succeeds when the program ended in
// time with exit code 0; a program that cannot start, fails, or is still
// running then (it is killed), fails the task with an ERROR line. While the
// task waits, the program's events run, so a quit is heard: the session is
// stopped, the task ends stopped and the program it started is killed. That
// program never outlives the process that started it.
class AutoSessionTaskShellCommand : public AutoSessionTask
{
    Q_OBJECT

public:
    using AutoSessionTask::AutoSessionTask;

    bool exec() override;

    // The program's arguments: the "param" parameters in file order, those
    // marked as paths resolved against the data folder.
    QStringList arguments() const;
    // The program to start: "executable" as written when absolute; a
    // relative one names an executable file below the data folder when there
    // is one, else the process looks it up (on PATH for a bare name).
    QString program() const;

private:
    enum class WaitEnd
    {
        Ended,
        TimedOut,
        // The task was ended from outside (the session stopped), or the
        // program quits.
        Stopped
    };
    WaitEnd waitForEnd(QProcess& process, int timeoutMs);
};
