// The exported copies of shared clips: each goes when its upload no longer
// needs it, and those of an earlier run go at start.

#include <ExportTask.h>
#include <HeldUploadTask.h>
#include <MwTestSupport.h>
#include <ShareExportCleanup.h>
#include <UploadConfig.h>
#include <UploadTaskList.h>
#include <VMovie.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A copy as the export task writes it: a new folder under the share folder.
QString writeExport(const QString& name)
{
    const QString base = ExportTask::shareExportFolder();
    QDir().mkpath(base);
    QTemporaryDir folder(base + QStringLiteral("/export-XXXXXX"));
    folder.setAutoRemove(false);
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("clip") != 4)
        return QString();
    return path;
}

QStringList exportFolders()
{
    return QDir(ExportTask::shareExportFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A held upload of the file at path, added to the queue and uploading.
HeldUploadTask* upload(UploadTaskList* queue, const QString& path)
{
    auto* task = new HeldUploadTask(queue);
    VMovie movie;
    movie.setName(QStringLiteral("Ride"));
    movie.setPath(path, false);
    task->setMovie(&movie);
    queue->add(task);
    return task;
}
} // namespace

class TestShareExportCleanup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QDir(ExportTask::shareExportFolder()).removeRecursively(); }

    // How the upload ends decides when its copy goes.
    void copyGoesWhenTheUploadEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("keptAtEnd");
        QTest::newRow("done") << "done" << false;
        QTest::newRow("failed, the row stays for another try") << "failed" << true;
        QTest::newRow("row deleted while uploading") << "deleted" << false;
    }
    void copyGoesWhenTheUploadEnds()
    {
        QFETCH(QString, end);
        QFETCH(bool, keptAtEnd);
        UploadTaskList queue(UploadConfig{});
        const QString path = writeExport(QStringLiteral("clip.mov"));
        QVERIFY(!path.isEmpty());
        HeldUploadTask* task = upload(&queue, path);
        ShareExportCleanup* cleanup = ShareExportCleanup::forQueue(&queue);
        QCOMPARE(ShareExportCleanup::forQueue(&queue), cleanup);
        cleanup->watch(path);
        QTRY_COMPARE(task->progressStatus(), int(VBackgroundTask::ProgressWorking));
        QVERIFY(QFile::exists(path));

        if (end == QLatin1String("deleted")) {
            queue.deleteTask(task, true);
        } else {
            QSignalSpy finished(&queue, &UploadTaskList::taskProgressStatusChanged);
            task->finish(end == QLatin1String("done") ? UploadTask::UploadResultSuccess
                                                      : UploadTask::UploadResultFailed);
            QTRY_COMPARE(task->progressStatus(), int(VBackgroundTask::ProgressFinished));
            QCoreApplication::sendPostedEvents();
        }
        QTRY_COMPARE(QFile::exists(path), keptAtEnd);
        QCOMPARE(exportFolders().isEmpty(), !keptAtEnd);
        if (!keptAtEnd)
            return;
        // Trying again queues a new task for the same copy and drops the
        // failed one: the copy stays for the new task until that one goes.
        HeldUploadTask* again = upload(&queue, path);
        queue.deleteTask(task, true);
        QVERIFY(QFile::exists(path));
        queue.deleteTask(again, true);
        QVERIFY(!QFile::exists(path));
        QVERIFY(exportFolders().isEmpty());
    }

    // A copy that no upload took goes at once; other files are never touched.
    void unclaimedCopiesAndForeignFiles()
    {
        UploadTaskList queue(UploadConfig{});
        const QString path = writeExport(QStringLiteral("clip.mov"));
        ShareExportCleanup::forQueue(&queue)->watch(path);
        QVERIFY(!QFile::exists(path));
        QVERIFY(exportFolders().isEmpty());

        QTemporaryDir elsewhere;
        const QString foreign = elsewhere.filePath(QStringLiteral("movie.mov"));
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ShareExportCleanup::forQueue(&queue)->watch(foreign);
        ShareExportCleanup::removeExport(foreign);
        QVERIFY(QFile::exists(foreign));
    }

    // At start every export folder of an earlier run goes; nothing else there.
    void staleExportsGoAtStart()
    {
        QVERIFY(!writeExport(QStringLiteral("a.mov")).isEmpty());
        QVERIFY(!writeExport(QStringLiteral("b.mov")).isEmpty());
        const QString other = ExportTask::shareExportFolder() + QStringLiteral("/kept");
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(exportFolders().size(), 3);
        ShareExportCleanup::removeStaleExports();
        QCOMPARE(exportFolders(), QStringList{"kept"});
    }
};

MW_TEST_MAIN(TestShareExportCleanup)
#include "tst_shareexportcleanup.moc"
