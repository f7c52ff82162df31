/*
 * Tests the usage-tracking identifier and data file. One test checks that initUsageTracking yields
 * a brace-less UUID shared with the event tracker, and that it places usage.dat in the folder
 * usageDataDirectoryPath reports. That folder must lie outside the shared temporary folder and
 * must not be open to group or others, and a second call must keep both the identifier and the
 * path. The other test checks that uploading with tracking switched off deletes the file.
 * mTrackingEnabled is process-wide, so that test sets it back afterwards.
 */
#include "AppTestMain.h"

#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VUsageTracking.h>

#include <QSettings>
#include <QTemporaryDir>

// The usage identifier and the place of the usage-statistics data file.
class TestUsage : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Succeeds only if the file opens and the whole buffer is written.
    static bool write(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

private slots:
    void initTestCase() { QVERIFY(mDir.isValid()); }

    void identifierAndPrivateFile()
    {
        VUsageTracking::initUsageTracking();
        QString path;
        QString guid;
        VUsageTracking::getUsageTrackingSettings(path, guid);
        QVERIFY(!QUuid(guid).isNull());
        QVERIFY(!guid.contains(QLatin1Char('{')));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("usage.dat"));
        QCOMPARE(QFileInfo(path).absolutePath(), VUsageTracking::usageDataDirectoryPath());
        // The folder is the user's own, not the shared temporary folder.
        QVERIFY(!path.startsWith(QDir::tempPath() + QLatin1Char('/')));
        // The mask selects the group and other permission bits of QFileDevice; none may be set on
        // the folder.
        QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(VEventTracker::instance()->value(QStringLiteral("uid")).toString(), guid);
        // A second start keeps the identifier and the file.
        VUsageTracking::initUsageTracking();
        QString path2;
        QString guid2;
        VUsageTracking::getUsageTrackingSettings(path2, guid2);
        QCOMPARE(guid2, guid);
        QCOMPARE(path2, path);
    }

    void optedOutDeletesTheFile()
    {
        VUsageTracking::initUsageTracking();
        QString path;
        QString guid;
        VUsageTracking::getUsageTrackingSettings(path, guid);
        QVERIFY(write(path, "u,FileVersion=1\nc,Old=3\n"));
        VEventTracker::instance()->mTrackingEnabled = false;
        VUsageTracking::uploadUsageTracking();
        QVERIFY(!QFileInfo::exists(path));
        // Sets tracking back on so later tests in the same process still track.
        VEventTracker::instance()->mTrackingEnabled = true;
    }
};

MW_APP_TEST_MAIN(TestUsage)

#include "tst_usage.moc"
