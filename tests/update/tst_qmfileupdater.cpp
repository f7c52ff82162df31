/*
 * Drives the translation updater against a loopback server that records each request and serves
 * the routes each test sets. A test sets a route for the description file and usually one for the
 * zip it names. runDescriptionStage then creates a QmFileUpdater, enables it and runs the updater
 * queue until it stops. The checks read the recorded request paths and the translations folder.
 * init disables every queued updater and empties that folder, so each test sees only its own
 * updater and files, and writeShared reloads VAppSettings so a changed settings line takes effect.
 */
#include "ArchiveFixtures.h"
#include "HugeAnswers.h"
#include "UpdateTestMain.h"

#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <QmFileUpdater.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VUpdaterList.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>

#include <zlib.h>

using namespace ArchiveFixtures;

namespace
{
// Name of the description in both server folders and in the translations folder, where versions
// places the installed copy.
const char kDescriptionName[] = "mirrowscapeQmFilesUpdate_30602.ini";
// Server folder of the normal requests; kTestFolder takes its place when UseTestQmFilesUpdateUrl
// is set.
const char kFolder[] = "/mirrowscape/locUpdates/";
const char kTestFolder[] = "/mirrowscape/locUpdatesTest/";

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Succeeds only if the whole buffer was written; an open failure skips the write.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray descriptionFile(int version, const QByteArray& archive = "set.zip")
{
    // For version 3 and the default archive this yields "updateVersion=3\nzipFileName=set.zip\n".
    return "updateVersion=" + QByteArray::number(version) + "\nzipFileName=" + archive + "\n";
}

// A zip archive of one deflated entry of `size` zero bytes: a few dozen
// kilobytes that unpack to `size`.
bool writeZipBomb(const QString& path, qint64 size)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QuaZipFile entry(&zip);
    bool ok = entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("a.qm")), nullptr, 0, Z_DEFLATED, 9);
    const QByteArray zeros(1024 * 1024, '\0');
    // Each pass writes min(left, 1 MiB) zeros: for 64 MiB + 1 that is 64 full passes and a last
    // one-byte pass, and a short write stops the loop through ok.
    for (qint64 left = size; ok && left > 0; left -= zeros.size())
        ok = entry.write(zeros.constData(), qMin<qint64>(left, zeros.size())) == qMin<qint64>(left, zeros.size());
    entry.close();
    zip.close();
    // The error codes are read after both closes, so a failure while closing also counts.
    return ok && entry.getZipError() == 0 && zip.getZipError() == 0;
}

// Every file and folder below folder (hidden ones too) with its content.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to folder, e.g. "/sub/c.qm" for folder/sub/c.qm, and folders map to
        // "<dir>", so comparing two snapshots compares both layout and bytes.
        entries.insert(path.mid(folder.size()), it.fileInfo().isDir() ? QByteArray("<dir>") : readAll(path));
    }
    return entries;
}
} // namespace

