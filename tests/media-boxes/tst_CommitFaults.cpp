/*
 * Checks that an interrupted commit leaves exactly the old or the new movie, in a file that opens
 * and accepts another commit. For each scenario, reference first commits cleanly with a logging
 * writer to record the step list and both fingerprints. The tests then replay that commit on fresh
 * copies, either injecting a fault at each step in turn or killing a child process stalled before
 * each step, and compare the result's fingerprint with the two references. All copies share one
 * temporary directory.
 */
#include "MovieFixtures.h"
#include "MovieReader.h"

#include <MwTestSupport.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace MovieBoxes;
using CommitScenarios::Scenario;

// Registers both enums so the data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(CommitScenarios::Scenario)
Q_DECLARE_METATYPE(FaultyBoxWriter::Mode)

// A commit interrupted at any step leaves the old or the new movie, valid and
// still editable.
class TestCommitFaults : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;
    // Grows with each copy, so no test reuses a file name in the shared directory.
    int mCopies = 0;

    // Fingerprints before and after one scenario's clean commit, and the step names it wrote; an
    // empty newPrint means setup failed.
    struct Reference
    {
        QString base;
        QByteArray oldPrint;
        QByteArray newPrint;
        QStringList steps;
    };

    Reference reference(Scenario scenario)
    {
        Reference ref;
        ref.base = CommitScenarios::prepareBase(mDir.path(), scenario);
        if (ref.base.isEmpty())
            return ref;
        ref.oldPrint = MovieFixtures::fingerprint(ref.base);
        // The clean commit runs on a copy, so base stays the old movie for every later run.
        const QString done = MovieFixtures::copy(ref.base, QString("ref-%1.mp4").arg(++mCopies));
        MovieEditor e;
        if (!e.open(done) || !CommitScenarios::stage(e, scenario))
            return ref;
        // The logging writer appends each step's name to ref.steps through this pointer.
        QStringList* steps = &ref.steps;
        e.setWriterFactory([steps] {
            auto w = std::make_unique<FaultyBoxWriter>(0, FaultyBoxWriter::None, steps);
            w->syncToDisk = false; // the file is only read back on this computer, through its cache
            return w;
        });
        if (e.commit())
            ref.newPrint = MovieFixtures::fingerprint(done);
        return ref;
    }

    // The file holds the old or the new movie, opens and takes a further edit.
    void checkOldOrNew(const QString& path, const Reference& ref, const QString& where, bool* isNew)
    {
        // A torn or half-applied file matches neither reference print.
        const QByteArray print = MovieFixtures::fingerprint(path);
        *isNew = print == ref.newPrint;
        QVERIFY2(print == ref.oldPrint || *isNew, qPrintable(where + ": neither the old nor the new movie"));
        MovieEditor again;
        QVERIFY2(again.open(path), qPrintable(where + ": " + again.errorString()));
        // Another item and commit prove the file is still editable; the reader's track count must
        // then equal the editor's.
        again.setMetadataItem("com.travlen.after", "1");
        QVERIFY2(again.commit(), qPrintable(where + ": further edit: " + again.errorString()));
        MovieReader r;
        QVERIFY2(r.open(path) && r.metadataItem("com.travlen.after", nullptr), qPrintable(where));
        QCOMPARE(r.trackCount(), again.reader().trackCount());
    }

