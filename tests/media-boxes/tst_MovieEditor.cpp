/*
 * Tests MovieEditor against small movies that ffmpeg makes: each test copies a fresh fixture,
 * stages changes (text tracks, samples, metadata items, deletions, restored tracks), commits them
 * and then checks the file twice, through ffprobe-based MovieFixtures helpers and through
 * MovieReader or the editor's own reader. Most checks compare a value taken before the change with
 * one taken after: a fingerprint of streams and packets, audio/video frame hashes, the file size
 * or the raw file MD5. The failure tests rely on a refused commit leaving the file byte for byte
 * as it was, which the MD5 and fingerprint comparisons prove.
 */
#include "BoxBytes.h"
#include "MovieEditor.h"
#include "MovieFixtures.h"
#include "MovieReader.h"

#include <MwTestSupport.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace MovieBoxes;

// Lets the data tables carry a fixture kind: QTest::addColumn and QFETCH need the type registered
// with the meta-type system.
Q_DECLARE_METATYPE(MovieFixtures::Kind)

namespace
{
// NMEA-like sample texts; one is far longer than any fixed buffer.
QVector<QByteArray> sampleTexts(int count)
{
    // The texts are built the same way on every call, so a test can rebuild them later and compare
    // them with what was written.
    QVector<QByteArray> texts;
    for (int i = 0; i < count; ++i) {
        // The first field is i modulo 60 padded to two digits, so i = 3 gives "120003.00" and i =
        // 61 gives "120001.00"; the two coordinate fields count up from 1000 and 2000, and the
        // last field is the plain index.
        QByteArray t = QString("$GPRMC,1200%1.00,A,4717.%2,N,00833.%3,E,12.5,90.0,121226,,,A*00\r\n"
                               "$GPEMT,%4*00")
                           .arg(i % 60, 2, 10, QChar('0'))
                           .arg(1000 + i)
                           .arg(2000 + i)
                           .arg(i)
                           .toLatin1();
        // Only sample 3 gets the 5000 extra bytes, so a test needs a count above 3 to include the
        // long sample; every caller here asks for at least 5.
        if (i == 3)
            t += QByteArray(5000, 'x');
        texts.append(t);
    }
    return texts;
}

QByteArray md5Hex(const QByteArray& data)
{
    // Prefixed so the result has the same form as the data_hash field that the tests read from
    // ffprobe's packet output and compare against.
    return "MD5:" + QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Hashes the whole file by streaming it through addData, so large files are not loaded into
// memory; the raw 16-byte digest is only compared, never printed.
QByteArray fileMd5(const QString& path)
{
    QFile f(path);
    // An unopenable file yields an empty digest rather than a failure.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return h.result();
}

// A writer that reports a small file-size limit, as on a FAT volume.
class FatWriter : public PosixBoxFileWriter
{
public:
    // 0xFFFFFFFF is one byte under 4 GiB, the largest size a 32-bit field can hold; largeFile's
    // file is already bigger than this, so a commit through this writer must be refused.
    qint64 maximumFileSize() override { return 0xFFFFFFFFll; }
};
} // namespace

class TestMovieEditor : public QObject
{
    Q_OBJECT

private:
    // Removal at the end can be turned off; initTestCase sets this from the environment.
    QTemporaryDir mDir;
    // Counts copies so each call gets its own work file name and no two tests edit the same file.
    int mCopies = 0;

    QString freshCopy(MovieFixtures::Kind kind)
    {
        const QString path = MovieFixtures::make(mDir.path(), kind);
        // Without a fixture no test can run, so the whole run stops here instead of failing test
        // by test.
        if (path.isEmpty())
            qFatal("could not make a fixture with ffmpeg");
        // The copy is named "work-N-" plus the fixture's file name, with N increasing on each
        // call.
        return MovieFixtures::copy(path, QString("work-%1-%2").arg(++mCopies).arg(QFileInfo(path).fileName()));
    }

