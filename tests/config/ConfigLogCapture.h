#pragma once

#include <QStringList>
#include <QsLog.h>
#include <QsLogDest.h>

// Collects the log lines written while it lives, at every level.
class ConfigLogCapture : public QsLogging::Destination
{
public:
    ConfigLogCapture()
    {
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
        QsLogging::Logger::instance().addDestination(this);
    }
    ~ConfigLogCapture() override { QsLogging::Logger::instance().removeAllDestinations(); }
    void write(const QString& message) override { lines << message; }
    QStringList lines;
};
