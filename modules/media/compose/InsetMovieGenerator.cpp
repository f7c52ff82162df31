/*
 * Builds a GPS inset for a movie, either as a new movie with map pictures pasted over it or as a
 * zip package holding the movie, the pictures and a manifest. createInsetMovie loads the GPS track
 * (and interpolates it when a setting asks), draws the pictures into the map image folder on
 * worker threads, then hands over to createInsetMov or createInsetZip. The movie path copies the
 * source into the app data folder and opens the copy through the QCompose functions. It then
 * pastes one picture per schedule run onto a shared picture track, saves the movie and copies the
 * source's text tracks into it. mOpenMovie and mPictureTrack carry the open edit across these
 * calls, and disposeOpenMovie releases them.
 */
#include "InsetMovieGenerator.h"

#include "ComposeMovie.h"
#include "ComposeSource.h"
#include "ComposeTextTracks.h"
#include "QCompose.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VMovie.h>
#include <VStringUtils.h>
#include <VWorkerThreads.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <zlib.h>

static void initComposeResources()
{
    Q_INIT_RESOURCE(compose_resources);
}

bool InsetMovieGenerator::sInitialized = false;

namespace
{
const QString kPictureFormat = QStringLiteral("png");
const QString kPictureBaseName = QStringLiteral("insetImage");
// Bytes read per step when copying a file into the package.
constexpr qint64 kChunk = 8192;

// A record of the composition functions for a path; the wide text lives as
// long as the record.
struct PathRecord
{
    // record.path and record.placement point into this object's own members, so the record is only
    // valid while the PathRecord is used in place.
    explicit PathRecord(const QString& path)
        : wide(path.toStdWString())
    {
        record = QComposeRecord{};
        record.path = wide.c_str();
        record.placement = &placement;
    }
    std::wstring wide;
    QComposePlacement placement{0, 0, -1, -1};
    QComposeRecord record;
};

QString pictureName(const QString& pattern, int index)
{
    // For example, index 42 fills the pattern's %1 as 000042, giving insetImage000042.png.
    return pattern.arg(index, 6, 10, QLatin1Char('0'));
}

// The first unit of the pictures' time scale at or after a millisecond.
qint64 pictureUnits(qint64 ms)
{
    // Rounds up, so a run never starts or ends before its millisecond.
    return (ms * Compose::kPictureTimeScale + 999) / 1000;
}

qint64 floorHalf(qint64 value)
{
    // Halves a value, rounding toward minus infinity: 7 gives 3 and -7 gives -4, where plain
    // division would give -3.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}
} // namespace

// Splits the movie into runs that each show one fix. For example, fixes at 0, 1000 and 2000 ms
// with offset 0 and length 2500 give cuts at 0, 501 and 1501. When the track is non-empty and a
// fix is found, the runs are contiguous from 0 to lengthMs, and no two neighbouring runs share an
// index.
QVector<InsetMovieGenerator::InsetShowing> InsetMovieGenerator::insetSchedule(const VGpsTrack& track,
                                                                               qint64 lengthMs)
{
    QVector<InsetShowing> runs;
    if (lengthMs <= 0 || track.isEmpty())
        return runs;
    // The fix given for a time changes only where the time passes the middle
    // between two neighbouring fixes: the first millisecond after it, less
    // the offset, is a movie time where a new stretch may begin.
    QVector<qint64> cuts{0};
    const qint64 offset = track.mediaTimeOffset();
    for (int k = 0; k + 1 < track.count(); ++k) {
        const qint64 sum = track.at(k).mediaTime().timeInMilliSeconds()
            + track.at(k + 1).mediaTime().timeInMilliSeconds();
        const qint64 at = floorHalf(sum) + 1 - offset;
        // Cuts outside the movie are dropped; 0 is already in the list.
        if (at > 0 && at < lengthMs)
            cuts.append(at);
    }
    // Fixes with equal times would give equal cuts, so the list is sorted and made unique.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (int c = 0; c < cuts.size(); ++c) {
        const qint64 start = cuts.at(c);
        const qint64 end = c + 1 < cuts.size() ? cuts.at(c + 1) : lengthMs;
        // Half a millisecond in, so that the look-up's cut to whole
        // milliseconds lands on this one.
        const int index = track.indexByMediaTime((double(start) + 0.5) / 1000.0);
        // A cut with no fix is skipped; its time goes to the run before it, or to the next run
        // when it comes first.
        if (index < 0)
            continue;
        // Neighbouring stretches of the same fix are merged into one run.
        if (!runs.isEmpty() && runs.last().index == index) {
            runs.last().endMs = end;
        } else {
            // A stretch without a fix goes to the fix before it.
            if (!runs.isEmpty())
                runs.last().endMs = start;
            // The first run always starts at 0, even when earlier cuts found no fix.
            runs.append({index, runs.isEmpty() ? 0 : start, end});
        }
    }
    // The last run always reaches the movie's end.
    if (!runs.isEmpty())
        runs.last().endMs = lengthMs;
    return runs;
}

