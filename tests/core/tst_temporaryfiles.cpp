// The registry of the temporaries writes have in flight, which an end of the
// process that does not return into its writers removes: what it removes,
// what it leaves (a file being named, a write's target, a file without a
// name, a temporary whose write is over), and the name it finds behind an
// open file.

#include <VStagedFile.h>
#include <VTemporaryFiles.h>
#include <VWorkerThreads.h>

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QSaveFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// A removal on a file system that stopped answering: it returns once let go.
QSemaphore gRemovalLetGo;
int hangingRemoval(const char*)
{
    gRemovalLetGo.acquire();
    return 0;
}
} // namespace

class TestTemporaryFiles : public QObject
{
    Q_OBJECT

    static bool touch(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

private slots:
    // The registry is process-wide and its end is once per process: the
    // cases run in one pass over a table, each with its own files.
    void removalTakesOnlyWhatIsStillBeingWritten()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
        const int before = VTemporaryFiles::count();

        // Held while written: removed.
        QVERIFY(touch(path("held.tmp")));
        VTemporaryFiles::Held held(path("held.tmp"));
        // Being given its final name: left to the naming.
        QVERIFY(touch(path("naming.tmp")));
        VTemporaryFiles::Held naming(path("naming.tmp"));
        naming.naming();
        // Its write is over (named or removed by the writer): left alone.
        QVERIFY(touch(path("released.tmp")));
        auto released = std::make_unique<VTemporaryFiles::Held>(path("released.tmp"));
        released.reset();
        VTemporaryFiles::Held reheld;
        reheld.hold(path("released-then-held-again.tmp"));
        reheld.release();
        QVERIFY(touch(path("released-then-held-again.tmp")));

        // A temporary beside its target, found behind the open file: removed.
        QVERIFY(touch(path("target.mov")));
        QFile beside(path("target.mov.Ab12Cd"));
        QVERIFY(beside.open(QIODevice::WriteOnly));
        VTemporaryFiles::Held besideHeld;
        besideHeld.holdWrittenName(beside, path("target.mov"));
        QCOMPARE(VTemporaryFiles::writtenPath(beside), path("target.mov.Ab12Cd"));
        QVERIFY(besideHeld.isHeld());
        // The target written in place: never taken for a temporary.
        QFile inPlace(path("target.mov"));
        QVERIFY(inPlace.open(QIODevice::Append));
        VTemporaryFiles::Held inPlaceHeld;
        inPlaceHeld.holdWrittenName(inPlace, path("target.mov"));
        QVERIFY(!inPlaceHeld.isHeld());
        // A staged file of a folder under its hidden name: removed.
        VStagedFile::setUnnamedFilesAllowedForTesting(false);
        VStagedFile staged;
        QVERIFY(staged.open(dir.path(), QStringLiteral("staged.mov")));
        VStagedFile::setUnnamedFilesAllowedForTesting(true);
        QVERIFY(!staged.stagedPath().isEmpty());
        // A file without a name (where the file system has them): nothing to find.
        QSaveFile save(path("saved.xml"));
        QVERIFY(save.open(QIODevice::WriteOnly));
        VTemporaryFiles::Held saveHeld;
        saveHeld.holdWrittenName(save, path("saved.xml"));
        const bool saveNamed = !VTemporaryFiles::writtenPath(save).isEmpty();
        QCOMPARE(saveHeld.isHeld(), saveNamed);

        QCOMPARE(VTemporaryFiles::count(), before + 3 + (saveNamed ? 1 : 0));
        const QString stagedPath = staged.stagedPath();
        VTemporaryFiles::removeAllNow();
        QVERIFY(!QFileInfo::exists(path("held.tmp")));
        QVERIFY(!QFileInfo::exists(path("target.mov.Ab12Cd")));
        QVERIFY(!QFileInfo::exists(stagedPath));
        QVERIFY(QFileInfo::exists(path("naming.tmp")));
        QVERIFY(QFileInfo::exists(path("released.tmp")));
        QVERIFY(QFileInfo::exists(path("released-then-held-again.tmp")));
        QVERIFY(QFileInfo::exists(path("target.mov")));
        QCOMPARE(VTemporaryFiles::count(), 0);
        save.cancelWriting();
    }

    // The end at its bound waits for the removals within a bound of its own:
    // one that hangs with its file system is left to itself, and the end
    // goes on; one that does not hang is done before it returns.
    void removalWithinItsBound()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString hanging = dir.filePath(QStringLiteral("hanging.tmp"));
        QVERIFY(touch(hanging));
        VTemporaryFiles::Held hangingHeld(hanging);
        VTemporaryFiles::setRemovalForTesting(&hangingRemoval);
        QVERIFY(!VTemporaryFiles::removeAllWithin(50));
        gRemovalLetGo.release();
        QVERIFY(VWorkerThreads::waitForAll(QDeadlineTimer(30000)));
        VTemporaryFiles::setRemovalForTesting(nullptr);

        const QString plain = dir.filePath(QStringLiteral("plain.tmp"));
        QVERIFY(touch(plain));
        VTemporaryFiles::Held plainHeld(plain);
        QVERIFY(VTemporaryFiles::removeAllWithin(30000));
        QVERIFY(!QFileInfo::exists(plain));
        // Nothing held: nothing to wait for.
        QVERIFY(VTemporaryFiles::removeAllWithin(0));
    }
};

QTEST_GUILESS_MAIN(TestTemporaryFiles)
#include "tst_temporaryfiles.moc"