private slots:
    void initTestCase()
    {
        if (!MovieFixtures::toolsAvailable())
            QSKIP("ffmpeg/ffprobe not installed");
        QVERIFY(mDir.isValid());
    }

    void faultAtEveryStep_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<FaultyBoxWriter::Mode>("mode");
        // Three scenarios by three modes give nine rows, named like "replace torn".
        const std::pair<const char*, Scenario> scenarios[] = {{"add", CommitScenarios::AddTrack},
                                                              {"replace", CommitScenarios::ReplaceTrack},
                                                              {"shrink", CommitScenarios::ShrinkFastStart}};
        const std::pair<const char*, FaultyBoxWriter::Mode> modes[] = {
            {"fail", FaultyBoxWriter::Fail}, {"crash", FaultyBoxWriter::Crash}, {"torn", FaultyBoxWriter::Torn}};
        for (const auto& s : scenarios)
            for (const auto& m : modes)
                QTest::newRow(qPrintable(QString("%1 %2").arg(s.first, m.first))) << s.second << m.second;
    }

    void faultAtEveryStep()
    {
        QFETCH(Scenario, scenario);
        QFETCH(FaultyBoxWriter::Mode, mode);
        const Reference ref = reference(scenario);
        QVERIFY(!ref.newPrint.isEmpty());
        QVERIFY(ref.newPrint != ref.oldPrint);
        // At least four steps, so the switch sync at index 3 exists.
        QVERIFY(ref.steps.size() >= 4);
        // The step that makes the change count: the sync after the movie box switch.
        const int switchSync = 3;
        QCOMPARE(ref.steps.at(switchSync), QString("sync"));
        // Replacing and shrinking also move the new tail into dead space.
        if (scenario != CommitScenarios::AddTrack)
            QVERIFY2(ref.steps.size() == 14 && ref.steps.at(12).startsWith("truncate"), qPrintable(ref.steps.join(", ")));
        // Each step of the clean log gets its own run on a fresh copy, with the fault placed at
        // that step.
        for (int step = 0; step < ref.steps.size(); ++step) {
            const QString where = QString("step %1 (%2)").arg(step).arg(ref.steps[step]);
            const QString path = MovieFixtures::copy(ref.base, QString("fault-%1.mp4").arg(++mCopies));
            MovieEditor e;
            QVERIFY(e.open(path));
            QVERIFY(CommitScenarios::stage(e, scenario));
            e.setWriterFactory([step, mode] {
                auto w = std::make_unique<FaultyBoxWriter>(step, mode, nullptr);
                w->syncToDisk = false; // a lost write is made by the writer, not by the disk
                return w;
            });
            // Crash and Torn report success for dropped steps, so only Fail checks this result;
            // for the others the file alone decides.
            const bool committed = e.commit();
            bool isNew = false;
            checkOldOrNew(path, ref, where, &isNew);
            // A failed check inside the helper returns only from the helper, so the loop stops
            // here.
            if (QTest::currentTestFailed())
                return;
            if (mode == FaultyBoxWriter::Fail) {
                // Reported truthfully: success means the new movie, failure the
                // old one (the unconfirmed switch may have landed either way).
                if (committed)
                    QVERIFY2(isNew, qPrintable(where));
                else if (step != switchSync)
                    QVERIFY2(!isNew, qPrintable(where));
                // A fault up to the switch sync must be reported and one after it must not:
                // failing step 3 gives false, though the file may hold either movie.
                QCOMPARE(committed, step > switchSync);
            }
        }
    }

    // The committing process killed before each of its steps.
    void killedMidCommit()
    {
        const QString child = qEnvironmentVariable("MW_COMMIT_CHILD");
        if (child.isEmpty())
            QSKIP("MW_COMMIT_CHILD not set");
        const Reference ref = reference(CommitScenarios::ReplaceTrack);
        QVERIFY(!ref.newPrint.isEmpty());
        // One run more than there are steps: the last child never stalls and commits fully.
        for (int step = 0; step <= ref.steps.size(); ++step) {
            const QString where = QString("killed before step %1").arg(step);
            const QString path = MovieFixtures::copy(ref.base, QString("kill-%1.mp4").arg(++mCopies));
            QProcess p;
            p.start(child, {path, QString::number(int(CommitScenarios::ReplaceTrack)), QString::number(step)});
            QVERIFY(p.waitForStarted(10000));
            if (step < ref.steps.size()) {
                QByteArray out;
                // Reads until the child reports its stall, or twenty seconds pass with no output.
                while (!out.contains("stalled") && p.waitForReadyRead(20000))
                    out += p.readAllStandardOutput();
                QVERIFY2(out.contains("stalled"), qPrintable(where + ": " + out));
                p.kill();
                QVERIFY(p.waitForFinished(10000));
                // The child must have died from the kill, not have finished by itself.
                QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            } else {
                QVERIFY(p.waitForFinished(20000));
                QCOMPARE(p.exitCode(), 0);
            }
            bool isNew = false;
            checkOldOrNew(path, ref, where, &isNew);
            if (QTest::currentTestFailed())
                return;
            // A killed process loses no written bytes: the switch counts once written.
            QCOMPARE(isNew, step > 2);
        }
    }
};

MW_TEST_MAIN(TestCommitFaults)
#include "tst_CommitFaults.moc"
