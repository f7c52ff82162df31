/*
 * Routes the GPS readers' log lines about single fixes either straight to the logger or, while a
 * Tally is active on the calling thread, into that tally. The tally folds the lines by message
 * into one summary line, written when the outermost tally is destroyed. A thread-local pointer
 * marks the active tally, and only the first tally made on a thread installs itself, so nested
 * tallies leave the counting to the outer one. Both write overloads drop a line below the logger's
 * level before either path, so a disabled level is neither written nor counted. Kinds are matched
 * by message pointer or text and capped at 64, and each keeps its first instance's detail,
 * shortened.
 */
#include "VGpsReadLog.h"

#include <QsLog.h>

#include <cstring>

namespace
{
// The outermost live tally of this thread, or null; only Tally's constructor and destructor set
// and clear it.
thread_local VGpsReadLog::Tally* tCurrent = nullptr;

// Kinds of line a tally keeps apart; the readers have fewer.
constexpr int kMostKinds = 64;
// Characters of a first instance shown in the summary: a sentence is short,
// a line of a damaged file need not be.
constexpr int kMostDetail = 160;

// A level passes when it is at or above the level the logger is set to.
bool enabled(QsLogging::Level level)
{
    return QsLogging::Logger::instance().loggingLevel() <= level;
}

QString sentenceText(const QByteArray& sentence)
{
    return QString::fromLatin1(sentence).trimmed();
}

QString shortened(const QString& text)
{
    // Example: a 200-character line becomes its first 160 characters plus "..."; a line of exactly
    // 160 characters stays whole.
    return text.size() <= kMostDetail ? text : text.left(kMostDetail) + QStringLiteral("...");
}

// The line as written on its own.
QString lineText(const char* message, const QString& detail)
{
    const QString text = QString::fromLatin1(message);
    // A message with a placeholder gets the detail substituted. Otherwise a null detail leaves the
    // message alone, while an empty but non-null detail still adds a trailing space.
    if (text.contains(QLatin1String("%1")))
        return text.arg(detail);
    return detail.isNull() ? text : text + QLatin1Char(' ') + detail;
}
} // namespace

VGpsReadLog::Tally* VGpsReadLog::current()
{
    return tCurrent;
}

void VGpsReadLog::write(QsLogging::Level level, const char* file, int line, const char* message,
                        const QString& detail)
{
    if (!enabled(level))
        return;
    // Inside a tally the line is counted, not written; file and line are not kept, and the summary
    // carries its own place.
    if (Tally* tally = current()) {
        tally->take(level, message, &detail, nullptr);
        return;
    }
    QsLogging::Logger::Helper(level).stream() << file << '@' << line << qUtf8Printable(lineText(message, detail));
}

void VGpsReadLog::write(QsLogging::Level level, const char* file, int line, const char* message,
                        const QByteArray& sentence)
{
    if (!enabled(level))
        return;
    if (Tally* tally = current()) {
        tally->take(level, message, nullptr, &sentence);
        return;
    }
    QsLogging::Logger::Helper(level).stream() << file << '@' << line
                                              << qUtf8Printable(lineText(message, sentenceText(sentence)));
}

// mOuter records whatever tally was already active, so a nested tally neither replaces it nor
// later clears it.
VGpsReadLog::Tally::Tally(const char* reader) : mReader(reader), mOuter(tCurrent)
{
    if (!mOuter)
        tCurrent = this;
}

VGpsReadLog::Tally::~Tally()
{
    // A nested tally never received any lines, so it ends without writing.
    if (mOuter)
        return;
    // Cleared first, so that lines written later on this thread go straight to the logger again.
    tCurrent = nullptr;
    if (mCount == 0)
        return;
    // The summary takes the highest level among its kinds; for example, two warnings and one error
    // give an error-level line. Lines counted only in mOthers do not raise it.
    QsLogging::Level level = QsLogging::TraceLevel;
    QStringList kinds;
    for (const Kind& kind : qAsConst(mKinds)) {
        level = qMax(level, kind.level);
        // One arg() call each: a message or a detail may hold a "%1".
        QString text = QStringLiteral("\"%1\" %2 times")
                           .arg(QString::fromLatin1(kind.message), QString::number(kind.count));
        if (!kind.first.isEmpty())
            text += QStringLiteral(" (first: %1)").arg(kind.first);
        kinds.append(text);
    }
    if (mOthers > 0)
        kinds.append(QStringLiteral("%1 more of other kinds").arg(mOthers));
    QsLogging::Logger::Helper(level).stream()
        << __FILE__ << '@' << __LINE__
        << qUtf8Printable(QStringLiteral("%1: %2 lines about single fixes of the track, written here as one: %3")
                              .arg(QLatin1String(mReader), QString::number(mCount), kinds.join(QStringLiteral("; "))));
}

void VGpsReadLog::Tally::take(QsLogging::Level level, const char* message, const QString* detail,
                              const QByteArray* sentence)
{
    ++mCount;
    for (Kind& kind : mKinds) {
        // Pointer equality catches the same literal quickly; strcmp catches equal text passed from
        // another call site.
        if (kind.message == message || std::strcmp(kind.message, message) == 0) {
            ++kind.count;
            kind.level = qMax(kind.level, level);
            return;
        }
    }
    // Past 64 kinds, a new kind is only counted in mOthers, with no level or first instance kept.
    if (mKinds.size() >= kMostKinds) {
        ++mOthers;
        return;
    }
    Kind kind;
    kind.message = message;
    kind.level = level;
    kind.count = 1;
    // Exactly one of detail and sentence is non-null, depending on which write overload called.
    kind.first = shortened(detail ? *detail : sentenceText(*sentence));
    mKinds.append(kind);
}
