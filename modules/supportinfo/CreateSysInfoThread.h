#pragma once

#include <QString>
#include <QThread>

#include <VWorkerThreads.h>

// Writes the system report to its path off the GUI thread. The GUI thread
// reads the result once the thread has finished.
class CreateSysInfoThread : public VWorkerThread
{
    Q_OBJECT

public:
    explicit CreateSysInfoThread(const QString& path, QObject* parent = nullptr);

    bool result() const { return mResult; }

protected:
    void run() override;

private:
    QString mPath;
    bool mResult = false;
};
