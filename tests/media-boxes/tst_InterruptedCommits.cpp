#include "BoxBytes.h"
#include "MovieFixtures.h"
#include "MovieReader.h"

#include <MwTestSupport.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent>

using namespace MovieBoxes;

// Runs of interrupted commits in a row: a commit ends (the process dies, or a
// write is torn and nothing after it reaches the file) before any of its
// writes, syncs or truncates; the next commit starts from what is left. Every
// sequence of two and three such commits, adding and deleting a GPS text
// track, is followed by two normal commits. Identical file contents lead to
// identical futures, so each distinct content is explored once per depth.
class TestInterruptedCommits : public QObject
{
    Q_OBJECT

private:
    static constexpr int kInterruptedInARow = 3;
    static constexpr int kNormalAfter = 2;
    static constexpr int kBatch = 40;

    QTemporaryDir mDir;
    QString mWork;
    // The movies a file may hold: kWithout (the start movie, no track) or
    // the track added by the commit with a tag ('A', 'B', ...); our reader's
    // print of each, and a file holding it.
    static constexpr char kWithout = '-';
    QHash<char, QByteArray> mPrints;
    QHash<char, QString> mReferences;
    // File contents (by hash) already explored at a depth.
    QSet<QByteArray> mExplored;
    // Every distinct intermediate content, with the movie ours found in it,
    // for the ffmpeg pass at the end.
    QHash<QByteArray, QPair<QByteArray, char>> mStates;
    int mCommits = 0;

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray hash(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    }

    // What our reader sees: every track's kind, timing and sample bytes, and
    // the metadata items. Track ids are left out: a track added again gets a
    // new id and is still the same movie.
    static QByteArray readerPrint(const QString& path)
    {
        MovieReader r;
        if (!r.open(path))
            return QByteArray();
        QByteArray out;
        for (int t = 0; t < r.trackCount(); ++t) {
            const TrackInfo info = r.track(t);
            QCryptographicHash h(QCryptographicHash::Md5);
            for (quint32 i = 0; i < info.sampleCount; ++i) {
                SampleInfo s;
                if (!r.sampleInfo(t, i, &s))
                    return QByteArray();
                h.addData(QByteArray::number(s.decodeTime) + ':' + QByteArray::number(s.duration) + ':');
                h.addData(r.readSample(t, i));
            }
            out += fourccToString(info.handlerType).toLatin1() + ' ' + QByteArray::number(info.timeScale) + ' ' +
                   QByteArray::number(info.sampleCount) + ' ' + QByteArray::number(info.enabled) + ' ' +
                   h.result().toHex() + '\n';
        }
        for (const MetadataItem& m : r.metadataItems())
            out += m.key + '=' + m.value + '\n';
        return out;
    }

    // Stream parameters and packet hashes of the movies, one after the other,
    // in one ffmpeg run.
    static QByteArray packetHashes(const QStringList& paths)
    {
        QStringList args{"-v", "error"};
        for (const QString& p : paths)
            args << "-i" << p;
        for (int i = 0; i < paths.size(); ++i)
            args << "-map" << QString::number(i);
        args << "-c" << "copy" << "-f" << "framemd5" << "-";
        QByteArray out;
        if (!MovieFixtures::run(QStandardPaths::findExecutable("ffmpeg"), args, &out, nullptr, 300000))
            return QByteArray();
        return out;
    }

    // Top-level 'moov' boxes, read with no help from the layer under test.
    static int movieBoxCount(const QByteArray& file)
    {
        int count = 0;
        qint64 pos = 0;
        while (pos + 8 <= file.size()) {
            quint64 size = getU32(file.constData() + pos);
            const quint32 type = getU32(file.constData() + pos + 4);
            if (size == 1 && pos + 16 <= file.size())
                size = getU64(file.constData() + pos + 8);
            if (size < 8)
                return -1;
            if (type == fourcc("moov"))
                ++count;
            pos += qint64(size);
        }
        return count;
    }

    static quint32 gpsTrackId(const MovieEditor& e)
    {
        const int t = e.reader().firstTrackOfType(fourcc("text"));
        return t < 0 ? 0 : e.reader().track(t).trackId;
    }

