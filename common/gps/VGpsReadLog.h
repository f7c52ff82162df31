#pragma once

#include <QsLogLevel.h>

#include <QByteArray>
#include <QString>
#include <QVector>

// The log lines the GPS readers write about one sentence, one point or one
// fix. Where a single fix is read, each is written at once. While a whole
// track is read (a VGpsReadLog::Tally lives on the reading thread), each kind
// of line is counted instead, and the tally writes one line at its end with
// the count of every kind and its first instance: a track of 300,000 fixes
// that all carry the same fault gives one line, not 300,000.
//
// A message holding "%1" takes the detail in its place; any other message is
// followed by the detail (a sentence, a value), if there is one.
class VGpsReadLog
{
public:
    static void write(QsLogging::Level level, const char* file, int line, const char* message,
                      const QString& detail = QString());
    // The detail as the sentence text of a reader: Latin-1, trimmed.
    static void write(QsLogging::Level level, const char* file, int line, const char* message,
                      const QByteArray& sentence);

    // Counts the lines of its thread from its making to its end, when no
    // other tally does already (a track read inside another reading counts
    // into the outer tally, which writes the one line).
    class Tally
    {
    public:
        // The reader's name opens the summary line ("VGpsTrack::parseNmea()").
        explicit Tally(const char* reader);
        ~Tally();
        Tally(const Tally&) = delete;
        Tally& operator=(const Tally&) = delete;

        // The lines counted so far.
        qint64 count() const { return mCount; }

    private:
        friend class VGpsReadLog;
        struct Kind
        {
            const char* message = nullptr;
            QsLogging::Level level = QsLogging::TraceLevel;
            qint64 count = 0;
            QString first; // the first instance's detail
        };
        void take(QsLogging::Level level, const char* message, const QString* detail, const QByteArray* sentence);

        const char* mReader;
        Tally* mOuter;
        QVector<Kind> mKinds;
        qint64 mCount = 0;
        qint64 mOthers = 0; // of kinds past the bound on kinds kept
    };

private:
    static Tally* current();
};

#define VGPS_READ_LOG(level, message, detail) \
    VGpsReadLog::write(QsLogging::level, __FILE__, __LINE__, message, detail)
