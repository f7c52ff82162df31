/*
 * Exercises VMovie as a library object through Qt Test. Each slot runs between init, which makes a
 * fresh temporary root with a metadata folder inside it, and cleanup, which removes the whole
 * tree. Most slots build a movie with makeMovie, so its file sits in the root and its side-cars go
 * under the metadata folder. They then check type-name parsing, uid and time stamps, the kinds
 * carried by the updated signal, file-size and MD5 checks, trashing and renaming. They also check
 * how XMP, movie-frame and GPS items are saved, loaded, copied, referenced and deleted, with
 * side-car paths expected as metadata folder plus a per-type subfolder and the movie's base name.
 */
#include <QSignalSpy>
#include <QTemporaryDir>

#include "LibraryTestUtils.h"
#include "MwTestSupport.h"
#include "VGpsTrack.h"
#include "VMovie.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataMovieFrame.h"
#include "VObjectMetadataXmp.h"

using namespace LibraryTest;

// Library objects: identity, time stamps, file facts, trash, renaming and
// how an object saves, loads and copies its metadata items.
class TestObjects : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init, so no slot sees files another slot wrote; resetting it removes the
    // directory and everything in it.
    QScopedPointer<QTemporaryDir> mTemp;
    QString mRoot;
    // Metadata folder under mRoot that makeMovie gives every movie; the expected side-car paths in
    // the slots are built from it, for example XMP/Ride.xmp or Thumbnails/Ride.jpg.
    QString mData;

    // Movie files live directly in the temporary root, so "Ride.MOV" becomes mRoot + "/Ride.MOV".
    QString moviePath(const QString& name) const { return mRoot + QLatin1Char('/') + name; }

    // A library movie with a file on disk and its data folder.
    VMovie* makeMovie(const QString& name, const QByteArray& content = QByteArray("movie-bytes"))
    {
        // The file is written before setPath, so the movie points at bytes that exist; the size
        // and MD5 slots rely on the file holding exactly the content passed in.
        writeFile(moviePath(name), content);
        // Parented to the test object, so the slots never delete the movies they make; Qt frees
        // them with their parent.
        auto* movie = new VMovie(this);
        movie->setPath(moviePath(name), false);
        movie->setMetadataDir(mData);
        movie->setUid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
        return movie;
    }

