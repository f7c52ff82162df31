/*
 * Keeps the run's usage counters and values in two mutex-guarded maps, writes them to a line-based
 * UTF-8 file and posts that file to a server while waiting in a local event loop. VUsageTracking
 * wraps the life cycle, and initUsageTracking runs first. It creates or reuses the identifier and
 * file path stored in the user settings, loads any file left from an earlier run and reads the
 * opt-in preference. uploadUsageTracking then saves and sends the file, deleting it only after a
 * successful upload or when tracking is off.
 */
#include "VEventTracker.h"

#include "TravlenApplication.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VHttp.h>
#include <VStringUtils.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

namespace
{
// Prefix that places every usage-tracking setting key in one settings group.
const char kGroup[] = "USAGEDATA/";

// Keys and values are written one per line: a line break inside one would
// start a line of its own.
QString singleLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

VEventTracker* VEventTracker::instance()
{
    // Created on first use and never deleted; the function-local static makes that creation
    // thread-safe.
    static VEventTracker* tracker = new VEventTracker();
    return tracker;
}

void VEventTracker::setValue(const QString& key, QVariant value)
{
    // Only the five types that saveData writes under their own letter are kept, and any other type
    // is dropped silently, so every stored value has a letter in the file.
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
    // Unsigned arithmetic wraps modulo 2^32. A negative amount subtracts, so 5 with amount -2
    // gives 3, while going below zero wraps to a large count.
    const uint current = mCounters.value(key, 0u).toUInt();
    mCounters.insert(key, uint(current + uint(amount)));
}

QVariant VEventTracker::value(const QString& key) const
{
    QMutexLocker lock(&mMutex);
    return mValues.value(key);
}

uint VEventTracker::counter(const QString& key) const
{
    QMutexLocker lock(&mMutex);
    // A key never incremented reads as 0.
    return mCounters.value(key, 0u).toUInt();
}

// Parses one line; the caller must hold mMutex, as loadData does.
void VEventTracker::readDataLine(const QString& line)
{
    if (line.isEmpty())
        return;
    const QChar letter = line.at(0).toLower();
    // The second character is skipped without checking that it is a comma; "C,hits=3" gives letter
    // c, key hits and text 3.
    const QString rest = line.mid(2);
    const int equals = rest.indexOf(QLatin1Char('='));
    // Lines without "=", with an empty key or an empty value, or with an unknown letter are
    // ignored, so a string saved empty is not read back.
    if (equals < 0)
        return;
    const QString key = rest.left(equals);
    const QString text = rest.mid(equals + 1);
    if (key.isEmpty() || text.isEmpty())
        return;
    // The "u" header line is loaded like any value, so FileVersion appears among the values after
    // a load.
    switch (letter.toLatin1()) {
    case 'c':
        mCounters.insert(key, text.toUInt());
        break;
    case 'd':
        mValues.insert(key, text.toInt());
        break;
    case 'u':
        mValues.insert(key, text.toUInt());
        break;
    case 'f':
        mValues.insert(key, text.toDouble());
        break;
    case 's':
        mValues.insert(key, text);
        break;
    case 'b':
        // Any text other than 0 reads as true.
        mValues.insert(key, text != QLatin1String("0"));
        break;
    default:
        break;
    }
}

bool VEventTracker::loadData(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    // Loaded entries overwrite keys already in memory and leave the others; the lock is held for
    // the whole file.
    QMutexLocker lock(&mMutex);
    while (!stream.atEnd())
        readDataLine(stream.readLine());
    return true;
}

bool VEventTracker::saveData(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        QLOG_ERROR() << "Failed to create temporary directory for tracking data: " << dir.absolutePath();
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << "u,FileVersion=1\n";
    {
        QMutexLocker lock(&mMutex);
        // Counters come first, then values, each in key order because QMap iterates sorted.
        for (auto it = mCounters.constBegin(); it != mCounters.constEnd(); ++it)
            stream << "c," << singleLine(it.key()) << '=' << it.value().toUInt() << '\n';
        for (auto it = mValues.constBegin(); it != mValues.constEnd(); ++it) {
            const QVariant& value = it.value();
            QChar letter;
            QString text;
            switch (value.userType()) {
            case QMetaType::Bool:
                letter = QLatin1Char('b');
                text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                break;
            case QMetaType::Int:
                letter = QLatin1Char('d');
                text = QString::number(value.toInt());
                break;
            case QMetaType::UInt:
                letter = QLatin1Char('u');
                text = QString::number(value.toUInt());
                break;
            case QMetaType::Double:
                letter = QLatin1Char('f');
                // Fifteen significant digits, so 0.1 is written as 0.1 and reads back as the same
                // double.
                text = QString::number(value.toDouble(), 'g', 15);
                break;
            default:
                // Strings land here, since setValue lets no other type in.
                letter = QLatin1Char('s');
                text = value.toString();
                break;
            }
            stream << letter << ',' << singleLine(it.key()) << '=' << singleLine(text) << '\n';
        }
    }
    stream.flush();
    // Commit happens only when the stream wrote without error; otherwise the temporary file is
    // discarded.
    return stream.status() == QTextStream::Ok && file.commit();
}

bool VEventTracker::sendData(const QString& url, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("VEventTracker::sendData(): file %1 not found.").arg(path));
        return false;
    }
    // The setting is in seconds: the default 20 gives 20000 ms.
    const int timeoutMs =
        VAppSettings::applicationValue(QStringLiteral("TravlenComCheckResponseTimeout"), 20).toInt() * 1000;
    mRequest = new VHttp();
    mRequest->setTimeout(timeoutMs);
    if (travlenApp)
        mRequest->setUserAgent(travlenApp->httpUserAgentString());
    mRequest->addField(QStringLiteral("token"),
                       VAppSettings::applicationValue(QStringLiteral("EventTrackerFormToken")).toString());
    mRequest->addFile(QStringLiteral("file"), path, QStringLiteral("text/plain"));
    // Test runs mark their upload as internal.
    if (travlenApp && travlenApp->isTestRun())
        mRequest->addField(QStringLiteral("internal"), QStringLiteral("1"));

    mUploadSucceeded = false;
    mUploadFinished = false;
    QNetworkReply* reply = mRequest->sendPost(url);
    if (reply) {
        connect(reply, &QNetworkReply::finished, this, &VEventTracker::postFinished);
        // The request's own time-out ends a silent server; the loop's bound
        // is a safety net above it.
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Queued, so the quit reaches the loop through its event queue after postFinished,
        // connected first and directly, has recorded the answer.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // The bound is the request time-out plus 2 s (22000 ms for the default), or 60 s when the
        // time-out is 0 or less.
        bound.start(timeoutMs > 0 ? timeoutMs + 2000 : 60000);
        // A reply that already finished needs no wait.
        if (!mUploadFinished)
            loop.exec();
        // After the bound expires the reply may still finish; disconnecting keeps it from calling
        // postFinished once mRequest is gone.
        disconnect(reply, nullptr, this, nullptr);
    }
    delete mRequest;
    mRequest = nullptr;
    // False when no reply was made, when the bound expired first, or when the answer was not "ok".
    return mUploadSucceeded;
}

