/*
 * Declares the adapter that lets the application drive one AutoSession through the
 * VAutoSessionRunner interface. Every override is a one-line forward, and the session's ended
 * signal is passed on as well.
 */
#pragma once

#include <VAutoSessionRunner.h>

class AutoSession;

// A loaded session as the application object drives it. The runner becomes
// the session's parent and passes its quitApp() on.
class AutoSessionRunner : public VAutoSessionRunner
{
    Q_OBJECT

public:
    // session must be non-null; ownership passes to the runner.
    AutoSessionRunner(AutoSession* session, QObject* parent);

    AutoSession* session() const { return mSession; }

    QString caption() const override;
    bool isEnabled() const override;
    bool isEmpty() const override;
    QString logLevel() const override;
    bool start() override;
    bool isRunning(const QString& taskType) const override;
    bool hasCurrentTask() const override;
    QString currentTaskType() const override;
    QString currentTaskCaption() const override;
    void finishCurrentTask() override;
    bool hasFailed() const override;
    void stop() override;
    void endStopped() override;
    // True when the session shows no user interface.
    bool runsUnattended() const override;
    bool quitsWhenFinished() const override;
    bool hasStartedTask() const override;
    QString outcome() const override;
    qint64 currentTaskParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const override;
    int currentTaskParameterValueInteger(const QString& name, int defaultValue, bool* ok) const override;
    bool currentTaskParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const override;
    QString currentTaskParameterPath(const QString& name, bool* ok) const override;
    QString currentTaskParameterValue(const QString& name, bool* ok) const override;

private:
    // Owned through the Qt parent set in the constructor and never reassigned.
    AutoSession* mSession;
};