InsetMovieGenerator::InsetMovieGenerator(QString& moviePath, qint64 lengthMs, VMovie* movie)
    : mMoviePath(moviePath)
    , mMovieLength(lengthMs)
    , mMovie(movie)
{
}

InsetMovieGenerator::~InsetMovieGenerator()
{
    disposeOpenMovie();
}

void InsetMovieGenerator::disposeOpenMovie()
{
    if (!mOpenMovie)
        return;
    QComposeRecord record{};
    record.movie = mOpenMovie;
    iDisposeMovie(&record);
    mOpenMovie = nullptr;
    mPictureTrack = nullptr;
}

QString InsetMovieGenerator::dataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString InsetMovieGenerator::mapImageDirectoryPath()
{
    return dataLocation() + QStringLiteral("/MapImages/");
}

QString InsetMovieGenerator::imageFormatForPackageType(InsetMovieType) const
{
    return kPictureFormat;
}

// Examples: track 1 Hz with target 25 gives 24 points between fixes and returns 25. Track 10 Hz
// with target 25 gives 1 point and returns 25 - 5 = 20. Track 30 Hz with target 25 returns 30 and
// adds no points.
int InsetMovieGenerator::interpolationFrequency(int trackHertz, int targetHertz, int* pointsBetween)
{
    if (pointsBetween)
        *pointsBetween = 0;
    // A rate below one picture a second (a single fix, no duration) gives no
    // steps to divide: the target stands, without interpolation.
    if (trackHertz < 1)
        return targetHertz;
    if (trackHertz >= targetHertz)
        return trackHertz;
    const int factor = targetHertz / trackHertz;
    if (pointsBetween && factor >= 2)
        *pointsBetween = factor - 1;
    return targetHertz - targetHertz % trackHertz;
}

int InsetMovieGenerator::createInsetMovie(InsetMovieType type, QString& resultPath)
{
    // Returns 1 when there is no movie path and 5 when no GPS track can be found.
    if (mMoviePath.isEmpty())
        return 1;
    if (!mMovie || mMovie->haveGpsTrack() == 0)
        return 5;
    mPackageType = type;

    VGpsTrack* track = mMovie->gpsTrack(true);
    // An upload segment reads only the embedded track. Otherwise an empty track is looked for in
    // the side-car file and then in the embedded metadata.
    if (mMovie->uploadSegmentOnly()) {
        mMovie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    } else if (!track || track->isEmpty()) {
        mMovie->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
        track = mMovie->gpsTrack(true);
        if (!track || track->isEmpty())
            mMovie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    }
    track = mMovie->gpsTrack(true);
    if (!track || track->isEmpty())
        return 5;

    // The track is copied, so interpolation never changes the movie's own track.
    mGpsTrack = *track;
    mGpsTrack.interpolateShiftPoints();
    const int trackHertz = mGpsTrack.frequencyInHertz();
    // 0 (no interpolation) when unset or odd; at most a point for every
    // frame of a 60 Hz movie.
    const int target = VAppSettings::positiveIntValue(QStringLiteral("TargetHertzForInterpolation"), 0, 60);
    int between = 0;
    mFrequency = interpolationFrequency(trackHertz, target, &between);
    if (between > 0)
        mGpsTrack.addInterpolatePoints(between);

    // Both outputs need the pictures drawn first, and mInsetBounds is set by readInsetBounds at
    // the end of drawing.
    generateInsetGraphics();
    switch (type) {
    case InsetZip: return createInsetZip(resultPath);
    case InsetMov: return createInsetMov(resultPath);
    }
    // Returned for a package type that the switch does not handle.
    return 3;
}

