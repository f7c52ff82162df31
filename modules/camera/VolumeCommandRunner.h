#pragma once

#include <QString>
#include <QStringList>

// Runs a program with an argument list (never through a shell) and answers
// its exit code; -1 when it could not start, crashed or overran its time.
class VolumeCommandRunner
{
public:
    virtual ~VolumeCommandRunner() = default;
    virtual int run(const QString& program, const QStringList& arguments) = 0;
};

// The real runner: QProcess with bounded waits; the output goes to the log.
class ProcessCommandRunner : public VolumeCommandRunner
{
public:
    explicit ProcessCommandRunner(int timeoutMs = 60000) : mTimeoutMs(timeoutMs) {}
    int run(const QString& program, const QStringList& arguments) override;

    // The program's full path, looked up in PATH and then in the system
    // folders (umount, fatlabel and eject live in sbin on some systems).
    static QString findProgram(const QString& name);

private:
    int mTimeoutMs;
};
