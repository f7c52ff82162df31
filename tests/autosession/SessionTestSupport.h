#pragma once

#include <AutoSession.h>
#include <AutoSessionFactory.h>
#include <AutoSessionModule.h>
#include <AutoSessionTask.h>
#include <QsLog.h>
#include <QsLogDest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace SessionTest
{
// The log lines written while it lives, as "LEVEL text".
class LogCapture : public QsLogging::Destination
{
public:
    explicit LogCapture(QsLogging::Level level = QsLogging::TraceLevel)
        : mOldLevel(QsLogging::Logger::instance().loggingLevel())
    {
        QsLogging::Logger::instance().setLoggingLevel(level);
        QsLogging::Logger::instance().addDestination(this);
    }
    ~LogCapture() override
    {
        QsLogging::Logger::instance().removeAllDestinations();
        QsLogging::Logger::instance().setLoggingLevel(mOldLevel);
    }
    void write(const QString& message) override
    {
        // "LEVEL yyyy-MM-ddThh:mm:ss.zzz file @ line text ", the level padded
        // to five; kept as "LEVEL text".
        static const QRegularExpression place(QStringLiteral("^\\S+ @ \\d+ "));
        QString text = message.mid(30);
        text.remove(place);
        if (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        lines.append(message.left(5).trimmed() + QLatin1Char(' ') + text);
    }
    QStringList matching(const QString& part) const { return lines.filter(part); }
    bool has(const QString& line) const { return lines.contains(line); }

    QStringList lines;

private:
    QsLogging::Level mOldLevel;
};

// The tasks run by the test task types, in order, by caption.
inline QStringList& runLog()
{
    static QStringList log;
    return log;
}

// Finishes inside exec(); its "steps" parameter ("ok,fail,ok") names the
// sub-tasks it records first.
class InstantTask : public AutoSessionTask
{
public:
    using AutoSessionTask::AutoSessionTask;
    bool exec() override
    {
        runLog().append(caption());
        const QStringList steps = parameterValue(QStringLiteral("steps"), nullptr).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < steps.size(); ++i)
            setSubTaskOk(steps.at(i) == QLatin1String("ok"), QStringLiteral("step%1").arg(i + 1));
        finish();
        return true;
    }
};

// Waits for the outside to finish it.
class LaterTask : public AutoSessionTask
{
public:
    using AutoSessionTask::AutoSessionTask;
    bool exec() override
    {
        runLog().append(caption());
        return true;
    }
};

// The program's types plus "Instant", and "Later" also under the name
// "ImportMovie".
class TestFactory : public AutoSessionFactory
{
public:
    AutoSessionTask* instantantiateAutoSessionTask(const QString& type, AutoSession* session,
                                                   QObject* parent) const override
    {
        if (type.compare(QLatin1String("Instant"), Qt::CaseInsensitive) == 0)
            return new InstantTask(type, session, parent);
        if (type.compare(QLatin1String("Later"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("ImportMovie"), Qt::CaseInsensitive) == 0)
            return new LaterTask(type, session, parent);
        return AutoSessionFactory::instantantiateAutoSessionTask(type, session, parent);
    }
};

inline std::unique_ptr<AutoSessionModule> testModule()
{
    auto module = std::make_unique<AutoSessionModule>(nullptr, nullptr);
    module->setFactory(std::make_unique<TestFactory>());
    return module;
}

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}
} // namespace SessionTest