void InsetMovieGenerator::generateInsetGraphics()
{
    mMapImageFolder = mapImageDirectoryPath();
    QDir folder(mMapImageFolder);
    // Old pictures are removed, so neither the bounds nor the package can pick up pictures of
    // another movie.
    if (folder.exists()) {
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
    } else {
        QDir().mkpath(mMapImageFolder);
    }
    QCoreApplication::processEvents();

    const bool metric = VAppSettings::userPreferenceValue(QStringLiteral("metricUnits"), false).toBool();
    // Pictures are scaled to the movie's height relative to 1080 rows, so 720 rows give 0.667. A
    // movie that cannot be probed gives 0.
    const double scale = getMovieBounds().height() / 1080.0;
    const bool speed = mMovie ? mMovie->showSpeed : true;
    const bool elevation = mMovie ? mMovie->showElevation : true;
    const bool distance = mMovie ? mMovie->showDistance : true;
    const bool withInset = mMovie ? mMovie->videoWithInset : true;
    // The movie needs the pictures of the fixes it shows; the package gives
    // one per fix.
    QVector<int> indexes;
    if (mPackageType == InsetMov) {
        for (const InsetShowing& run : insetSchedule(mGpsTrack, mMovieLength))
            indexes.append(run.index);
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    } else {
        for (int i = 0; i < mGpsTrack.count(); ++i)
            indexes.append(i);
    }
    // Drawing is the slow part before the movie: the pictures are shared out
    // among threads, each with a renderer of its own, while this thread lets
    // the program's events run.
    const int workers = qMin(qBound(1, QThread::idealThreadCount(), 8), indexes.size());
    std::vector<VWorkerThreads::Job<bool>> jobs;
    for (int w = 0; w < workers; ++w) {
        QVector<int> share;
        // Pictures are shared out in turn: with 3 workers and 7 pictures, worker 0 gets entries 0,
        // 3 and 6.
        for (int k = w; k < indexes.size(); k += workers)
            share.append(indexes.at(k));
        // The jobs read mGpsTrack and mMapImageFolder through this, so all of them have been
        // waited for before either member changes.
        jobs.push_back(VWorkerThreads::async<bool>(QStringLiteral("inset pictures"), [=] {
            return mGpsTrack.saveInsetPictures(mMapImageFolder, share, metric, scale, speed, elevation, distance,
                                               withInset, kPictureFormat);
        }));
    }
    bool drawn = !jobs.empty();
    for (auto& job : jobs) {
        // Polls each job, running the program's events between polls.
        while (!job.waitFor(20))
            QCoreApplication::processEvents();
        // job.get() comes first, so every job is collected even after one has failed.
        drawn = job.get() && drawn;
    }
    if (!drawn)
        QLOG_WARN() << "InsetMovieGenerator: no inset pictures were made for" << mMoviePath;
    readInsetBounds();
}

void InsetMovieGenerator::readInsetBounds()
{
    if (mMapImageFolder.isEmpty())
        mMapImageFolder = mapImageDirectoryPath();
    // The pictures all have one size: the first in the folder tells it.
    const QStringList pictures =
        QDir(mMapImageFolder)
            .entryList(QStringList{kPictureBaseName + QStringLiteral("*.") + kPictureFormat}, QDir::Files, QDir::Name);
    if (pictures.isEmpty())
        return;
    const QImage picture(QDir(mMapImageFolder).filePath(pictures.first()));
    if (!picture.isNull())
        mInsetBounds = QRect(0, 0, picture.width(), picture.height());
}

QRect InsetMovieGenerator::getMovieBounds()
{
    Compose::SourceInfo info;
    if (!Compose::probeSource(mMoviePath, &info))
        return QRect();
    return QRect(0, 0, info.size.width(), info.size.height());
}

