#pragma once

// Qt's own messages (what the default handler writes to stderr), recorded
// from every thread while a record lives and passed on to the handler that
// was in place. The record of the process is kept across records: a test
// counts what came after a point.

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace MwTest
{
class MessageRecord
{
public:
    MessageRecord() { sPrevious = qInstallMessageHandler(&MessageRecord::handle); }
    ~MessageRecord() { qInstallMessageHandler(sPrevious); }
    MessageRecord(const MessageRecord&) = delete;
    MessageRecord& operator=(const MessageRecord&) = delete;

    static QStringList messages()
    {
        QMutexLocker lock(&sMutex);
        return sMessages;
    }
    // The messages recorded so far that contain the text.
    static int count(const QString& text)
    {
        QMutexLocker lock(&sMutex);
        int found = 0;
        for (const QString& message : qAsConst(sMessages))
            found += message.contains(text) ? 1 : 0;
        return found;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            QMutexLocker lock(&sMutex);
            sMessages << text;
        }
        if (sPrevious)
            sPrevious(type, context, text);
    }
    static inline QtMessageHandler sPrevious = nullptr;
    static inline QMutex sMutex;
    static inline QStringList sMessages;
};
} // namespace MwTest