private slots:
    void init()
    {
        // A new directory for each slot, made before anything is written into it.
        mTemp.reset(new QTemporaryDir);
        QVERIFY(mTemp->isValid());
        mRoot = mTemp->path();
        // Only the metadata folder itself is made here; subfolders such as XMP, GPS or Thumbnails
        // that slots later find on disk are created by the code under test.
        mData = mRoot + QStringLiteral("/Mirrowscape-Data");
        QDir().mkpath(mData);
    }

    // Dropping the QTemporaryDir deletes the root, the metadata folder and every file a slot
    // wrote.
    void cleanup() { mTemp.reset(); }

    void typeNames()
    {
        // Type names come back in lower case, and the value 2 has no name, so an empty string is
        // expected for it.
        QCOMPARE(VObject::objectTypeName(kObjectType_Movie), QStringLiteral("movie"));
        QCOMPARE(VObject::objectTypeName(kObjectType_Any), QStringLiteral("any"));
        QCOMPARE(VObject::objectTypeName(static_cast<ObjectType_t>(2)), QString());
        // Parsing ignores case ("EVENT", "UPDATED", "Loaded"), and an empty string parses to
        // kObjectType_Any rather than to an error value.
        QCOMPARE(VObject::parseObjectType(QStringLiteral("EVENT")), kObjectType_Event);
        QCOMPARE(VObject::parseObjectType(QString()), kObjectType_Any);
        QCOMPARE(VObject::parseTimeStampType(QStringLiteral("Loaded")), kTimestampField_Loaded);
        // An unknown word parses to kObjectType_Invalid's time-stamp counterpart,
        // kTimestampField_Invalid, and fails isValidTimeStampType.
        QCOMPARE(VObject::parseTimeStampType(QStringLiteral("touched")), kTimestampField_Invalid);
        QVERIFY(!VObject::isValidTimeStampType(QStringLiteral("touched")));
        QVERIFY(VObject::isValidTimeStampType(QStringLiteral("UPDATED")));
        // An out-of-range field value, 9, falls back to the name "created" instead of an empty
        // string.
        QCOMPARE(VObject::timeStampTypeName(static_cast<TimestampField_t>(9)), QStringLiteral("created"));
    }

    void uidAndTimeStamps()
    {
        VMovie movie;
        // Surrounding braces are stripped, so "{abc-def}" is stored as "abc-def"; a uid without
        // braces is kept as given.
        movie.setUid(QStringLiteral("{abc-def}"));
        QCOMPARE(movie.uid(), QStringLiteral("abc-def"));
        movie.setUid(QStringLiteral("plain"));
        QCOMPARE(movie.uid(), QStringLiteral("plain"));

        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        // Setting the Imported stamp leaves Updated invalid, while setting Created also gives
        // Updated the same value, as the next assertions expect.
        movie.setTimeStamp(when, kTimestampField_Imported);
        QVERIFY(!movie.timeStamp(kTimestampField_Updated).isValid());
        movie.setTimeStamp(when, kTimestampField_Created);
        QCOMPARE(movie.timeStamp(kTimestampField_Updated), when);
        // A freshly made movie is neither in the trash nor marked as loaded.
        QVERIFY(!movie.isDeleted());
        QVERIFY(!movie.isLoaded());
    }

    void flagAnnouncesOnlyChanges()
    {
        VMovie movie;
        QSignalSpy spy(&movie, &VObject::updated);
        // Setting the value the movie already has emits nothing, even with the announce argument
        // true.
        movie.setFlagged(false, true);
        QCOMPARE(spy.count(), 0);
        // A real change with the second argument true emits updated once, and the signal's second
        // argument carries the kind, here kObjectListUpdate_Flag.
        movie.setFlagged(true, true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<ObjectListUpdateType_t>(), kObjectListUpdate_Flag);
        // With the second argument false the change is made silently: the count stays 1, yet
        // flagged() reads false.
        movie.setFlagged(false, false);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!movie.flagged());
    }

    void fileSizeZeroCountsAsUnread()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"), QByteArray(1234, 'x'));
        // A stored size of 0 counts as not read yet: hasAssetChanged(false) reports no change, and
        // fileSize(false) returns the 1234 bytes actually on disk.
        movie->setFileSize(0);
        QVERIFY(!movie->hasAssetChanged(false));
        QCOMPARE(movie->fileSize(false), qint64(1234));
        // A stored nonzero size is returned as is by fileSize(false); since 99 differs from the
        // 1234 on disk, the cheap check reports a change, and fileSize(true) reads the file again.
        movie->setFileSize(99);
        QCOMPARE(movie->fileSize(false), qint64(99));
        QVERIFY(movie->hasAssetChanged(false));
        QCOMPARE(movie->fileSize(true), qint64(1234));

        // The whole 1234-byte file is hashed because it is under the 10,000,000-byte limit;
        // afterwards the content check, hasAssetChanged(true), sees no change.
        QCOMPARE(movie->md5(false, 10000000), QString::fromLatin1(QCryptographicHash::hash(QByteArray(1234, 'x'), QCryptographicHash::Md5).toHex()));
        QVERIFY(!movie->hasAssetChanged(true));
        // Same size, other bytes: only the content-based check notices the change.
        writeFile(movie->path(), QByteArray(1234, 'y'));
        QVERIFY(movie->hasAssetChanged(true));
        // Once the file is gone, the cheap check reports a change, the size read from disk is -1
        // and the modification time is invalid.
        QFile::remove(movie->path());
        QVERIFY(movie->hasAssetChanged(false));
        QCOMPARE(movie->fileSize(true), qint64(-1));
        QVERIFY(!movie->lastModifiedDateTime().isValid());
    }

    void signatureReadsOnlyTheLimit()
    {
        // 10,000,000 'a' bytes plus a 4-byte tail; the expected hash covers only the first
        // 10,000,000, so a match shows md5 stops reading at its limit.
        QByteArray content(10000000, 'a');
        content.append("tail");
        VMovie* movie = makeMovie(QStringLiteral("Big.MOV"), content);
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash(content.left(10000000), QCryptographicHash::Md5).toHex());
        QCOMPARE(movie->md5(true, 10000000), expected);
    }

    void trashTransitions()
    {
        VMovie movie;
        QSignalSpy spy(&movie, &VObject::updated);
        // Trashing twice: each call sets a fresh Deleted stamp and emits updated, so there are two
        // signals and the second stamp is later than the first.
        movie.markDeleted(false, true);
        QVERIFY(movie.isDeleted());
        const QDateTime first = movie.timeStamp(kTimestampField_Deleted);
        // Waits a few milliseconds so the second stamp can differ from the first at QDateTime's
        // millisecond resolution.
        QTest::qWait(5);
        movie.markDeleted(false, true);
        QVERIFY(movie.timeStamp(kTimestampField_Deleted) > first);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(1).value<ObjectListUpdateType_t>(), kObjectListUpdate_Deleted);
    }

    void unDeleteSavesAndAnnounces()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // Trashed silently before the spy is attached, so only the signals from unDelete are
        // counted.
        movie->markDeleted(false, false);
        QSignalSpy spy(movie, &VObject::updated);
        // With true, unDelete also saves: a Saved kind appears among the signals, the last kind is
        // Undeleted, and the XMP side-car is written under the metadata folder.
        QVERIFY(movie->unDelete(true));
        QVERIFY(!movie->isDeleted());
        QList<int> kinds;
        for (const QList<QVariant>& call : spy)
            kinds << call.at(1).value<ObjectListUpdateType_t>();
        QCOMPARE(kinds.last(), int(kObjectListUpdate_Undeleted));
        QVERIFY(kinds.contains(kObjectListUpdate_Saved));
        QVERIFY(QFileInfo::exists(mData + QStringLiteral("/XMP/Ride.xmp")));
    }

    // Two failing renames: one where a file already has the new name, one where the source was
    // removed first; each row carries the exact latestError text expected.
    void renameFile_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("removeOriginal");
        QTest::addColumn<QString>("error");
        QTest::newRow("target exists") << QStringLiteral("Other.MOV") << false
                                       << QStringLiteral("The file could not be renamed, because another file with that name already exists.");
        QTest::newRow("source missing") << QString() << true
                                        << QStringLiteral("The file could not be renamed, because it was not found.");
    }

    void renameFile()
    {
        QFETCH(QString, existing);
        QFETCH(bool, removeOriginal);
        QFETCH(QString, error);
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // An empty "existing" means no clashing file is written for that row.
        if (!existing.isEmpty())
            writeFile(moviePath(existing), "other");
        if (removeOriginal)
            QFile::remove(movie->path());
        // The rename fails in both rows, and the movie keeps the file name Ride.MOV.
        QVERIFY(!movie->renameFile(QStringLiteral("Other.MOV")));
        QCOMPARE(movie->latestError(), error);
        QCOMPARE(movie->fileName(), QStringLiteral("Ride.MOV"));
    }

    void renameFileKeepsMetadataPaths()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // Both true arguments make the XMP item exist now, so it has a side-car path to compare
        // after the rename.
        VObjectMetadata* xmp = movie->metadata(kMetadataType_Xmp, true, true);
        const QString xmpPath = xmp->path(kMetadataPathType_Resource);
        QVERIFY(movie->renameFile(QStringLiteral("Renamed.MOV")));
        QCOMPARE(movie->fileName(), QStringLiteral("Renamed.MOV"));
        QVERIFY(QFileInfo::exists(moviePath(QStringLiteral("Renamed.MOV"))));
        // The side-car keeps its path and its file after the movie's file gets a new name; only
        // the movie file itself moves.
        QCOMPARE(xmp->path(kMetadataPathType_Resource), xmpPath);
        QVERIFY(QFileInfo::exists(xmpPath));
    }

    void saveMetadataCreatesXmpOnlyWhenAsked()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // Saving only the movie-frame type creates no XMP item; saving with kMetadataType_NotSet
        // does, and writes XMP/Ride.xmp.
        QVERIFY(movie->saveMetadata(kMetadataType_MovieFrame, kMetadataLocation_SideCar, QString()));
        QVERIFY(!movie->metadata(kMetadataType_Xmp));
        QVERIFY(movie->saveMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString()));
        QVERIFY(movie->metadata(kMetadataType_Xmp));
        QVERIFY(QFileInfo::exists(mData + QStringLiteral("/XMP/Ride.xmp")));
    }

    // A save of which one part cannot be written keeps none of it: every
    // side-car it wrote is put back as it was (or removed when there was
    // none), so that the side-cars agree with what a caller puts back.
    void saveThatCannotBeKeptLeavesEverySideCarAsItWas_data()
    {
        // savedBefore decides whether side-cars exist before the failing save; trackRefused
        // chooses whether the GPS or the XMP write is the one that fails.
        QTest::addColumn<bool>("savedBefore");
        QTest::addColumn<bool>("trackRefused");
        QTest::newRow("track refused, side-cars there") << true << true;
        QTest::newRow("track refused, first save") << false << true;
        QTest::newRow("xml refused, side-cars there") << true << false;
    }

    void saveThatCannotBeKeptLeavesEverySideCarAsItWas()
    {
        QFETCH(bool, savedBefore);
        QFETCH(bool, trackRefused);
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // The XMP item and a track with one fix are created, so the save has both side-cars to
        // write.
        movie->metadata(kMetadataType_Xmp, true, true);
        VGpsTrack* track = movie->gpsTrack(true);
        VGpsData fix;
        fix.setDateTime(QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::UTC));
        fix.setLatitude(46.5);
        fix.setLongitude(7.3);
        track->append(fix);
        const QString xmp = mData + QStringLiteral("/XMP/Ride.xmp");
        const QString gps = mData + QStringLiteral("/GPS/Ride.nmea");
        // When savedBefore, a first save writes both side-cars; the track file is then overwritten
        // with text a save would never produce, so a restored file can be told from a rewritten
        // one.
        if (savedBefore) {
            QVERIFY(movie->save());
            // A track file that differs from what the save writes.
            QVERIFY(writeFile(gps, "kept track"));
        }
        // Contents and XMP modification time before the failing save, compared against the files
        // once the save has failed.
        const QByteArray xmpBefore = readFile(xmp);
        const QByteArray gpsBefore = readFile(gps);
        const QDateTime xmpTime = QFileInfo(xmp).lastModified();

        // A silent change so the save has something new to put into XMP.
        movie->setFlagged(true, false);
        if (trackRefused) {
            // A folder in the track file's place: the track cannot be written.
            QFile::remove(gps);
            QVERIFY(writeFile(gps + QStringLiteral("/inside"), "x"));
        }
        // In the row where the track is not refused the XMP writer is made to fail instead; the
        // switch is cleared right after save so later slots write normally.
        VObjectMetadataXmp::setFailWritesForTesting(!trackRefused);
        QSignalSpy spy(movie, &VObject::updated);
        const bool saved = movie->save();
        VObjectMetadataXmp::setFailWritesForTesting(false);
        // The save reports failure, and no signal carries the MetadataSaved kind.
        QVERIFY(!saved);
        for (const QList<QVariant>& call : spy)
            QVERIFY(call.at(1).value<ObjectListUpdateType_t>() != kObjectListUpdate_MetadataSaved);
        // The XMP file exists only if it existed before and holds the same bytes; with an earlier
        // file, an unchanged modification time shows it was not left rewritten.
        QCOMPARE(QFileInfo::exists(xmp), savedBefore);
        QCOMPARE(readFile(xmp), xmpBefore);
        if (savedBefore)
            QCOMPARE(QFileInfo(xmp).lastModified(), xmpTime);
        // When XMP was the part refused, the track file must again hold the text written before.
        if (!trackRefused)
            QCOMPARE(readFile(gps), gpsBefore);
    }

    // A movie without a track in memory (one without GPS, or one whose
    // track was not read yet) has nothing to write for it: its save is kept,
    // and the track file stays as it is.
    void saveWithoutATrackIsKept_data()
    {
        // Both rows leave a track file on disk while no track is held in memory: one empty file,
        // and one holding a single NMEA sentence.
        QTest::addColumn<QByteArray>("trackFile");
        QTest::newRow("empty track file") << QByteArray();
        QTest::newRow("track file not read") << QByteArray("$GPRMC,103000.00,A,4630.1000,N,00720.0000,E,10.5,90.0,040326,,,A*57\n");
    }

    void saveWithoutATrackIsKept()
    {
        QFETCH(QByteArray, trackFile);
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        movie->metadata(kMetadataType_Xmp, true, true);
        // The GPS item exists, yet gpsTrack() without creating returns null, so the track was
        // never read.
        QVERIFY(movie->metadata(kMetadataType_Gps, true, true));
        QVERIFY(!movie->gpsTrack());
        const QString gps = mData + QStringLiteral("/GPS/Ride.nmea");
        QVERIFY(writeFile(gps, trackFile));
        movie->setFlagged(true, false);
        // The save succeeds, the flag reaches the XMP side-car, and the track file keeps its
        // bytes.
        QVERIFY(movie->save());
        QVERIFY(readFile(mData + QStringLiteral("/XMP/Ride.xmp")).contains("flagged=\"true\""));
        QCOMPARE(readFile(gps), trackFile);
        // Nor is an empty track written over a file that holds one.
        QVERIFY(movie->gpsTrack(true)->isEmpty());
        QVERIFY(movie->save());
        QCOMPARE(readFile(gps), trackFile);
    }

    // A movie file that cannot be deleted keeps its side-cars: a restart
    // finds it as it was, not as a new movie.
    void undeletableFileKeepsItsSideCars()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        QVERIFY(movie->save());
        const QString xmp = mData + QStringLiteral("/XMP/Ride.xmp");
        // Replacing the movie file with a folder of the same name makes it impossible to delete as
        // a file.
        QVERIFY(QFile::remove(movie->path()));
        QVERIFY(writeFile(movie->path() + QStringLiteral("/inside"), "x"));
        // deleteAllObjectFiles reports failure, and the XMP side-car written by the earlier save
        // is still there.
        QVERIFY(!movie->deleteAllObjectFiles());
        QVERIFY(QFileInfo::exists(xmp));
    }

    void loadMetadataSkipsXmpUnlessNamed()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        movie->setCaption(QStringLiteral("Before"));
        // The saved caption is "Before", while memory then holds "Changed".
        QVERIFY(movie->save());
        movie->setCaption(QStringLiteral("Changed"));
        QSignalSpy spy(movie, &VObject::updated);
        // Loading with kMetadataType_NotSet leaves XMP out: the caption stays "Changed" and no
        // signal is emitted.
        QVERIFY(movie->loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString()));
        QCOMPARE(movie->caption(), QStringLiteral("Changed"));
        QCOMPARE(spy.count(), 0);
        // Naming Xmp reads the side-car back, restores "Before", and the last signal carries
        // MetadataLoaded.
        QVERIFY(movie->loadMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
        QCOMPARE(movie->caption(), QStringLiteral("Before"));
        QCOMPARE(spy.last().at(1).value<ObjectListUpdateType_t>(), kObjectListUpdate_MetadataLoaded);
    }

    void copyClonesItemsInOrder()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        movie->metadata(kMetadataType_Xmp, true, true);
        // Items follow XMP in the order added: Xmp, CameraMovieFrame, MovieFrame, which the copy
        // must keep.
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, movie, true, movie), false);
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie), false);
        movie->setCaption(QStringLiteral("Caption"));

        // Copy construction gives each item a new object of the same type, pointing at the copy,
        // with the same resource path and position; the copy compares equal and shares the
        // original's parent.
        VMovie copy(*movie);
        QCOMPARE(copy.metadata().size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(copy.metadata().at(i) != movie->metadata().at(i));
            QCOMPARE(copy.metadata().at(i)->type(), movie->metadata().at(i)->type());
            QCOMPARE(copy.metadata().at(i)->object(), &copy);
            QCOMPARE(copy.metadata().at(i)->path(kMetadataPathType_Resource),
                     movie->metadata().at(i)->path(kMetadataPathType_Resource));
        }
        QCOMPARE(copy.caption(), QStringLiteral("Caption"));
        QVERIFY(copy == *movie);
        QCOMPARE(copy.parent(), movie->parent());
    }

    void addMetadataRecordsReference()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        auto* xmp = qobject_cast<VObjectMetadataXmp*>(movie->metadata(kMetadataType_Xmp, true, true));
        QVERIFY(xmp);
        // Adding a movie-frame item records a reference to it in the XMP item, with its resource
        // path under Thumbnails and instantiated set; a type never added yields a reference whose
        // type is kMetadataType_NotSet.
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie), false);
        QVERIFY(xmp->haveReference(kMetadataType_MovieFrame));
        QCOMPARE(xmp->reference(kMetadataType_MovieFrame).resourcePath, mData + QStringLiteral("/Thumbnails/Ride.jpg"));
        QVERIFY(xmp->reference(kMetadataType_MovieFrame).instantiated);
        QCOMPARE(xmp->reference(kMetadataType_Gps).type, kMetadataType_NotSet);

        // Replacing keeps a single item of the type.
        movie->addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie), true);
        // Counts items of the frame type after the replacing add: exactly one remains, and XMP
        // still holds a single reference.
        int frames = 0;
        for (VObjectMetadata* item : movie->metadata())
            frames += item->type() == kMetadataType_MovieFrame;
        QCOMPARE(frames, 1);
        QCOMPARE(xmp->references().size(), 1);
        // The first removal finds the item; the second finds nothing left and returns false.
        QVERIFY(movie->removeMetadata(kMetadataType_MovieFrame, kMetadataLocation_SideCar, false));
        QVERIFY(!movie->removeMetadata(kMetadataType_MovieFrame, kMetadataLocation_SideCar, false));
    }

    void metadataPathInAnotherFolder()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.mp4"));
        // For Ride.mp4 the frame name joins the extension with an underscore, Ride_mp4.jpg, under
        // Thumbnails or directly in a given folder, while a Ride.MOV movie elsewhere maps to
        // Ride.jpg.
        QCOMPARE(movie->metadataPath(kMetadataType_MovieFrame, QString()), mData + QStringLiteral("/Thumbnails/Ride_mp4.jpg"));
        const QString other = mRoot + QStringLiteral("/elsewhere");
        QCOMPARE(movie->metadataPath(kMetadataType_MovieFrame, other), other + QStringLiteral("/Ride_mp4.jpg"));
        // StoryInfo gets no path, and asking for paths creates no metadata items.
        QCOMPARE(movie->metadataPath(kMetadataType_StoryInfo, QString()), QString());
        QVERIFY(movie->metadata().isEmpty());
    }

    void haveValidMetadataFile()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        const QString frame = mData + QStringLiteral("/Thumbnails/Ride.jpg");
        // No frame file exists yet, so it cannot be valid.
        QVERIFY(!movie->haveValidMetadataFile(kMetadataType_MovieFrame, QString()));
        writeFile(frame, "jpg");
        const QDateTime now = QDateTime::currentDateTime();
        // A frame one second older than the movie file is not valid; one with the same
        // modification time is.
        setModified(movie->path(), now);
        setModified(frame, now.addSecs(-1));
        QVERIFY(!movie->haveValidMetadataFile(kMetadataType_MovieFrame, QString()));
        setModified(frame, now);
        QVERIFY(movie->haveValidMetadataFile(kMetadataType_MovieFrame, QString()));
    }

    void resourcePathsAndDeletion()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        // Size reset to 0, after which the save stores a real size.
        movie->setFileSize(0);
        QVERIFY(movie->save());
        QVERIFY(movie->fileSize() > 0);
        VObjectMetadata* frame = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie);
        movie->addMetadata(frame, false);
        // Only the frame's resource file is written; the image item's file never exists.
        writeFile(frame->path(kMetadataPathType_Resource), "jpg");
        // A second item naming a missing file is left out.
        VObjectMetadata* image = VObjectMetadata::instantiate(kMetadataType_Image, movie, true, movie);
        movie->addMetadata(image, false);

        // resourcePaths lists the files that exist: the movie, its XMP and the frame, in that
        // order, without the image item.
        const QStringList paths = movie->resourcePaths();
        QCOMPARE(paths, QStringList({movie->path(), mData + QStringLiteral("/XMP/Ride.xmp"),
                                     mData + QStringLiteral("/Thumbnails/Ride.jpg")}));
        // Every listed path is gone after the deletion.
        QVERIFY(movie->deleteAllObjectFiles());
        for (const QString& path : paths)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    }

    void deletionStaysInsideTheLibrary()
    {
        VMovie* movie = makeMovie(QStringLiteral("Ride.MOV"));
        const QString outside = mRoot + QStringLiteral("/outside.jpg");
        writeFile(outside, "precious");
        VObjectMetadata* frame = VObjectMetadata::instantiate(kMetadataType_MovieFrame, movie, true, movie);
        // The frame is pointed at a file in the root, outside the metadata folder.
        frame->setPath(outside, kMetadataPathType_Resource);
        movie->addMetadata(frame, false);
        QVERIFY(movie->save());
        // The movie is deleted whole; the file that is not its own stays.
        QVERIFY(movie->deleteAllObjectFiles());
        QVERIFY(QFileInfo::exists(outside));
        QVERIFY(!QFileInfo::exists(movie->path()));
        QVERIFY(!QFileInfo::exists(mData + QStringLiteral("/XMP/Ride.xmp")));
    }
};

MW_TEST_MAIN(TestObjects)
#include "tst_objects.moc"