void InsetMovieGenerator::setInsetBounds(InsetLocationType corner)
{
    // Corner 1 keeps both margins. Corners 2 and 4 align the inset to the right edge, and 3 and 4
    // to the bottom. For example, a 1920-wide movie, a 400-wide inset and a 20 margin give left =
    // 1500.
    mInsetLeft = mHorizontalMargin;
    mInsetTop = mVerticalMargin;
    const QRect movie = getMovieBounds();
    // When the movie cannot be probed, the inset stays at the margins.
    if (movie.isEmpty())
        return;
    if (corner == 2 || corner == 4)
        mInsetLeft = movie.width() - mInsetBounds.width() - mHorizontalMargin;
    if (corner == 3 || corner == 4)
        mInsetTop = movie.height() - mInsetBounds.height() - mVerticalMargin;
}

int InsetMovieGenerator::createInsetMov(QString& resultPath)
{
    setInsetBounds(mMovie ? mMovie->insetPosition() : 1);
    if (mMapImageFolder.isEmpty())
        mMapImageFolder = mapImageDirectoryPath();
    const QString pattern =
        QDir::toNativeSeparators(mMapImageFolder + kPictureBaseName + QStringLiteral("%1.") + kPictureFormat);

    QDir().mkpath(dataLocation());
    mInsetMoviePath = dataLocation() + QStringLiteral("/movieWithInset.mov");
    // QFile::copy does not overwrite an existing file, so any earlier result is removed first.
    QFile::remove(mInsetMoviePath);
    if (!QFile::copy(mMoviePath, mInsetMoviePath)) {
        QLOG_ERROR() << "InsetMovieGenerator: could not copy" << mMoviePath << "to" << mInsetMoviePath;
        return kQComposeIoError;
    }
    resultPath = mInsetMoviePath;

    disposeOpenMovie();
    int rc = openMovie(mInsetMoviePath, nullptr);
    if (rc != 0)
        return rc;

    // Each fix's picture for as long as the track gives that fix, on the
    // pictures' time scale; a missing picture is stood in for by the one
    // before it.
    mPictureTrack = nullptr;
    const QVector<InsetShowing> runs = insetSchedule(mGpsTrack, mMovieLength);
    QString lastExisting;
    for (int r = 0; rc == 0 && r < runs.size(); ++r) {
        const InsetShowing& run = runs.at(r);
        const qint64 from = pictureUnits(run.startMs);
        const qint64 units = pictureUnits(run.endMs) - from;
        const bool last = r + 1 == runs.size();
        // Runs that round to no units are skipped, except the last, which always gets at least one
        // unit.
        if (units <= 0 && !last)
            continue;
        QString file = pictureName(pattern, run.index);
        // A missing file before any existing one is passed on as is, and loading it fails with 2.
        if (QFile::exists(file))
            lastExisting = file;
        else if (!lastExisting.isEmpty())
            file = lastExisting;
        // Half a unit over: the paste cuts its length to whole units.
        const double start = double(from) / Compose::kPictureTimeScale;
        // For example, a run of 3 units ends 3.5 units after its start.
        const double end = start + (double(qMax<qint64>(units, 1)) + 0.5) / Compose::kPictureTimeScale;
        rc = addInsetPictureFileToMovie(file, start, end, last);
        QCoreApplication::processEvents();
    }
    // A schedule with no runs leaves nothing pasted, so the result is 2.
    if (rc == 0 && runs.isEmpty())
        rc = 2;
    // The all-ones pointer tells closeMovie to save the generator's own open movie. The movie is
    // saved only when every paste succeeded, and a paste error takes precedence over the save's
    // result.
    const int saved = rc == 0 ? closeMovie(QString(), reinterpret_cast<void*>(~quintptr(0))) : rc;
    if (rc != 0)
        return rc;
    if (saved != 0)
        return saved;
    // The encoded movie holds a picture and a sound; the source's text
    // tracks (its GPS track) come over as they are.
    if (!Compose::copyTextTracks(mMoviePath, mInsetMoviePath)) {
        QLOG_ERROR() << "InsetMovieGenerator: the text tracks of" << mMoviePath << "were not copied.";
        return kQComposeIoError;
    }
    return 0;
}