    // The next change for the movie: add a track (its texts carry the tag)
    // and an item when it has none, else delete both.
    static bool stageToggle(MovieEditor& e, char tag)
    {
        if (const quint32 id = gpsTrackId(e))
            return e.deleteTrack(id) && e.removeMetadataItem("com.travlen.gps");
        const int video = e.reader().firstTrackOfType(fourcc("vide"));
        TextTrackSpec spec;
        spec.timeScale = e.reader().track(video).timeScale;
        const quint32 id = e.addTextTrack(spec);
        for (int i = 0; i < 20; ++i)
            e.appendSample(id,
                           QString("$GPRMC,1200%1.00,A,4717.1,N,00833.9,E,0.1,0.0,121226,,,A*00\r\n$GPEMT,%2%1*00")
                               .arg(i, 2, 10, QChar('0'))
                               .arg(QChar(tag))
                               .toLatin1(),
                           spec.timeScale / 5);
        e.setMetadataItem("com.travlen.gps", QByteArray(1, tag));
        return !e.hasFailed();
    }

    // Commits the toggle on the file through a writer; steps receives the
    // writer's log. False when the commit could not even be staged.
    bool commitToggle(const QString& path, char tag, int at, FaultyBoxWriter::Mode mode, QStringList* steps)
    {
        ++mCommits;
        MovieEditor e;
        if (!e.open(path) || !stageToggle(e, tag))
            return false;
        e.setWriterFactory([at, mode, steps] {
            auto w = std::make_unique<FaultyBoxWriter>(at, mode, steps);
            w->syncToDisk = false; // the file is only read back by this process
            return w;
        });
        const bool ok = e.commit();
        return mode != FaultyBoxWriter::None || ok;
    }

    // The movie a commit with this tag makes from the one named `from`.
    static char toggled(char from, char tag) { return from == kWithout ? tag : kWithout; }

    // The file holds the movie named `old` or `next` as our reader sees it;
    // *which tells which one.
    void checkState(const QString& path, char old, char next, const QString& where, char* which)
    {
        const QByteArray bytes = readFile(path);
        const QByteArray print = readerPrint(path);
        *which = print == mPrints.value(old) ? old : print == mPrints.value(next) ? next : '?';
        QVERIFY2(*which != '?', qPrintable(where + ": neither the old nor the new movie:\n" + print));
        mStates.insert(hash(bytes), {bytes, *which});
    }