// The translation updater against the loopback server: the description
// stage, the archive stage it queues, and the unpacking into the user's
// translations folder.
class TestQmFileUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start(600000));
        QVERIFY(mProgramDir.isValid() && mScratch.isValid());
        // Settings are reset and pointed at the temporary program folder before writeShared, whose
        // reload uses that folder.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        QVERIFY(writeShared(""));
        // The updater's download folder must already exist and must match the application's user
        // translations folder; init empties and recreates it for each test.
        mTranslations = QmFileUpdater::getDownloadedQmFilesPath();
        QVERIFY(QFileInfo(mTranslations).isDir());
        QCOMPARE(mTranslations, app->getUserTranslationsDirectoryPath());
    }

    void init()
    {
        mServer.clearRequests();
        mServer.clearRoutes();
        // Updaters added by earlier tests stay in the shared queue; disabling them leaves only the
        // one runDescriptionStage enables.
        for (VUpdater* updater : queue()->updaters())
            updater->mEnabled = false;
        QDir(mTranslations).removeRecursively();
        QVERIFY(QDir().mkpath(mTranslations));
    }

    // No installed description: the archive it names is fetched and replaces
    // the folder's files (hidden ones stay); a later run fetches nothing.
    void firstStartInstalls()
    {
        QVERIFY(writeFile(mTranslations + QStringLiteral("/old.qm"), "old"));
        QVERIFY(writeFile(mTranslations + QStringLiteral("/.hidden"), "kept"));
        const QByteArray description = descriptionFile(1, "set-1.zip");
        setArchive(QStringLiteral("set-1.zip"), {file(QStringLiteral("a.qm"), "A"), file(QStringLiteral("b.qm"), "BB"),
                                                 file(kDescriptionName, description)});
        mServer.setRoute(QString::fromLatin1(kFolder) + kDescriptionName, MwTest::HttpRoute::text(200, description));
        QmFileUpdater* updater = runDescriptionStage();
        QCOMPARE(requestedPaths(), (QStringList{QString::fromLatin1(kFolder) + kDescriptionName,
                                                QString::fromLatin1(kFolder) + QStringLiteral("set-1.zip")}));
        // old.qm was removed by the install while .hidden survived, and the description inside the
        // archive is now the installed one.
        QCOMPARE(entries(), (QStringList{".hidden", "a.qm", "b.qm", kDescriptionName}));
        QCOMPARE(readAll(mTranslations + QStringLiteral("/b.qm")), QByteArray("BB"));
        QCOMPARE(readAll(mTranslations + QStringLiteral("/.hidden")), QByteArray("kept"));
        QSettings* store = updater->settings();
        // The updater's own store records that an update arrived and when.
        QCOMPARE(store->value(QStringLiteral("QmFileUpdateAvailable")).toBool(), true);
        QVERIFY(store->value(QStringLiteral("QmFileLastUpdateTime")).toUInt() > 0);

        // A later run of the queue (a camera connected) asks for nothing.
        mServer.clearRequests();
        QVERIFY(queue()->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isRunning(), 20000);
        QCOMPARE(mServer.requestCount(), 0);
    }

    void versions_data()
    {
        QTest::addColumn<int>("installed");
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("fetched");
        // Only a strictly newer available version leads to the archive download; an equal or older
        // one stops after the description.
        QTest::newRow("same") << 5 << 5 << false;
        QTest::newRow("newer") << 5 << 6 << true;
        QTest::newRow("older") << 5 << 4 << false;
    }

    void versions()
    {
        QFETCH(int, installed);
        QFETCH(int, available);
        QFETCH(bool, fetched);
        const QByteArray installedDescription = descriptionFile(installed);
        QVERIFY(writeFile(mTranslations + QLatin1Char('/') + kDescriptionName, installedDescription));
        QVERIFY(writeFile(mTranslations + QStringLiteral("/a.qm"), "old A"));
        const QByteArray description = descriptionFile(available);
        mServer.setRoute(QString::fromLatin1(kFolder) + kDescriptionName, MwTest::HttpRoute::text(200, description));
        setArchive(QStringLiteral("set.zip"), {file(QStringLiteral("a.qm"), "new A"), file(kDescriptionName, description)});
        runDescriptionStage();
        // One request is the description alone; two means the archive was fetched as well.
        QCOMPARE(mServer.requestCount(), fetched ? 2 : 1);
        QCOMPARE(readAll(mTranslations + QStringLiteral("/a.qm")), fetched ? QByteArray("new A") : QByteArray("old A"));
        // When nothing is fetched, the installed description is left untouched.
        QCOMPARE(readAll(mTranslations + QLatin1Char('/') + kDescriptionName),
                 fetched ? description : installedDescription);
    }

    // "UseTestQmFilesUpdateUrl" moves both requests to the test folder.
    void testFolder()
    {
        QVERIFY(writeShared("UseTestQmFilesUpdateUrl=true\n"));
        mServer.setRoute(QString::fromLatin1(kTestFolder) + kDescriptionName, MwTest::HttpRoute::text(200, descriptionFile(2)));
        setArchive(QStringLiteral("set.zip"), {file(QStringLiteral("t.qm"), "T")}, kTestFolder);
        runDescriptionStage();
        // The flag is removed right after the run, before any check can fail, so later tests use
        // the normal folder.
        QVERIFY(writeShared(""));
        QCOMPARE(requestedPaths(), (QStringList{QString::fromLatin1(kTestFolder) + kDescriptionName,
                                                QString::fromLatin1(kTestFolder) + QStringLiteral("set.zip")}));
        // Only the archive's entry remains, so the folder was replaced as in firstStartInstalls.
        QCOMPARE(entries(), QStringList{"t.qm"});
    }

    void failuresKeepTranslations_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("description 404") << "description 404";
        QTest::newRow("archive 404") << "archive 404";
        QTest::newRow("second of three damaged") << "damaged";
        QTest::newRow("../evil.qm") << "dotdot";
        QTest::newRow("sub/../../evil.qm") << "inner dotdot";
        QTest::newRow("absolute name") << "absolute";
        QTest::newRow("folder entry") << "folder";
        QTest::newRow("not a zip") << "not a zip";
        QTest::newRow("unpacks past 64 MiB") << "bomb";
        QTest::newRow("1001 entries") << "many";
        QTest::newRow("description far past its bound") << "huge description";
        QTest::newRow("description in chunks far past its bound") << "huge chunked description";
        QTest::newRow("archive announced past its bound") << "huge archive";
    }

    // Whatever goes wrong, the translations folder stays byte for byte as it
    // was and nothing appears beside it.
    void failuresKeepTranslations()
    {
        QFETCH(QString, kind);
        QVERIFY(writeFile(mTranslations + QStringLiteral("/mirrowscape.de.qm"), "installed de"));
        QVERIFY(writeFile(mTranslations + QStringLiteral("/.hidden"), "hidden"));
        QVERIFY(QDir().mkpath(mTranslations + QStringLiteral("/sub")));
        QVERIFY(writeFile(mTranslations + QStringLiteral("/sub/c.qm"), "c"));
        const QString parent = QFileInfo(mTranslations).absolutePath();
        // The folder's full contents and the names beside it are taken before any download, to be
        // compared after the run.
        const QMap<QString, QByteArray> before = snapshot(mTranslations);
        const QStringList besideBefore = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        const QString description = QString::fromLatin1(kFolder) + kDescriptionName;
        // Every case except description 404 serves version 3 here, so most cases go on to the
        // archive stage.
        mServer.setRoute(description, MwTest::HttpRoute::text(kind == QLatin1String("description 404") ? 404 : 200,
                                                              descriptionFile(3)));
        const Member a = file(QStringLiteral("a.qm"), "AAAA");
        const Member c = file(QStringLiteral("c.qm"), "CCCC");
        const QString evil = mScratch.filePath(QStringLiteral("evil.qm"));
        if (kind == QLatin1String("archive 404")) {
            mServer.setRoute(QString::fromLatin1(kFolder) + QStringLiteral("set.zip"),
                             MwTest::HttpRoute::text(404, "Not Found"));
        } else if (kind == QLatin1String("damaged")) {
            const QString path = mScratch.filePath(QStringLiteral("damaged.zip"));
            QVERIFY(writeZip(path, {a, file(QStringLiteral("b.qm"), "B-ENTRY-CONTENT"), c}));
            QByteArray zip = readAll(path);
            // The archive holds b.qm's bytes readably, so changing their first byte damages only
            // the second of three entries while a.qm and c.qm stay sound.
            const int at = zip.indexOf("B-ENTRY-CONTENT");
            QVERIFY(at > 0);
            zip[at] = 'X';
            mServer.setRoute(QString::fromLatin1(kFolder) + QStringLiteral("set.zip"),
                             MwTest::HttpRoute::text(200, zip, "application/zip"));
        } else if (kind == QLatin1String("dotdot")) {
            setArchive(QStringLiteral("set.zip"), {a, file(QStringLiteral("../evil.qm"), "evil"), c});
        } else if (kind == QLatin1String("inner dotdot")) {
            setArchive(QStringLiteral("set.zip"), {a, file(QStringLiteral("sub/../../evil.qm"), "evil"), c});
        } else if (kind == QLatin1String("absolute")) {
            // The entry name is an absolute path into the scratch folder, which the final checks
            // look for.
            setArchive(QStringLiteral("set.zip"), {a, file(evil, "evil"), c});
        } else if (kind == QLatin1String("folder")) {
            setArchive(QStringLiteral("set.zip"), {a, folder(QStringLiteral("more/")), c});
        } else if (kind == QLatin1String("bomb")) {
            const QString path = mScratch.filePath(QStringLiteral("bomb.zip"));
            // One byte past 64 MiB unpacked while the archive stays under 1 MiB, so only the
            // unpacked size can trip the bound.
            QVERIFY(writeZipBomb(path, 64 * 1024 * 1024 + 1));
            QVERIFY(QFileInfo(path).size() < 1024 * 1024);
            mServer.setRoute(QString::fromLatin1(kFolder) + QStringLiteral("set.zip"),
                             MwTest::HttpRoute::text(200, readAll(path), "application/zip"));
        } else if (kind == QLatin1String("many")) {
            QList<Member> members;
            // 1001 entries is one more than the 1000 that extractDir shows still unpacking.
            for (int i = 0; i < 1001; ++i)
                members << file(QStringLiteral("t%1.qm").arg(i), "t");
            setArchive(QStringLiteral("set.zip"), members);
        } else if (kind == QLatin1String("not a zip")) {
            mServer.setRoute(QString::fromLatin1(kFolder) + QStringLiteral("set.zip"),
                             MwTest::HttpRoute::text(200, "PK but not really a zip file"));
        } else if (kind.startsWith(QLatin1String("huge"))) {
            const bool archive = kind == QLatin1String("huge archive");
            // The server generates the huge answer for either the description route or the archive
            // route; the chunked variant sends it in chunks instead of announcing its size.
            mServer.setRoute(archive ? QString::fromLatin1(kFolder) + QStringLiteral("set.zip") : description,
                             MwTest::HttpRoute::generated(200, HugeAnswers::kHugeBytes,
                                                          kind.contains(QLatin1String("chunked"))));
        }
        // The refused downloads are ended as they arrive: the process hardly
        // grows.
        const HugeAnswers::PeakGrowth growth;
        runDescriptionStage();
        QVERIFY2(growth.bytes() < HugeAnswers::kMaxGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QCOMPARE(snapshot(mTranslations), before);
        // Nothing new may appear beside the translations folder either, such as a partly unpacked
        // copy, and no evil.qm may be written into scratch or the parent folder.
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), besideBefore);
        QVERIFY(!QFileInfo::exists(evil));
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/evil.qm")));
    }

    // The unpacking itself: entries in order, sub-folders made, full paths
    // returned; a failure removes what it wrote and returns nothing.
    void extractDir()
    {
        const QString archive = mScratch.filePath(QStringLiteral("plain.zip"));
        QVERIFY(writeZip(archive, {file(QStringLiteral("a.qm"), "A"), file(QStringLiteral("sub/c.qm"), "C")}));
        QTemporaryDir target;
        // getFileList gives entry names in archive order; extractDir returns the same entries as
        // full paths under the target.
        QCOMPARE(QmFileUpdater::getFileList(archive), (QStringList{"a.qm", "sub/c.qm"}));
        QCOMPARE(QmFileUpdater::extractDir(archive, target.path()),
                 (QStringList{target.filePath(QStringLiteral("a.qm")), target.filePath(QStringLiteral("sub/c.qm"))}));
        QCOMPARE(readAll(target.filePath(QStringLiteral("sub/c.qm"))), QByteArray("C"));

        const QString bad = mScratch.filePath(QStringLiteral("bad.zip"));
        QVERIFY(writeZip(bad, {file(QStringLiteral("x.qm"), "X"), folder(QStringLiteral("dir/"))}));
        QTemporaryDir other;
        // x.qm comes before the folder entry that makes the archive fail, so its absence shows
        // that a failure removes what it already wrote.
        QCOMPARE(QmFileUpdater::extractDir(bad, other.path()), QStringList());
        QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("x.qm"))));
        // A missing archive gives an empty list too, and removeFile on an empty list reports
        // success.
        QCOMPARE(QmFileUpdater::extractDir(mScratch.filePath(QStringLiteral("missing.zip")), other.path()), QStringList());
        QVERIFY(QmFileUpdater::removeFile({}));

        // At the bounds: 1000 entries and 64 MiB unpack.
        const QString full = mScratch.filePath(QStringLiteral("full.zip"));
        QList<Member> members;
        // 999 one-byte entries plus big.qm of 64 MiB - 999 bytes give exactly 1000 entries and
        // 67108864 unpacked bytes, both right at the bounds that the failure cases pass by one.
        for (int i = 0; i < 999; ++i)
            members << file(QStringLiteral("t%1.qm").arg(i), "t");
        members << file(QStringLiteral("big.qm"), QByteArray(64 * 1024 * 1024 - 999, 'b'));
        QVERIFY(writeZip(full, members));
        QTemporaryDir third;
        QCOMPARE(QmFileUpdater::extractDir(full, third.path()).size(), 1000);
        QCOMPARE(QFileInfo(third.filePath(QStringLiteral("big.qm"))).size(), qint64(64 * 1024 * 1024 - 999));
    }

    // A real translation in the archive is a language of the localizer at
    // the next start.
    void localizerListsNewLanguage()
    {
        const QString qm = qEnvironmentVariable("MW_TEST_QM_DIR") + QStringLiteral("/mirrowscape.de.qm");
        // The real de translation comes from MW_TEST_QM_DIR; without it the test stops here.
        QVERIFY2(QFileInfo::exists(qm), "MW_TEST_QM_DIR is not set");
        QTemporaryDir appFolder;
        QVERIFY(VAppLocalizer::appLocalizer()->init(qApp, QStringLiteral("mirrowscape"), mTranslations, appFolder.path()));
        // Before the update the localizer reads the emptied translations folder and must not list
        // de.
        QVERIFY(!VAppLocalizer::appLocalizer()->availableLanguages().contains(QStringLiteral("de")));

        mServer.setRoute(QString::fromLatin1(kFolder) + kDescriptionName, MwTest::HttpRoute::text(200, descriptionFile(7)));
        setArchive(QStringLiteral("set.zip"), {file(QStringLiteral("mirrowscape.de.qm"), readAll(qm))});
        runDescriptionStage();
        QCOMPARE(readAll(mTranslations + QStringLiteral("/mirrowscape.de.qm")), readAll(qm));

        // Calling init again stands for the next start and reads the folder anew.
        QVERIFY(VAppLocalizer::appLocalizer()->init(qApp, QStringLiteral("mirrowscape"), mTranslations, appFolder.path()));
        QVERIFY(VAppLocalizer::appLocalizer()->availableLanguages().contains(QStringLiteral("de")));
    }