    // Adds a text track of `count` samples with durations d, 2d, 3d, d, ...
    quint32 addTrack(MovieEditor& e, int count, quint32* timeScale = nullptr)
    {
        // The text track borrows the video track's time scale, so its sample durations are in the
        // same units as the video.
        const int video = e.reader().firstTrackOfType(fourcc("vide"));
        TextTrackSpec spec;
        spec.timeScale = e.reader().track(video).timeScale;
        // Made disabled on purpose: addTextTrack later checks that the reader reports the track as
        // not enabled.
        spec.enabled = false;
        spec.width = 160;
        spec.offsetY = 120;
        // Callers that check times against ffprobe take the scale back through this optional out
        // parameter.
        if (timeScale)
            *timeScale = spec.timeScale;
        const quint32 id = e.addTextTrack(spec);
        const QVector<QByteArray> texts = sampleTexts(count);
        for (int i = 0; i < count; ++i)
            e.appendSample(id, texts[i], spec.timeScale / 10 * quint32(1 + i % 3));
        return id;
    }

private slots:
    void initTestCase()
    {
        if (!MovieFixtures::toolsAvailable())
            QSKIP("ffmpeg/ffprobe not installed");
        QVERIFY(mDir.isValid());
        // Files are kept whenever MW_KEEP_TEST_FILES is set to a non-empty value, so a failed run
        // can be inspected.
        mDir.setAutoRemove(qEnvironmentVariableIsEmpty("MW_KEEP_TEST_FILES"));
    }

    void addTextTrack_data()
    {
        QTest::addColumn<MovieFixtures::Kind>("kind");
        QTest::newRow("mp4") << MovieFixtures::Mp4;
        QTest::newRow("mp4 fast start") << MovieFixtures::Mp4FastStart;
        QTest::newRow("mov") << MovieFixtures::MovAll;
    }

    // ffprobe sees the new track with exact times, durations and bytes; the
    // other streams' packets are untouched and the movie still decodes.
    void addTextTrack()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = freshCopy(kind);
        // The audio/video frame hashes taken now are compared again at the end, to show the commit
        // did not touch the other streams' packets.
        const QByteArray avBefore = MovieFixtures::avFrameMd5(path);
        const int streamsBefore = MovieFixtures::streams(path).size();
        QVERIFY(!avBefore.isEmpty());

        MovieEditor e;
        QVERIFY(e.open(path));
        const int count = 30;
        quint32 scale = 0;
        const quint32 id = addTrack(e, count, &scale);
        QVERIFY(id > 0);
        QVERIFY2(e.commit(), qPrintable(e.errorString()));

        // The new track is expected to be the last stream, so its index is the old stream count.
        const QJsonArray streams = MovieFixtures::streams(path);
        QCOMPARE(streams.size(), streamsBefore + 1);
        const QJsonObject s = streams.last().toObject();
        QCOMPARE(s.value("codec_type").toString(), QString("subtitle"));
        QCOMPARE(s.value("codec_tag_string").toString(), QString("text"));
        QCOMPARE(s.value("time_base").toString(), QString("1/%1").arg(scale));
        QCOMPARE(s.value("nb_frames").toString(), QString::number(count));

        // Only the packets of the new stream are read, selected by its index as a string.
        const QJsonArray packets = MovieFixtures::packets(path, QString::number(streamsBefore));
        QCOMPARE(packets.size(), count);
        const QVector<QByteArray> texts = sampleTexts(count);
        // Running presentation time: with a scale of 1000 the durations are 100, 200, 300, 100 and
        // the expected pts values 0, 100, 300, 600.
        qint64 t = 0;
        for (int i = 0; i < count; ++i) {
            const QJsonObject p = packets[i].toObject();
            // The same formula addTrack uses, with the same truncation, so the expected and
            // written durations agree exactly.
            const qint64 d = scale / 10 * (1 + i % 3);
            QCOMPARE(qint64(p.value("pts").toDouble()), t);
            QCOMPARE(qint64(p.value("duration").toDouble()), d);
            QCOMPARE(p.value("size").toString().toInt(), texts[i].size());
            // Besides the size, the packet's hash shows the bytes are identical, including the
            // 5000-byte sample 3.
            QCOMPARE(p.value("data_hash").toString().toLatin1(), md5Hex(texts[i]));
            t += d;
        }
        QCOMPARE(MovieFixtures::avFrameMd5(path), avBefore);
        QByteArray errors;
        QVERIFY2(MovieFixtures::decodesCleanly(path, &errors), errors.constData());

