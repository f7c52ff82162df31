#pragma once

#include "AutoSessionTask.h"

// The task type "ShellCommand": runs the program "executable" with the
// values of every "param" parameter (any letter case, in file order) as its
// arguments, without a shell, and waits up to "timeout" milliseconds
// (default 60000, -1 without limit) for it to end. The program gets no input
// and its output is discarded. The result is true when it ended in time,
// whatever its exit code; a program that cannot start, or is still running
// then (it is killed), fails the task with an ERROR line.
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
};
