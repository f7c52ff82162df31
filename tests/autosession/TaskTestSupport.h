#pragma once

#include "FileFixtures.h"
#include "SessionTestSupport.h"

#include <GenericAutoSession.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace SessionTest
{
// The outcome of one task run on its own: what exec() returned and the log
// lines written meanwhile.
struct TaskOutcome
{
    bool loaded = false;
    bool result = false;
    QStringList log;

    bool has(const QString& line) const { return log.contains(line); }
    QStringList matching(const QString& part) const { return log.filter(part); }
};

// A session file of the task elements, with the data folder when one is given.
inline QByteArray sessionXml(const QString& dataDir, const QByteArray& tasks,
                             const QByteArray& rootAttributes = QByteArray())
{
    QByteArray root = "<autosession version=\"1.0\"";
    if (!rootAttributes.isEmpty())
        root += " " + rootAttributes;
    if (!dataDir.isEmpty())
        root += " data-dir=\"" + dataDir.toHtmlEscaped().toUtf8() + "\"";
    return root + ">\n" + tasks + "\n</autosession>\n";
}

// Loads the session with the program's task types (or the factory given)
// and runs the exec() of its first task.
inline TaskOutcome runTask(const QString& dataDir, const QByteArray& task,
                           std::unique_ptr<AutoSessionAbstractFactory> factory = nullptr)
{
    TaskOutcome outcome;
    QTemporaryDir dir;
    AutoSessionModule module(nullptr, nullptr);
    if (factory)
        module.setFactory(std::move(factory));
    const QString path = writeFile(dir, QStringLiteral("session.xml"), sessionXml(dataDir, task));
    std::unique_ptr<AutoSession> loaded(module.autoSessionFromFile(path, nullptr));
    auto* session = qobject_cast<GenericAutoSession*>(loaded.get());
    if (!session || session->taskCount() != 1)
        return outcome;
    outcome.loaded = true;
    LogCapture capture;
    outcome.result = session->task(0)->exec();
    outcome.log = capture.lines;
    if (qEnvironmentVariableIsSet("MW_DUMP_TASK_LOG"))
        qDebug().noquote() << outcome.log.join(QLatin1Char('\n'));
    return outcome;
}

// Runs the whole session from its start; the log lines written meanwhile.
inline QStringList runSession(const QString& dataDir, const QByteArray& tasks,
                              const QByteArray& rootAttributes = QByteArray())
{
    QTemporaryDir dir;
    AutoSessionModule module(nullptr, nullptr);
    const QString path = writeFile(dir, QStringLiteral("session.xml"), sessionXml(dataDir, tasks, rootAttributes));
    std::unique_ptr<AutoSession> session(module.autoSessionFromFile(path, nullptr));
    if (!session)
        return {QStringLiteral("no session")};
    LogCapture capture;
    session->start();
    return capture.lines;
}

// The XML text of a value.
inline QByteArray xml(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}
} // namespace SessionTest