        // Read back through the layer itself.
        MovieReader r;
        QVERIFY(r.open(path));
        // The editor's id is looked up again in a fresh reader of the committed file; the id must
        // still name the track there.
        const int track = r.trackIndexForId(id);
        QVERIFY(track >= 0);
        const TrackInfo info = r.track(track);
        QCOMPARE(info.handlerType, fourcc("text"));
        QCOMPARE(info.sampleEntryType, fourcc("text"));
        QVERIFY(!info.enabled);
        QCOMPARE(info.sampleCount, quint32(count));
        for (int i = 0; i < count; ++i)
            QCOMPARE(r.readSample(track, quint32(i)), texts[i]);
    }

    // Deleting the added track gives back the original streams and packets,
    // and the file its original size (the movie box returns to its place).
    void deleteRestoresOriginal_data() { addTextTrack_data(); }

    void deleteRestoresOriginal()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = freshCopy(kind);
        // The fingerprint covers ffprobe's view of streams and packets, so equality after the
        // delete means the added track left nothing visible behind.
        const QByteArray before = MovieFixtures::fingerprint(path);
        const qint64 sizeBefore = QFileInfo(path).size();
        MovieEditor e;
        QVERIFY(e.open(path));
        const quint32 id = addTrack(e, 20);
        QVERIFY(e.commit());
        QVERIFY(MovieFixtures::fingerprint(path) != before);
        QVERIFY(e.deleteTrack(id));
        QVERIFY2(e.commit(), qPrintable(e.errorString()));
        QCOMPARE(MovieFixtures::fingerprint(path), before);
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        // The layer and ffprobe must count the same tracks once the track is gone.
        QCOMPARE(e.reader().trackCount(), MovieFixtures::streams(path).size());
    }

    // A track kept aside, deleted and put back is the track it was: at its
    // place among the tracks, with its id, its box as it was stored (only
    // where its chunks lie differs) and its samples; ffprobe sees the movie
    // it saw. Put back beside a track that holds its id, it takes a new one;
    // stored bytes that do not form the track are refused with the change.
    void storedTrackComesBackWhole()
    {
        const QString path = freshCopy(MovieFixtures::MovAll);
        const QByteArray before = MovieFixtures::fingerprint(path);
        // The streams, and the packets of each stream in order: the samples
        // put back lie elsewhere in the file, so they are read in another
        // order among the other streams' packets.
        const auto byStream = [](const QByteArray& fingerprint) {
            const QJsonObject all = QJsonDocument::fromJson(fingerprint).object();
            QJsonObject streams;
            for (const QJsonValue& packet : all.value("packets").toArray()) {
                const QString stream = QString::number(packet.toObject().value("stream_index").toInt());
                QJsonArray packets = streams.value(stream).toArray();
                packets.append(packet);
                streams.insert(stream, packets);
            }
            streams.insert("streams", all.value("streams"));
            return streams;
        };
        // Guards the comparison: an empty stream 0 would make the grouping prove nothing.
        QVERIFY(!byStream(before).value("0").toArray().isEmpty());
        StoredTrack stored;
        int index = -1;
        TrackInfo info;
        QVector<QByteArray> samples;
        {
            MovieReader r;
            QVERIFY(r.open(path));
            index = r.firstTrackOfType(fourcc("text"));
            QVERIFY(index >= 0);
            // A track after it lets the test see that the restored track returns to its own
            // position rather than going to the end.
            QVERIFY(index < r.trackCount() - 1); // a track follows it
            info = r.track(index);
            for (quint32 i = 0; i < info.sampleCount; ++i)
                samples.append(r.readSample(index, i));
            // A limit of 100 bytes is too small for the track's box and chunks, so storing must
            // fail.
            QVERIFY(!r.storeTrack(index, &stored, 100)); // more than it may hold
            QVERIFY(r.storeTrack(index, &stored, 64 * 1024 * 1024));
            // The stored position is the track's index, which restoreTrack uses to put it back in
            // place.
            QCOMPARE(stored.position, index);
        }
        MovieEditor e;
        QVERIFY(e.open(path));
        QVERIFY(e.deleteTrack(info.trackId));
        QVERIFY(e.commit());
        QVERIFY(MovieFixtures::fingerprint(path) != before);
        // No other track holds the old id after the delete, so the restored track gets it back.
        QCOMPARE(e.restoreTrack(stored), info.trackId);
        QVERIFY2(e.commit(), qPrintable(e.errorString()));
        // Compared per stream rather than as whole fingerprints, because the restored chunks lie
        // elsewhere and so change the packet order across streams.
        QCOMPARE(byStream(MovieFixtures::fingerprint(path)), byStream(before));
        const MovieReader& back = e.reader();
        QCOMPARE(back.track(index).trackId, info.trackId);
        QCOMPARE(back.track(index).enabled, info.enabled);
        QCOMPARE(back.track(index).displayWidth, info.displayWidth);
        QCOMPARE(back.track(index).edits.size(), info.edits.size());
        QVector<QByteArray> read;
        for (quint32 i = 0; i < back.track(index).sampleCount; ++i)
            read.append(e.reader().readSample(index, i));
        QCOMPARE(read, samples);

        // Again beside itself: a new id, the same samples.
        QVERIFY(e.restoreTrack(stored) > info.trackId);
        QVERIFY(e.commit());
        QCOMPARE(e.reader().trackCount(), MovieFixtures::streams(path).size());
        // One of the two copies now sits at index + 1, and it must hold the stored sample count.
        QCOMPARE(e.reader().track(index + 1).sampleCount, info.sampleCount);

        // Dropping the last byte of the first chunk makes the stored bytes disagree with the
        // stored box, so the restore is refused and the whole change spoiled.
        StoredTrack cut = stored;
        cut.chunks.first().chop(1);
        QCOMPARE(e.restoreTrack(cut), 0u);
        QVERIFY(e.hasFailed());
        // Once hasFailed is set, commit refuses to write anything.
        QVERIFY(!e.commit());
    }

    void trackAndItemsRemovedRestoreTheSize_data() { addTextTrack_data(); }

    // Adding a track and items, then removing them all, gives back the
    // movie and its exact size: no empty metadata box is left behind.
    void trackAndItemsRemovedRestoreTheSize()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = freshCopy(kind);
        const QByteArray before = MovieFixtures::fingerprint(path);
        const QJsonObject tagsBefore = MovieFixtures::formatTags(path);
        // Size is checked as well as the fingerprint, since an empty metadata box left behind
        // would change only the size.
        const qint64 sizeBefore = QFileInfo(path).size();
        MovieEditor e;
        QVERIFY(e.open(path));
        const QVector<MetadataItem> itemsBefore = e.reader().metadataItems();
        const quint32 id = addTrack(e, 10);
        e.setMetadataItem("com.travlen.one", "1");
        e.setMetadataItem("com.travlen.two", "2");
        QVERIFY(e.commit());
        QVERIFY(QFileInfo(path).size() > sizeBefore);
        QVERIFY(e.deleteTrack(id));
        QVERIFY(e.removeMetadataItem("com.travlen.one"));
        QVERIFY(e.removeMetadataItem("com.travlen.two"));
        QVERIFY2(e.commit(), qPrintable(e.errorString()));
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
        QCOMPARE(MovieFixtures::fingerprint(path), before);
        QCOMPARE(MovieFixtures::formatTags(path), tagsBefore);
        // Only the count of items is compared; the reader must be back to the fixture's own items.
        QCOMPARE(e.reader().metadataItems().size(), itemsBefore.size());
    }

    // Replacing the track again and again, or editing metadata while the
    // track stays, keeps the file from growing.
    void repeatedEditsStayCompact()
    {
        const QString path = freshCopy(MovieFixtures::Mp4);
        MovieEditor e;
        QVERIFY(e.open(path));
        quint32 id = addTrack(e, 40);
        QVERIFY(e.commit());
        // The size after the first add is the ceiling for all later rounds.
        const qint64 sizeAfterFirst = QFileInfo(path).size();
        for (int round = 0; round < 4; ++round) {
            QVERIFY(e.deleteTrack(id));
            id = addTrack(e, 40);
            QVERIFY(e.commit());
            // Each round deletes and re-adds an identical 40-sample track in one commit, so the
            // space of the old samples must be reused or given back rather than added to.
            QVERIFY2(QFileInfo(path).size() <= sizeAfterFirst,
                     qPrintable(QString("round %1: %2 > %3").arg(round).arg(QFileInfo(path).size()).arg(sizeAfterFirst)));
        }
        qint64 largest = 0;
        for (int round = 0; round < 6; ++round) {
            // Values grow with the round: round 5 writes the digit 5 repeated 251 times, so the
            // metadata changes size at every commit.
            e.setMetadataItem("com.travlen.round", QByteArray::number(round).repeated(round * 50 + 1));
            QVERIFY(e.commit());
            largest = std::max(largest, QFileInfo(path).size());
        }
        // Six metadata commits together may grow the file by less than 4 KiB over the first size.
        QVERIFY2(largest < sizeAfterFirst + 4 * 1024, qPrintable(QString::number(largest - sizeAfterFirst)));
        MovieReader r;
        QVERIFY(r.open(path));
        const int track = r.trackIndexForId(id);
        // Sample 39 is the last one; reading it in a fresh reader shows the final track is
        // complete after all the rewrites.
        QCOMPARE(r.readSample(track, 39), sampleTexts(40).at(39));
        // The "s" selector picks subtitle streams, so exactly one 40-sample text track must
        // remain.
        QCOMPARE(MovieFixtures::packets(path, "s").size(), 40);
    }

    // Dead space beyond the compaction threshold in front of the text data at
    // the end is given back by moving the text data.
    void compactsDeadSpaceBeforeTextData()
    {
        const QString path = freshCopy(MovieFixtures::Mp4);
        const qint64 original = QFileInfo(path).size();
        const QByteArray avBefore = MovieFixtures::avFrameMd5(path);
        MovieEditor e;
        QVERIFY(e.open(path));
        // A 100 KiB item is committed first so that its space can later become dead space in front
        // of the text data.
        e.setMetadataItem("com.travlen.bulk", QByteArray(100 * 1024, 'b'));
        QVERIFY(e.commit());
        const quint32 id = addTrack(e, 40);
        QVERIFY(e.commit());
        // The file must have grown by more than 200 KiB, so the space to be reclaimed is really
        // there before the removal.
        QVERIFY(QFileInfo(path).size() > original + 200 * 1024);
        QVERIFY(e.removeMetadataItem("com.travlen.bulk"));
        QVERIFY(e.commit());
        qint64 textBytes = 0;
        for (const QByteArray& t : sampleTexts(40))
            textBytes += t.size();
        // After the removal the file may only be larger than the original by the text bytes plus
        // under 4 KiB; the message prints the excess.
        QVERIFY2(QFileInfo(path).size() < original + textBytes + 4 * 1024,
                 qPrintable(QString::number(QFileInfo(path).size() - original - textBytes)));
        const int track = e.reader().trackIndexForId(id);
        const QVector<QByteArray> texts = sampleTexts(40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(e.reader().readSample(track, quint32(i)), texts[i]);
        const QJsonArray packets = MovieFixtures::packets(path, "s");
        QCOMPARE(packets.size(), 40);
        // Checking the last packet's hash shows the moved text data was copied whole, to its final
        // byte.
        QCOMPARE(packets[39].toObject().value("data_hash").toString().toLatin1(), md5Hex(texts[39]));
        QCOMPARE(MovieFixtures::avFrameMd5(path), avBefore);
    }

    void metadataItems_data()
    {
        QTest::addColumn<MovieFixtures::Kind>("kind");
        QTest::newRow("mov with items") << MovieFixtures::MovAll;
        QTest::newRow("mov without") << MovieFixtures::MovWideHeaders;
        QTest::newRow("mp4 without") << MovieFixtures::Mp4;
        QTest::newRow("mp4 fast start") << MovieFixtures::Mp4FastStart;
    }

    void metadataItems()
    {
        QFETCH(MovieFixtures::Kind, kind);
        const QString path = freshCopy(kind);
        // Adding and removing items must never change the audio/video frames.
        const QByteArray avBefore = MovieFixtures::avFrameMd5(path);
        MovieEditor e;
        QVERIFY(e.open(path));
        // A value with non-ASCII letters and an arrow checks that the item's bytes are stored and
        // read back as UTF-8 by both ffprobe and the reader.
        const QString value = QString::fromUtf8("Zürich → Genève");
        e.setMetadataItem("com.travlen.place", value.toUtf8());
        QVERIFY(e.commit());
        QCOMPARE(MovieFixtures::formatTags(path).value("com.travlen.place").toString(), value);
        MetadataItem item;
        QVERIFY(e.reader().metadataItem("com.travlen.place", &item));
        QCOMPARE(item.text(), value);

        // Setting the same key again replaces the value instead of adding a second item.
        e.setMetadataItem("com.travlen.place", "Bern");
        QVERIFY(e.commit());
        QCOMPARE(MovieFixtures::formatTags(path).value("com.travlen.place").toString(), QString("Bern"));
        QVERIFY(e.removeMetadataItem("com.travlen.place"));
        // Removing a key that was never set reports false.
        QVERIFY(!e.removeMetadataItem("com.travlen.never"));
        QVERIFY(e.commit());
        QVERIFY(!MovieFixtures::formatTags(path).contains("com.travlen.place"));
        // The test key exists only in the MovAll fixture; the nullptr out parameter just asks
        // whether the item is there.
        QCOMPARE(e.reader().metadataItem("com.travlen.test", nullptr), kind == MovieFixtures::MovAll);
        QCOMPARE(MovieFixtures::avFrameMd5(path), avBefore);
    }

    // A sample that cannot be staged spoils the whole change: nothing is
    // written, so no later sample can take its place.
    void failedStepAbortsChange_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("zero duration") << "duration";
        QTest::newRow("unknown track") << "track";
        QTest::newRow("no time scale") << "scale";
        QTest::newRow("sample to video track") << "video";
    }

    void failedStepAbortsChange()
    {
        QFETCH(QString, step);
        const QString path = freshCopy(MovieFixtures::Mp4);
        const QByteArray before = fileMd5(path);
        MovieEditor e;
        QVERIFY(e.open(path));
        const quint32 id = addTrack(e, 5);
        // Each branch makes one step fail: a zero duration, an id that names no track, a spec with
        // no time scale, or a sample sent to the video track.
        if (step == "duration")
            QVERIFY(!e.appendSample(id, "$GPRMC", 0));
        else if (step == "track")
            QVERIFY(!e.appendSample(id + 7, "$GPRMC", 10));
        else if (step == "scale")
            QCOMPARE(e.addTextTrack(TextTrackSpec()), 0u);
        else
            QVERIFY(!e.appendSample(e.reader().track(e.reader().firstTrackOfType(fourcc("vide"))).trackId, "x", 10));
        // A later valid append is still accepted, but it cannot clear the failure, so the change
        // stays unwritable.
        QVERIFY(e.appendSample(id, "$GPRMC later", 10)); // accepted, but the change stays spoiled
        QVERIFY(e.hasFailed());
        QVERIFY(!e.commit());
        // The raw MD5 is unchanged, showing the refused commit wrote no byte at all.
        QCOMPARE(fileMd5(path), before);
        // Discarding drops both the failure and the staged changes; a commit with nothing staged
        // then succeeds and leaves the file as it was.
        e.discard();
        QVERIFY(!e.hasFailed());
        QVERIFY(!e.hasChanges());
        QVERIFY(e.commit());
        QCOMPARE(fileMd5(path), before);
    }

    // Samples appended to a text track that ffmpeg wrote.
    void appendToExistingTextTrack()
    {
        const QString path = freshCopy(MovieFixtures::MovAll);
        MovieEditor e;
        QVERIFY(e.open(path));
        const int track = e.reader().firstTrackOfType(fourcc("text"));
        const TrackInfo before = e.reader().track(track);
        // Each sample is six bytes with a leading NUL, so the size is passed explicitly; built
        // from the bare literal, the QByteArray would stop at the NUL.
        QVERIFY(e.appendSample(before.trackId, QByteArray("\x00\x04More", 6), before.timeScale / 2));
        QVERIFY(e.appendSample(before.trackId, QByteArray("\x00\x04Last", 6), before.timeScale / 2));
        QVERIFY(e.commit());
        const TrackInfo after = e.reader().track(track);
        QCOMPARE(after.sampleCount, before.sampleCount + 2);
        // Two samples of half the scale each add exactly one scale unit: with a scale of 600 the
        // duration grows by 300 + 300 = 600.
        QCOMPARE(after.mediaDuration, before.sampleDurationSum + before.timeScale);
        QCOMPARE(e.reader().readSample(track, after.sampleCount - 1), QByteArray("\x00\x04Last", 6));
        const QJsonArray packets = MovieFixtures::packets(path, "s");
        // ffprobe must see the appended sample as the last packet of the text stream.
        QCOMPARE(packets.last().toObject().value("data_hash").toString().toLatin1(),
                 md5Hex(QByteArray("\x00\x04Last", 6)));
        QByteArray errors;
        QVERIFY2(MovieFixtures::decodesCleanly(path, &errors), errors.constData());
    }

    void damagedMovieIsNotEdited_data()
    {
        QTest::addColumn<MovieFixtures::Kind>("kind");
        QTest::addColumn<QString>("damage");
        QTest::newRow("chunk past the end") << MovieFixtures::Mp4 << "past end";
        QTest::newRow("chunk running into the movie box") << MovieFixtures::Mp4 << "into movie box";
        // With fast start the movie box is at the front, so a chunk offset can point into it there
        // too.
        QTest::newRow("chunk inside the movie box at the front") << MovieFixtures::Mp4FastStart << "into movie box";
        // A second movie box behind the first: once the first is switched
        // off, readers would take it for the movie.
        QTest::newRow("chunk inside a later movie box") << MovieFixtures::Mp4FastStart << "into later movie box";
        // Appending a second movie box after an end-placed movie box covers the other order.
        QTest::newRow("chunk inside a movie box after the last") << MovieFixtures::Mp4 << "into later movie box";
    }

    // A chunk offset of the first track is patched in the file's bytes; no
    // commit may then touch the file, whatever it stages.
    void damagedMovieIsNotEdited()
    {
        QFETCH(MovieFixtures::Kind, kind);
        QFETCH(QString, damage);
        const QString path = freshCopy(kind);
        QByteArray bytes;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            bytes = f.readAll();
            // The first "stco" found belongs to the first track; the movie box starts 4 bytes
            // before its type, at its size field.
            const int stco = bytes.indexOf("stco");
            const int moov = bytes.indexOf("moov") - 4;
            QVERIFY(stco > 0 && moov >= 0);
            // The entry count sits 8 bytes after the type (type, then version and flags), the
            // entries start 4 bytes later, and the last entry is at stco + 12 + (count - 1) * 4.
            const quint32 count = getU32(bytes.constData() + stco + 8);
            QVERIFY(count > 0);
            const int last = stco + 12 + int(count - 1) * 4;
            // The target lies 1000 bytes past the end, 16 bytes into a front movie box, or 10
            // bytes before an end movie box, so a chunk starting there runs into it.
            quint32 target = damage == "past end" ? quint32(bytes.size() + 1000)
                             : kind == MovieFixtures::Mp4FastStart ? quint32(moov + 16)
                                                                   : quint32(moov - 10);
            if (damage == "into later movie box") {
                // moov { free (2 MiB) } appended; the chunk starts inside it.
                target = quint32(bytes.size() + 16);
                // The free box fills the appended movie box: its size is the outer size minus the
                // outer 8-byte header.
                QByteArray later(8 + 8 + 2 * 1024 * 1024, '\0');
                putU32(later.data(), quint32(later.size()));
                memcpy(later.data() + 4, "moov", 4);
                putU32(later.data() + 8, quint32(later.size() - 8));
                memcpy(later.data() + 12, "free", 4);
                bytes.append(later);
            }
            putU32(bytes.data() + last, target);
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
        }
        const QByteArray md5 = fileMd5(path);

        MovieEditor e;
        QVERIFY(e.open(path));
        addTrack(e, 5);
        e.setMetadataItem("com.travlen.key", "value");
        // Refused even though the staged track and item are valid, since the file's own chunk
        // table is damaged.
        QVERIFY(!e.commit());
        // The error must name the damage found: a chunk outside the file, one overlapping its own
        // movie box, or one overlapping another movie box.
        QVERIFY2(e.errorString().contains(damage == "past end"        ? "outside the file"
                                          : damage == "into movie box" ? "overlap its movie box"
                                                                       : "overlap another movie box"),
                 qPrintable(e.errorString()));
        QCOMPARE(fileMd5(path), md5);

        // A second editor staging only a metadata item is refused too, so even a change without
        // new samples does not touch the damaged file.
        MovieEditor again;
        QVERIFY(again.open(path));
        again.setMetadataItem("com.travlen.key", "value");
        QVERIFY(!again.commit());
        QCOMPARE(fileMd5(path), md5);
    }

    // A movie past 4 GiB (a sparse 64-bit box of another program at the end): the new samples go
    // beyond 4 GiB with 64-bit chunk offsets; on a FAT volume it is refused.
    void largeFile()
    {
        const QString path = freshCopy(MovieFixtures::Mp4);
        const QByteArray before = MovieFixtures::fingerprint(path);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 start = f.size();
            const quint64 boxSize = 4300ull * 1000 * 1000;
            QByteArray header(32, '\0');
            // A 32-bit size of 1 means the real size follows as a 64-bit big-endian value in bytes
            // 8 to 15; the rest of the 32-byte header stays zero.
            header[3] = 1;
            header.replace(4, 4, "junk"); // a box of another program, kept as it is
            for (int i = 0; i < 8; ++i)
                header[8 + i] = char(boxSize >> (56 - 8 * i));
            QVERIFY(f.seek(start));
            QCOMPARE(f.write(header), qint64(header.size()));
            // Resizing extends the file up to the declared box size without writing the bytes, so
            // the box covers the whole new tail.
            QVERIFY(f.resize(start + qint64(boxSize)));
        }
        const qint64 bigSize = QFileInfo(path).size();
        QVERIFY(bigSize > 0x100000000ll);

        MovieEditor e;
        QVERIFY(e.open(path));
        e.setWriterFactory([] { return std::make_unique<FatWriter>(); });
        addTrack(e, 10);
        // The writer reports a limit below the file's current size, so the commit is refused
        // before anything is written.
        QVERIFY(!e.commit());
        QCOMPARE(QFileInfo(path).size(), bigSize);
        QCOMPARE(MovieFixtures::fingerprint(path), before);

        // With the factory cleared the same staged track commits: a refused commit keeps the
        // staged change, so addTrack is not called again.
        e.setWriterFactory(nullptr);
        QVERIFY2(e.commit(), qPrintable(e.errorString()));
        const QJsonArray packets = MovieFixtures::packets(path, "s");
        QCOMPARE(packets.size(), 10);
        // ffprobe reports the first new packet's byte position past 4 GiB, which only 64-bit chunk
        // offsets can express.
        QVERIFY(packets[0].toObject().value("pos").toString().toLongLong() > 0x100000000ll);
        const QVector<QByteArray> texts = sampleTexts(10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(packets[i].toObject().value("data_hash").toString().toLatin1(), md5Hex(texts[i]));
        MovieReader r;
        QVERIFY(r.open(path));
        const int track = r.firstTrackOfType(fourcc("text"));
        QCOMPARE(r.readSample(track, 9), texts[9]);
        SampleInfo s;
        QVERIFY(r.sampleInfo(track, 0, &s));
        // The reader agrees on the offset past 4 GiB.
        QVERIFY(s.offset > 0x100000000ll);

        // Deleting the track must give back the fingerprint of the file as it was, with the large
        // box still in it.
        QVERIFY(e.deleteTrack(r.track(track).trackId));
        QVERIFY(e.commit());
        QCOMPARE(MovieFixtures::fingerprint(path), before);
    }
};

MW_TEST_MAIN(TestMovieEditor)
#include "tst_MovieEditor.moc"