private:
    static VUpdaterList* queue() { return VUpdaterList::getUpdaterList(); }

    QStringList entries() const
    {
        // Sorted by name with hidden entries included, which puts .hidden first in the expected
        // lists.
        return QDir(mTranslations).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QStringList requestedPaths() const
    {
        QStringList paths;
        // Paths stay in arrival order, so comparisons also check that the description is asked for
        // before the archive.
        for (const MwTest::RecordedRequest& request : mServer.requests())
            paths << QString::fromUtf8(request.path);
        return paths;
    }

    void setArchive(const QString& name, const QList<Member>& members, const char* folder = kFolder)
    {
        const QString path = mScratch.filePath(name);
        // Any zip left under this name by an earlier test is removed before the new one is
        // written.
        QFile::remove(path);
        QVERIFY(writeZip(path, members));
        mServer.setRoute(QString::fromLatin1(folder) + name, MwTest::HttpRoute::text(200, readAll(path), "application/zip"));
    }

    // A new description stage run through the queue to its end.
    QmFileUpdater* runDescriptionStage()
    {
        QString title = QStringLiteral("Travlen Mirrowscape");
        // Each stage gets a new QSettings owned by the test object, but every one opens the same
        // store.conf in scratch, so values from earlier runs stay visible.
        auto* store = new QSettings(mScratch.filePath(QStringLiteral("store.conf")), QSettings::IniFormat, this);
        QmFileUpdater* updater = QmFileUpdater::createUpdater(store, true, title, nullptr);
        // Enabled by hand because init disabled every queued updater; the queue then runs this
        // one.
        updater->mEnabled = true;
        queue()->addUpdater(updater, nullptr);
        // If the queue does not start there is nothing to wait for; otherwise this waits up to 20
        // seconds for it to stop, and the callers' checks show what happened.
        if (queue()->startUpdates())
            QTest::qWaitFor([]() { return !queue()->isRunning(); }, 20000);
        return updater;
    }

    bool writeShared(const QByteArray& lines)
    {
        // UpdateServerUrl always points at the loopback server, and lines adds the settings a test
        // needs.
        const QString path = QDir(mProgramDir.path()).filePath(QStringLiteral("travlenSettings.ini"));
        if (!MwTest::rewriteFile(path, "UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\n" + lines))
            return false;
        // A new shared settings file is read afresh.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
        // Succeeds only if the reloaded application settings really come from the rewritten file.
        return VAppSettings::applicationSettings()->fileName() == path;
    }

    MwTest::TestServer mServer;
    QTemporaryDir mProgramDir;
    QTemporaryDir mScratch;
    QString mTranslations;
};

MW_UPDATE_TEST_MAIN(TestQmFileUpdater)

#include "tst_qmfileupdater.moc"