void VEventTracker::postFinished()
{
    if (mRequest) {
        // The answer is cut at the first NUL byte, trimmed and compared without case: "OK\n"
        // succeeds and "ok, queued" fails.
        QByteArray data = mRequest->responseData();
        const int nul = data.indexOf('\0');
        if (nul >= 0)
            data.truncate(nul);
        mUploadSucceeded = QString::fromLatin1(data).trimmed().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
    }
    // Set even without a request, so sendData's wait check still ends.
    mUploadFinished = true;
}

QString VUsageTracking::usageDataDirectoryPath()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Usage"));
}

void VUsageTracking::getUsageTrackingSettings(QString& filePath, QString& guid)
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    filePath = settings->value(QLatin1String(kGroup) + QStringLiteral("usageTrackingFilePath")).toString();
    guid = settings->value(QLatin1String(kGroup) + QStringLiteral("usageTrackingGuid")).toString();
}

void VUsageTracking::setUsageTrackingSettings(const QString& filePath, const QString& guid)
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    settings->setValue(QLatin1String(kGroup) + QStringLiteral("usageTrackingFilePath"), filePath);
    settings->setValue(QLatin1String(kGroup) + QStringLiteral("usageTrackingGuid"), guid);
}

int VUsageTracking::getUsageTrackingAppLaunches()
{
    return VAppSettings::userApplicationSettings()
        ->value(QLatin1String(kGroup) + QStringLiteral("usageTrackingAppLaunches"), 0)
        .toInt();
}

void VUsageTracking::setUsageTrackingAppLaunches(int launches)
{
    VAppSettings::userApplicationSettings()->setValue(QLatin1String(kGroup) + QStringLiteral("usageTrackingAppLaunches"),
                                                      launches);
}

void VUsageTracking::initUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    // An empty identifier means a first run. The folder, a free file name in it and a new
    // identifier are created and stored together, and later runs reuse the stored pair.
    if (guid.isEmpty()) {
        // A folder of the user's own, readable by nobody else.
        const QString dir = usageDataDirectoryPath();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        filePath = VFileUtils::cleanPath(VFileUtils::freeFilePath(dir, QStringLiteral("usage"), QStringLiteral("dat")));
        // Stored without braces.
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        setUsageTrackingSettings(filePath, guid);
    }
    VEventTracker* tracker = VEventTracker::instance();
    // A file left by a run whose upload failed or never happened is merged in before this run's
    // counting starts.
    if (!filePath.isEmpty() && QFileInfo::exists(filePath))
        tracker->loadData(filePath);
    // Set after loading, so the stored identifier overrides any uid read from the file.
    tracker->setValue(QStringLiteral("uid"), guid);
    // Read from the user preference, enabled by default.
    tracker->mTrackingEnabled =
        VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeEventTracking"), true).toBool();
}

void VUsageTracking::uploadNoOptUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    const QString url = VAppSettings::applicationValue(QStringLiteral("CheckServerUrl")).toString();
    const int launches = getUsageTrackingAppLaunches();
    // Braces are stripped, so the identifier is sent bare whatever form it was stored in.
    guid.remove(QLatin1Char('{'));
    guid.remove(QLatin1Char('}'));
    // launches + 1 counts the current run as well.
    if (travlenApp)
        travlenApp->uploadAppData(url, guid, launches + 1, false);
    // Reset in every case, whether or not an application object existed to upload.
    setUsageTrackingAppLaunches(0);
}

void VUsageTracking::uploadUsageTracking()
{
    QString filePath;
    QString guid;
    getUsageTrackingSettings(filePath, guid);
    VEventTracker* tracker = VEventTracker::instance();
    // With tracking off the data file is deleted and nothing is sent.
    if (!tracker->mTrackingEnabled) {
        QFile::remove(filePath);
        return;
    }
    // A failed save leaves any older file in place for the next run.
    if (!tracker->saveData(filePath))
        return;
    const QString url = VAppSettings::applicationValue(QStringLiteral("EventTrackerServerUrl")).toString();
    // Only a successful upload removes the file; otherwise the next run's initUsageTracking loads
    // it again.
    if (tracker->sendData(url, filePath))
        QFile::remove(filePath);
}