int InsetMovieGenerator::addInsetPictureFileToMovie(QString& path, double start, double end, bool last)
{
    // The unique_ptr deletes the loaded picture when this call returns.
    std::unique_ptr<QImage> picture(getCGImageRefFromFile(path.toStdWString().c_str()));
    if (!picture)
        return 2;
    QComposeRecord record{};
    QComposePlacement placement{double(mInsetLeft), double(mInsetTop), -1, -1};
    record.movie = mOpenMovie;
    record.start = start;
    record.end = end;
    record.payload = picture.get();
    // A null track makes the paste create one. The track handed back is kept, so that later
    // pictures go onto the same track.
    record.track = mPictureTrack;
    record.insertFlag = last ? 1 : 0;
    record.opacity = mOpacity;
    record.placement = &placement;
    const int rc = iPastePictureIntoMovie(&record, nullptr);
    mPictureTrack = record.track;
    return rc;
}

int InsetMovieGenerator::openMovie(QString& path, void** movie)
{
    const QString native = QDir::toNativeSeparators(path);
    PathRecord open(native);
    const int rc = iOpenMovieForEdit(&open.record, nullptr);
    if (rc != 0)
        return rc;
    // A caller that passes a handle takes the opened movie; otherwise it replaces the generator's
    // own open movie.
    if (movie) {
        *movie = open.record.movie;
    } else {
        disposeOpenMovie();
        mOpenMovie = open.record.movie;
    }
    return 0;
}

int InsetMovieGenerator::closeMovie(const QString& path, void* movie)
{
    const QString target = QDir::toNativeSeparators(path.isEmpty() ? mInsetMoviePath : path);
    // Any other pointer, null included, is closed as given, and the generator's state is left
    // untouched.
    const bool own = movie == reinterpret_cast<void*>(~quintptr(0));
    PathRecord close(target);
    close.record.movie = own ? mOpenMovie : movie;
    const int rc = iCloseMovie(&close.record, nullptr);
    if (own) {
        // A movie that could not be saved is dropped with the generator's
        // next movie or the generator.
        if (rc == 0) {
            mOpenMovie = nullptr;
            mPictureTrack = nullptr;
        }
    }
    return rc;
}

int InsetMovieGenerator::createInsetZip(QString& resultPath)
{
    initComposeResources();
    resultPath.clear();
    const QString location = dataLocation();
    QDir().mkpath(location);
    const QString packagePath = location + QStringLiteral("/insetMovieContents.zip");
    const QString manifestPath = location + QStringLiteral("/insetFilesManifest.xml");
    if (mMapImageFolder.isEmpty())
        mMapImageFolder = mapImageDirectoryPath();

    const QDir folder(mMapImageFolder);
    const QStringList pictures =
        folder.entryList(QStringList{QStringLiteral("*.") + kPictureFormat}, QDir::Files, QDir::Name);

    const InsetLocationType corner = mMovie ? mMovie->insetPosition() : 1;
    // Corner numbers map to the same layout that setInsetBounds uses.
    const QString cornerName = corner == 4   ? QStringLiteral("bottomRight")
                               : corner == 3 ? QStringLiteral("bottomLeft")
                               : corner == 2 ? QStringLiteral("topRight")
                                             : QStringLiteral("topLeft");
    // The opacity is written as uppercase hexadecimal after a #.
    const QString opacity = QStringLiteral("#%1").arg(mOpacity, 0, 16).toUpper();
    // The first arg call fills the template's %1 to %9, and the corner name then fills the lowest
    // placeholder still left.
    const QString manifest = VStringUtils::readStringFromFile(QStringLiteral(":/insetFilesManifest.xml"))
                                 .arg(QStringLiteral("main.MOV"), kPictureBaseName, QString::number(pictures.size()),
                                      QString::number(mFrequency), QString::number(mInsetBounds.width()),
                                      QString::number(mInsetBounds.height()), QString::number(mHorizontalMargin),
                                      QString::number(mVerticalMargin), opacity)
                                 .arg(cornerName);
    if (!VStringUtils::writeStringToFile(manifestPath, manifest, false)) {
        QLOG_ERROR() << "InsetMovieGenerator: could not write" << manifestPath;
        return 4;
    }

    // Any earlier package is removed, so a failed run leaves none behind.
    QFile::remove(packagePath);
    // The package appears only when complete.
    QSaveFile package(packagePath);
    if (!package.open(QIODevice::WriteOnly))
        return 4;
    QuaZip zip(&package);
    // The archive ends with the commit below, never with a plain close.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate)) {
        package.cancelWriting();
        return 4;
    }
    // Set before the entries are written; fail() clears it again.
    resultPath = packagePath;

    QList<QPair<QString, QString>> entries;
    entries.append({manifestPath, QFileInfo(manifestPath).fileName()});
    entries.append({mMoviePath, QStringLiteral("main.MOV")});
    for (const QString& name : pictures)
        entries.append({folder.filePath(name), QStringLiteral("mapImages/") + name});

    // Closes the archive, discards the temporary file, makes sure no package is left and returns
    // the package error 4.
    auto fail = [&](const QString& why) {
        QLOG_ERROR() << "InsetMovieGenerator: the package failed:" << why;
        zip.close();
        package.cancelWriting();
        package.commit(); // drops the temporary file
        QFile::remove(packagePath);
        resultPath.clear();
        return 4;
    };
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (const auto& entry : entries) {
        QCoreApplication::processEvents();
        QFile input(entry.first);
        if (!input.open(QIODevice::ReadOnly))
            return fail(entry.first + QStringLiteral(" cannot be read"));
        QuaZipFile output(&zip);
        // QuaZipNewInfo takes the entry's time from the source file, and each entry is deflated at
        // the default level.
        if (!output.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.second, entry.first), nullptr, 0, Z_DEFLATED,
                         Z_DEFAULT_COMPRESSION))
            return fail(entry.second + QStringLiteral(" cannot be added"));
        for (;;) {
            const qint64 read = input.read(buffer.data(), kChunk);
            if (read < 0) {
                output.close();
                return fail(entry.first + QStringLiteral(" cannot be read"));
            }
            if (read == 0)
                break;
            if (output.write(buffer.constData(), read) != read) {
                output.close();
                return fail(entry.second + QStringLiteral(" cannot be written"));
            }
            QCoreApplication::processEvents();
        }
        output.close();
        // The close can still fail while writing the entry's end, so its zip error is checked.
        if (output.getZipError() != ZIP_OK)
            return fail(entry.second + QStringLiteral(" cannot be written"));
    }
    zip.close();
    // Closing the zip writes the archive's directory; only then is the file flushed and committed
    // under its final name.
    if (zip.getZipError() != ZIP_OK || !package.flush() || !package.commit())
        return fail(QStringLiteral("the archive cannot be finished"));
    return 0;
}