    void explore(const QByteArray& start, char current, int depth, const QString& where)
    {
        const QByteArray key = hash(start) + char('0' + depth);
        if (mExplored.contains(key))
            return;
        mExplored.insert(key);
        const QString path = QDir(mWork).filePath("state.mp4");

        // Normal commits from here: each makes the next movie, and the file
        // then holds one movie box.
        if (depth >= 2) {
            QVERIFY(writeFile(path, start));
            char movie = current;
            for (int i = 0; i < kNormalAfter; ++i) {
                const QString step = QString("%1, normal commit %2").arg(where).arg(i + 1);
                const char tag = char('A' + kInterruptedInARow + i);
                QVERIFY2(commitToggle(path, tag, 0, FaultyBoxWriter::None, nullptr), qPrintable(step));
                char now = 0;
                checkState(path, movie, toggled(movie, tag), step, &now);
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(now != movie, qPrintable(step + ": the change is missing"));
                movie = now;
                QCOMPARE(movieBoxCount(readFile(path)), 1);
            }
        }
        if (depth == kInterruptedInARow)
            return;

        // The steps of this commit, from an uninterrupted run.
        const char tag = char('A' + depth);
        const char next = toggled(current, tag);
        QStringList steps;
        QVERIFY(writeFile(path, start));
        QVERIFY2(commitToggle(path, tag, 0, FaultyBoxWriter::None, &steps), qPrintable(where));
        for (int at = 0; at < steps.size(); ++at) {
            for (FaultyBoxWriter::Mode mode : {FaultyBoxWriter::Crash, FaultyBoxWriter::Torn}) {
                if (mode == FaultyBoxWriter::Torn && !steps[at].startsWith("write"))
                    continue;
                const QString here = QString("%1 > ended %2 step %3 (%4)")
                                         .arg(where, mode == FaultyBoxWriter::Torn ? "inside" : "before")
                                         .arg(at)
                                         .arg(steps[at]);
                QVERIFY(writeFile(path, start));
                QVERIFY2(commitToggle(path, tag, at, mode, nullptr), qPrintable(here));
                char now = 0;
                checkState(path, current, next, here, &now);
                if (QTest::currentTestFailed())
                    return;
                explore(readFile(path), now, depth + 1, here);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

private slots:
    void initTestCase()
    {
        if (!MovieFixtures::toolsAvailable())
            QSKIP("ffmpeg/ffprobe not installed");
        QVERIFY(mDir.isValid());
        mWork = mDir.path();
    }

    void everyRunOfInterruptedCommitsLeavesTheOldOrTheNewMovie_data()
    {
        QTest::addColumn<bool>("fastStart");
        QTest::newRow("movie box at the end") << false;
        QTest::newRow("movie box at the front") << true;
    }

    void everyRunOfInterruptedCommitsLeavesTheOldOrTheNewMovie()
    {
        QFETCH(bool, fastStart);
        // A small movie keeps the many ffprobe runs short.
        const QString fixture = QDir(mWork).filePath(fastStart ? "small-faststart.mp4" : "small.mp4");
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-f",
                         "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264", "-preset", "ultrafast",
                         "-c:a", "aac", "-b:a", "16k", "-fflags", "+bitexact"};
        if (fastStart)
            args << "-movflags" << "+faststart";
        QVERIFY(MovieFixtures::run(QStandardPaths::findExecutable("ffmpeg"), args << fixture));
        const QByteArray base = readFile(fixture);
        mExplored.clear();
        mStates.clear();
        mPrints.clear();
        mReferences.clear();
        mCommits = 0;

        // Every movie a commit can make: the start, and the track of each tag.
        mReferences.insert(kWithout, QDir(mWork).filePath("ref-without.mp4"));
        QVERIFY(writeFile(mReferences[kWithout], base));
        mPrints.insert(kWithout, readerPrint(mReferences[kWithout]));
        QVERIFY(!mPrints[kWithout].isEmpty());
        for (int i = 0; i < kInterruptedInARow + kNormalAfter; ++i) {
            const char tag = char('A' + i);
            const QString ref = QDir(mWork).filePath(QString("ref-%1.mp4").arg(tag));
            QVERIFY(writeFile(ref, base));
            QVERIFY(commitToggle(ref, tag, 0, FaultyBoxWriter::None, nullptr));
            mReferences.insert(tag, ref);
            mPrints.insert(tag, readerPrint(ref));
            QVERIFY(mPrints[tag] != mPrints[kWithout]);
        }

        QElapsedTimer timer;
        timer.start();
        explore(base, kWithout, 0, "start");
        if (QTest::currentTestFailed())
            return;
        qInfo("%d commits, %d distinct file states, %lld ms", mCommits, mStates.size(), timer.elapsed());

        // ffmpeg agrees on every state in between: the packets of a batch of
        // states, read in one run, equal those of the movies they should be.
        using Batch = QPair<QStringList, QStringList>; // states, and the movies they should be
        QVector<Batch> batches;
        int n = 0;
        for (auto it = mStates.cbegin(); it != mStates.cend(); ++it, ++n) {
            if (n % kBatch == 0)
                batches.append(Batch());
            const QString path = QDir(mWork).filePath(QString("state-%1.mp4").arg(n));
            QVERIFY(writeFile(path, it->first));
            batches.last().first.append(path);
            batches.last().second.append(mReferences.value(it->second));
        }
        const std::function<QString(const Batch&)> check = [](const Batch& b) {
            const QByteArray got = packetHashes(b.first);
            if (!got.isEmpty() && got == packetHashes(b.second))
                return QString();
            // Name the culprits.
            QStringList bad;
            for (int i = 0; i < b.first.size(); ++i)
                if (MovieFixtures::fingerprint(b.first[i]) != MovieFixtures::fingerprint(b.second[i]))
                    bad << b.first[i];
            return bad.isEmpty() ? QStringLiteral("batch of ") + b.first.first() : bad.join(", ");
        };
        const QVector<QString> wrong = QtConcurrent::blockingMapped<QVector<QString>>(batches, check);
        for (const QString& w : wrong)
            QVERIFY2(w.isEmpty(), qPrintable("ffmpeg reads another movie: " + w));
    }
};

MW_TEST_MAIN(TestInterruptedCommits)
#include "tst_InterruptedCommits.moc"
