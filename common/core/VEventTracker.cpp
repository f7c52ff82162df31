/*
 * Keeps process-wide counters and typed values under a mutex, writes them one "letter,key=value"
 * line each to a data file that loadData() reads back, and posts that file with VHttp. sendData()
 * blocks in a local event loop until postFinished() records whether the service answered "ok". The
 * file opens with "u,FileVersion=1", then counters as "c" lines, then values with a letter for
 * their type (b, d, u, f, s).
 */
#include "VEventTracker.h"

#include "VAppSettings.h"
#include "VHttp.h"
#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTextStream>
#include <QTimer>

namespace
{
// One line of the data file can never become two: line breaks inside a key or
// a value are written as blanks.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The letters readDataLine() parses; any other type is written as a string.
QChar typeLetter(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return QLatin1Char('b');
    case QMetaType::Int:
        return QLatin1Char('d');
    case QMetaType::UInt:
        return QLatin1Char('u');
    case QMetaType::Double:
        return QLatin1Char('f');
    default:
        return QLatin1Char('s');
    }
}

QString valueText(const QVariant& value)
{
    // A bool is written as 1 or 0 and read back as true for anything but "0"; a double keeps 15
    // significant digits, so 0.1 is written "0.1".
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}
} // namespace

VEventTracker* VEventTracker::instance()
{
    // Never deleted; the function-local static is created once, even when threads ask at once.
    static VEventTracker* tracker = new VEventTracker;
    return tracker;
}

VEventTracker::VEventTracker()
    : mTrackingEnabled(true), mRequest(nullptr), mUploadSucceeded(false), mUploadFinished(false)
{
}

void VEventTracker::setValue(const QString& key, const QVariant& value)
{
    // Any other type, a QDateTime or a qint64 for instance, is dropped without a message.
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::QString:
        break;
    default:
        return;
    }
    QMutexLocker lock(&mMutex);
    mValues.insert(key, value);
}

void VEventTracker::incrementCounter(const QString& key, int amount)
{
    QMutexLocker lock(&mMutex);
    // Arithmetic in quint32 wraps: 4294967295 + 1 gives 0, and a negative amount subtracts, 5 +
    // (-2) gives 3.
    const quint32 current = mCounters.value(key, QVariant(0u)).toUInt();
    mCounters.insert(key, QVariant(quint32(current + quint32(amount))));
}

QVariant VEventTracker::value(const QString& key) const
{
    QMutexLocker lock(&mMutex);
    return mValues.value(key);
}

quint32 VEventTracker::counter(const QString& key) const
{
    QMutexLocker lock(&mMutex);
    return mCounters.value(key, QVariant(0u)).toUInt();
}

void VEventTracker::clearForTesting()
{
    QMutexLocker lock(&mMutex);
    mValues.clear();
    mCounters.clear();
    mTrackingEnabled = true;
}

// The caller holds mMutex. mid(2) skips the letter and the comma after it, and the key ends at the
// first '=', so "c,Saves=5" sets counter Saves to 5 and a value may hold '=' but a key may not. An
// empty key or value, or an unknown letter, drops the line, so an empty string saved as "s,Key="
// does not come back.
void VEventTracker::readDataLine(const QString& line)
{
    if (line.isEmpty())
        return;
    const QChar letter = line.at(0).toLower();
    const QString rest = line.mid(2);
    const int equals = rest.indexOf(QLatin1Char('='));
    if (equals < 0)
        return;
    const QString key = rest.left(equals);
    const QString text = rest.mid(equals + 1);
    if (key.isEmpty() || text.isEmpty())
        return;
    if (letter == QLatin1Char('c'))
        mCounters.insert(key, QVariant(text.toUInt()));
    else if (letter == QLatin1Char('d'))
        mValues.insert(key, QVariant(text.toInt()));
    else if (letter == QLatin1Char('u'))
        mValues.insert(key, QVariant(text.toUInt()));
    else if (letter == QLatin1Char('f'))
        mValues.insert(key, QVariant(text.toDouble()));
    else if (letter == QLatin1Char('s'))
        mValues.insert(key, QVariant(text));
    else if (letter == QLatin1Char('b'))
        mValues.insert(key, QVariant(text != QLatin1String("0")));
}

bool VEventTracker::loadData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    // Loaded keys replace the same keys in memory and keep the others; the version line itself
    // loads as the value FileVersion = 1.
    QMutexLocker lock(&mMutex);
    QString line;
    while (stream.readLineInto(&line))
        readDataLine(line);
    return true;
}

bool VEventTracker::saveData(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        return false;
    const QDir dir = QFileInfo(path).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        QLOG_ERROR() << "Failed to create temporary directory for tracking data: " << dir.absolutePath();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream << "u,FileVersion=1\n";
    // The lock covers only the walk over the maps, not the file work before it.
    QMutexLocker lock(&mMutex);
    for (auto it = mCounters.cbegin(); it != mCounters.cend(); ++it)
        stream << "c," << oneLine(it.key()) << '=' << it.value().toUInt() << '\n';
    for (auto it = mValues.cbegin(); it != mValues.cend(); ++it)
        stream << typeLetter(it.value()) << ',' << oneLine(it.key()) << '=' << oneLine(valueText(it.value())) << '\n';
    stream.flush();
    // True only when neither the stream nor the file reported an error.
    return stream.status() == QTextStream::Ok && file.error() == QFile::NoError;
}

bool VEventTracker::sendData(const QString& url, const QString& path)
{
    if (!QFile::exists(path)) {
        QLOG_ERROR() << QStringLiteral("VEventTracker::sendData(): file %1 not found.").arg(path);
        return false;
    }
    const int timeoutMs = VNetworkUtils::statisticsResponseTimeoutMs();
    mRequest = new VHttp;
    mRequest->setTimeout(timeoutMs);
    mRequest->setUserAgent(VNetworkUtils::applicationUserAgent());
    mRequest->addField(QStringLiteral("token"),
                       VAppSettings::applicationValue(QStringLiteral("EventTrackerFormToken")).toString());
    mRequest->addFile(QStringLiteral("file"), path, QStringLiteral("text/plain"));
    if (VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool())
        mRequest->addField(QStringLiteral("internal"), QStringLiteral("1"));

    // Reset before the post because postFinished() sets them.
    mUploadSucceeded = false;
    mUploadFinished = false;
    QEventLoop loop;
    QNetworkReply* reply = mRequest->sendPost(url);
    if (reply) {
        // Connected before the loop's quit, so postFinished() has stored the result by the time
        // exec() returns.
        connect(reply, &QNetworkReply::finished, this, &VEventTracker::postFinished);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The request's own time-out ends a silent server; this guard only
        // bounds the wait should the reply never finish.
        QTimer::singleShot(timeoutMs + 5000, &loop, &QEventLoop::quit);
        // The loop is skipped when postFinished() has already run.
        if (!mUploadFinished)
            loop.exec();
    }
    // postFinished() reads mRequest, so the request lives until the wait is over; a null reply
    // returns false.
    delete mRequest;
    mRequest = nullptr;
    return mUploadSucceeded;
}

void VEventTracker::postFinished()
{
    // Without a live request the upload counts as failed but still as finished.
    if (mRequest)
        mUploadSucceeded = VNetworkUtils::isOkReply(mRequest->responseData());
    mUploadFinished = true;
}