void InsetMovieGenerator::createTestImages()
{
    initComposeResources();
    if (mMapImageFolder.isEmpty())
        mMapImageFolder = mapImageDirectoryPath();
    QDir().mkpath(mMapImageFolder);
    // Copies the seven bundled test maps into the map folder, skipping any that do not load.
    for (int n = 1; n <= 7; ++n) {
        const QImage picture(QStringLiteral(":/qcompose/testMapImages/staticMap%1.png").arg(n));
        if (!picture.isNull())
            picture.save(mMapImageFolder + QStringLiteral("staticMap%1.").arg(n) + kPictureFormat);
    }
}

int InsetMovieGenerator::initMovieGenerator()
{
    // The flag is set before initialization, whatever its result.
    sInitialized = true;
    return iInitializeQCompose();
}

int InsetMovieGenerator::terminateMovieGenerator()
{
    return iTerminateQCompose();
}

bool InsetMovieGenerator::movieGeneratorInitialized()
{
    return sInitialized;
}

// Extracts seconds 0.5 to 3.0 of the source into a new movie at the target path.
int InsetMovieGenerator::test_Extract_Selection(QString& sourcePath, QString& targetPath)
{
    PathRecord source(sourcePath);
    source.record.start = 0.5;
    source.record.end = 3.0;
    PathRecord target(targetPath);
    target.record.start = 0.0;
    int rc = iOpenMovieForEdit(&source.record, nullptr);
    if (rc == 0) {
        rc = iCreateEmptyMovie(&target.record);
        if (rc == 0) {
            rc = iExtractSourceSelectionIntoTargetMovie(&source.record, &target.record, nullptr);
            if (rc == 0)
                rc = iCloseMovie(&target.record, nullptr);
            // A target that got nothing is not left behind empty.
            if (rc != 0 && QFileInfo(targetPath).size() == 0)
                QFile::remove(targetPath);
            iDisposeMovie(&target.record);
        }
        // The source file is not saved again: it keeps its range.
        iDisposeMovie(&source.record);
    }
    return rc;
}
