#include "GpsViewFixtures.h"
#include "../autosession/WaitingImportFactory.h"
#include "../gps/ReceiverNmea.h"

#include <AutoSession.h>
#include <AutoSessionModule.h>
#include <AutoSessionRunner.h>
#include <AutoSessionTask.h>
#include <BoxFileWriter.h>
#include <GPSEditorDialog.h>
#include <GPSEditorDialogHelp.h>
#include <GPSEditorDialogModule.h>
#include <MapGPSWidget.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MoviePlayerView.h>
#include <MwOrdinaryUser.h>
#include <MwSmallFileSystem.h>
#include <MwTestSupport.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>
#include <StagedMovie.h>
#include <VApplication.h>
#include <VEventTracker.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VObjectMetadata.h>
#include <VScriptQueue.h>

#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace
{
// A disk that takes no writes.
class RefusingWriter : public MovieBoxes::PosixBoxFileWriter
{
public:
    bool writeAt(qint64, const QByteArray&) override
    {
        mError = QStringLiteral("disk full");
        return false;
    }
};

// Lock/unlock cycles: the movie's time in milliseconds and the fix lined up with it.
using Cycles = QList<QPair<int, int>>;

const QDateTime kFixStart(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC);

// n fixes a second (or secondsApart) apart, the latitude rising by 0.001
// degrees a fix.
void writeGpx(const QString& path, int n, double latitude, int secondsApart = 1)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n");
    for (int i = 0; i < n; ++i)
        file.write(QStringLiteral("<trkpt lat=\"%1\" lon=\"8.0\"><ele>400</ele><time>%2</time></trkpt>\n")
                       .arg(latitude + i * 0.001, 0, 'f', 6)
                       .arg(kFixStart.addSecs(i * secondsApart).toString(Qt::ISODate))
                       .toLatin1());
    file.write("</trkseg></trk></gpx>\n");
}

QVector<MediaFixtures::Sample> rmcSamples(int n, double latitude)
{
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < n; ++i)
        samples.append({MediaFixtures::rmc(kFixStart.addSecs(i), latitude + i * 0.001, 8.0) + "\n", 1000});
    return samples;
}

// A QuickTime movie of `seconds` seconds at 10 frames a second whose GPS text
// track begins with `cold` one-second samples without a time (a GPS cold
// start), followed by `fixes` fixes a second apart from kFixStart, the
// latitude rising by 0.001 degrees a fix. Muxed by the ffmpeg program from
// subtitles, so no code of the program writes it.
bool makeColdStartMovie(const QString& path, int seconds, int cold, int fixes, double latitude)
{
    const QString srt = path + QStringLiteral(".srt");
    {
        QFile file(srt);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        auto stamp = [](int s) { return QTime(0, 0).addSecs(s).toString("hh:mm:ss").toLatin1() + ",000"; };
        for (int i = 0; i < cold + fixes; ++i) {
            const QByteArray text = i < cold ? MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N")
                                             : MediaFixtures::rmc(kFixStart.addSecs(i - cold),
                                                                  latitude + (i - cold) * 0.001, 8.0);
            file.write(QByteArray::number(i + 1) + "\n" + stamp(i) + " --> " + stamp(i + 1) + "\n" + text + "\n\n");
        }
    }
    return MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-i", srt, "-frames:v",
                                  QString::number(seconds * 10), "-c:v", "libx264", "-preset", "ultrafast", "-bf",
                                  "0", "-g", "10", "-pix_fmt", "yuv420p", "-c:s", "mov_text", path});
}

// The GPS track of a movie file as the movie media read it.
std::unique_ptr<VGpsTrack> fileTrack(const QString& path)
{
    auto track = std::make_unique<VGpsTrack>();
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media->open(path, false))
        return nullptr;
    if (media->containsTextTrack(TextTrackTypeNmea))
        media->loadGpsTrack(track.get());
    media->close();
    return track;
}

// What a modal dialog or box was asked; for the help, its shown steps as
// "number: text".
struct Asked
{
    QString kind;
    QString title;
    QString text;
    QStringList steps;
    int icon = -1; // a message box's QMessageBox::Icon
};

QStringList shownSteps(const GPSEditorDialogHelp& help)
{
    const Ui_GPSEditDialogHelp& ui = help.form();
    const QList<QPair<QLabel*, QLabel*>> steps = {{ui.mGPSEditorHelpCaption1, ui.mGPSEditorHelpText1},
                                                 {ui.mGPSEditorHelpCaption2, ui.mGPSEditorHelpText2},
                                                 {ui.mGPSEditorHelpCaption3, ui.mGPSEditorHelpText3},
                                                 {ui.mGPSEditorHelpCaption4, ui.mGPSEditorHelpText4}};
    QStringList shown;
    for (const auto& step : steps) {
        if (!step.first->isHidden() && !step.second->parentWidget()->isHidden())
            shown << step.first->text() + QStringLiteral(": ") + step.second->text();
    }
    return shown;
}

// The instant of the fix a map was last told to mark (its "setMarker" call,
// run in the page or waiting for it); -1 before any.
class MarkerLog
{
public:
    explicit MarkerLog(MapGPSWidget* map)
    {
        auto* queue = map->findChild<VScriptQueue*>();
        if (!queue)
            return;
        // Calls that waited for the page run again in order once it is
        // ready: the last call seen is always the marker's place.
        QObject::connect(queue, &VScriptQueue::queued, &mContext, [this](const QString& s) { take(s); });
        QObject::connect(queue, &VScriptQueue::evaluated, &mContext, [this](const QString& s) { take(s); });
    }
    int instant = -1;

private:
    void take(const QString& script)
    {
        static const QString prefix = QStringLiteral("setMarker(");
        if (script.startsWith(prefix))
            instant = ReceiverNmea::instantAt(script.mid(prefix.size()).section(QLatin1Char(','), 0, 0).toDouble());
    }
    QObject mContext;
};

// The instant of the fix a movie's track shows at a movie time: the fix
// whose sample starts nearest to it (the earlier of two), -1 for none.
int savedInstantAt(const VGpsTrack& track, qint64 ms)
{
    int found = -1;
    for (int i = 0; i < track.count(); ++i) {
        const qint64 d = qAbs(track.at(i).mediaTime().timeInMilliSeconds() - ms);
        if (found < 0 || d < qAbs(track.at(found).mediaTime().timeInMilliSeconds() - ms))
            found = i;
    }
    return found < 0 ? -1 : ReceiverNmea::instantAt(track.at(found).latitude());
}
} // namespace

// The editor as the main window opens it (shown, then given the movie),
// with its player, its movie scrubber and that scrubber's play button.
struct EditorOnMovie
{
    explicit EditorOnMovie(VMovie* movie)
    {
        dialog.show();
        dialog.init(movie, QString(), GPSEditorDialog::AlignMode);
        player = dialog.moviePlayer();
        scrubber = dialog.movieScrubber();
        play = scrubber ? scrubber->findChild<QToolButton*>(QStringLiteral("mPlayPauseButton")) : nullptr;
        length = dialog.movieLength();
    }
    bool valid() const { return player && scrubber && play && length > 2.0f; }

    GPSEditorDialog dialog;
    MoviePlayerView* player = nullptr;
    ScrubberWidget* scrubber = nullptr;
    QToolButton* play = nullptr;
    float length = 0.0f;
};

class TestGpsEditorDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir mDir;

    // A library movie of 30 frames at 10 per second, with no GPS track.
    VMovie* movieWithoutTrack(QObject* owner)
    {
        const QString path = mDir.filePath(QStringLiteral("plain.mp4"));
        if (!QFile::exists(path) && !MediaFixtures::makeVideo(path, 30))
            return nullptr;
        auto* movie = new VMovie(owner);
        if (!movie->load(path))
            return nullptr;
        return movie;
    }

    // The same movie with a track of twenty fixes a second apart (or n
    // fixes at the given rate).
    VMovie* movieWithTrack(QObject* owner, int n = 20, int hertz = 1)
    {
        VMovie* movie = movieWithoutTrack(owner);
        if (!movie)
            return nullptr;
        QVector<GpsViewFixtures::Fix> fixes;
        for (int i = 0; i < n; ++i)
            fixes.append({double(i) / hertz, 5.0, 300.0, 5.0 * i, 1.0});
        VGpsTrack* track = movie->gpsTrack(true);
        GpsViewFixtures::fillTrack(*track, fixes);
        track->setValidDataCounts();
        return movie;
    }

    // A copy of the plain movie under a new name, with a GPS text track of
    // n fixes one second apart when n is positive. Loaded as a library movie.
    VMovie* movieFile(QObject* owner, const QString& name, int fixes, double latitude = 48.1)
    {
        if (!movieWithoutTrack(owner))
            return nullptr;
        const QString path = mDir.filePath(name);
        if (!QFile::copy(mDir.filePath(QStringLiteral("plain.mp4")), path))
            return nullptr;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        if (fixes > 0 && !MediaFixtures::addTextTrack(path, rmcSamples(fixes, latitude), 1000))
            return nullptr;
        auto* movie = new VMovie(owner);
        if (!movie->load(path))
            return nullptr;
        return movie;
    }

    // A shown editor for the movie into which a GPX file of twenty fixes at
    // latitude 47 was imported; null when the import did not take.
    GPSEditorDialog* editorWithImportedTrack(VMovie* movie, const QString& gpx)
    {
        writeGpx(gpx, 20, 47.0);
        auto* dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        mChosenFiles = QStringList{gpx};
        dialog->form().browseButton->click();
        if (dialog->gpsTrack().count() == 20)
            return dialog;
        delete dialog;
        return nullptr;
    }

    // The files of a library movie on a small disk of its own, and what an
    // editor save over its track left.
    struct DiskSave
    {
        QString folder;
        QString movie;
        QString gps;
        QString xmp;
        QMap<QString, QByteArray> before; // every file of the disk before the save
        QStringList boxes;                // the boxes after the overwrite question
    };

    // Every file below a folder with its bytes; the disk's filler left out.
    static QMap<QString, QByteArray> filesBelow(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFileInfo(file).fileName() != QLatin1String(".filler"))
                files.insert(file, MediaFixtures::fileBytes(file));
        }
        return files;
    }

    // The GPS saves on a disk that fills share one helper: a library movie
    // of the given length on the disk, with a track of 3 fixes at 48.1 in
    // its file, its track side-car and its side-car XML, is given a new
    // track (a fix a second from 47.0) by an editor save. Before the save
    // the disk is filled to leave pagesFree pages of 4096 bytes; with -1 it
    // fills once the movie file took the new track. The disk has its room
    // back afterwards.
    bool saveOnASmallDisk(MwTest::SmallFileSystem& disk, QObject* owner, int pagesFree, DiskSave* save,
                          int seconds = 3)
    {
        save->folder = disk.folder();
        // A movie of the given length whose file holds the old track.
        const QString path = disk.folder() + QStringLiteral("/Ride.mp4");
        if (!MediaFixtures::makeVideo(path, seconds * 10)
            || !MediaFixtures::addTextTrack(path, rmcSamples(3, 48.1), 1000))
            return false;
        auto* movie = new VMovie(owner);
        if (!movie->load(path) || !movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()))
            return false;
        movie->setLength(movie->lengthInMilliSeconds(true), false);
        if (!movie->save())
            return false;
        save->movie = movie->path();
        save->gps = movie->metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource);
        save->xmp = movie->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        if (!QFileInfo(save->gps).size() || !QFileInfo::exists(save->xmp))
            return false;
        // The new track, a fix a second for the whole movie.
        const QString gpx = mDir.filePath(QStringLiteral("%1.gpx").arg(++mFiles));
        writeGpx(gpx, seconds + 1, 47.0);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        mChosenFiles = QStringList{gpx};
        dialog->form().browseButton->click();
        if (dialog->gpsTrack().count() != seconds + 1) {
            delete dialog;
            return false;
        }
        save->before = filesBelow(disk.folder());
        bool filled = pagesFree < 0 ? false : disk.fillLeavingPages(pagesFree);
        if (pagesFree < 0)
            VMovie::setAfterMovieFileWriteForTesting([&] { filled = disk.fill(); });
        auto unhook = qScopeGuard([&] {
            VMovie::setAfterMovieFileWriteForTesting({});
            disk.free();
        });
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        save->boxes = boxTexts();
        if (!QTest::qWaitFor([&] { return dialog.isNull(); }, 5000) || save->boxes.value(0) != mOverwriteQuestion)
            return false;
        save->boxes.removeFirst();
        return filled;
    }

    // A save told saved wrote every file it changes: the movie file, its
    // track side-car and its side-car XML (which names the track side-car)
    // hold the new track, and so does a restart. A save not told saved is
    // refused: the side-cars stay as they were, byte for byte, and the movie
    // file holds the track it had. Nothing else is left on the disk.
    static void checkAllOrNothing(const DiskSave& save)
    {
        QCOMPARE(save.boxes.size(), 1);
        const QString box = save.boxes.first();
        const bool saved = box.startsWith(QLatin1String("The GPS track was saved successfully."));
        if (!saved) {
            QVERIFY2(box.startsWith(QLatin1String("The GPS track was not saved: "))
                         && box.endsWith(QLatin1String(" The movie keeps the track it had.")),
                     qPrintable(box));
            QMap<QString, QByteArray> after = filesBelow(save.folder);
            QMap<QString, QByteArray> before = save.before;
            QCOMPARE(after.keys(), before.keys());
            // The movie file's own track may have been put back in its place.
            after.remove(save.movie);
            before.remove(save.movie);
            QCOMPARE(after, before);
            const std::unique_ptr<VGpsTrack> kept = fileTrack(save.movie);
            QVERIFY(kept);
            QCOMPARE(kept->count(), 3);
            QVERIFY(qAbs(kept->at(0).latitude() - 48.1) < 1e-5);
            return;
        }
        QCOMPARE(filesBelow(save.folder).keys(), save.before.keys());
        const std::unique_ptr<VGpsTrack> inFile = fileTrack(save.movie);
        QVERIFY(inFile && inFile->count() >= 2);
        QVERIFY(qAbs(inFile->at(0).latitude() - 47.0) < 1e-3);
        VGpsTrack sideCar;
        QVERIFY(sideCar.load(save.gps, QStringLiteral("nmea-raw")));
        QCOMPARE(sideCar.count(), inFile->count());
        QVERIFY(qAbs(sideCar.at(0).latitude() - 47.0) < 1e-3);
        QVERIFY(MediaFixtures::fileBytes(save.xmp).contains("<Gps "));
        VMovie restarted;
        QVERIFY(restarted.load(save.movie));
        restarted.instantiateMetadata(true);
        QVERIFY(qAbs(restarted.latitude() - 47.0) < 1e-3);
        QVERIFY(restarted.metadata(kMetadataType_Gps));
        QCOMPARE(restarted.metadata(kMetadataType_Gps)->path(kMetadataPathType_Resource), save.gps);
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(restarted.gpsTrack()->count(), inFile->count());
    }

    QList<Asked> mAsked;
    int mFileDialogs = 0;
    int mFiles = 0; // numbers the fixture files of table rows
    std::unique_ptr<AutoSessionModule> mSessionModule;
    int mOverwriteAnswer = QMessageBox::No;
    QStringList mChosenFiles;
    const QString mOverwriteQuestion =
        QStringLiteral("The movie already has GPS data associated with it.  Do you want to overwrite it?");

    int helpRuns() const
    {
        int runs = 0;
        for (const Asked& asked : mAsked)
            runs += asked.kind == QLatin1String("GPSEditorDialogHelp") ? 1 : 0;
        return runs;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Asked& asked : mAsked) {
            if (asked.kind == QLatin1String("QMessageBox"))
                texts << asked.text;
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Before more threads start: read-only mounts need a mount
        // namespace of this process's own.
        MwTest::privateMounts();
        QVERIFY(mDir.isValid());
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
        mSessionModule = std::make_unique<AutoSessionModule>(nullptr, nullptr);
        mSessionModule->setFactory(std::make_unique<SessionTest::WaitingImportFactory>());
    }

    // Every dialog and box is answered and recorded; the overwrite question
    // gets the answer the test chose, the file dialog its chosen files.
    void init()
    {
        mAsked.clear();
        mOverwriteAnswer = QMessageBox::No;
        mChosenFiles.clear();
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            Asked asked{request.kind, request.title, request.text, {}};
            if (auto* help = qobject_cast<GPSEditorDialogHelp*>(request.dialog))
                asked.steps = shownSteps(*help);
            if (auto* box = qobject_cast<QMessageBox*>(request.dialog))
                asked.icon = int(box->icon());
            mAsked << asked;
            if (request.text == mOverwriteQuestion)
                return mOverwriteAnswer;
            return request.kind == QLatin1String("QMessageBox") ? int(QMessageBox::Ok) : int(QDialog::Accepted);
        });
        mFileDialogs = 0;
        VModalResponder::setFileResponder([this](const VModalResponder::FileRequest&) {
            ++mFileDialogs;
            return mChosenFiles;
        });
    }

    void cleanup()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        StagedMovie::setWriterFactoryForTests(nullptr);
        delete app->autoSession();
        app->setAutoSession(nullptr);
    }

    void helpShowsTheStepsOfTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("steps");
        const QString open = QStringLiteral("Open a GPS track file (GPX) on your computer");
        const QString unlock =
            QStringLiteral("Play your movie to a recognizable point and click the 'GPS Locked' button to unlock it ");
        const QString lock = QStringLiteral(
            "Advance the GPS track to the corresponding point and click the 'GPS Unlocked' button to lock it");
        const QString save = QStringLiteral("Save it");
        const QStringList three{"1: " + unlock, "2: " + lock, "3: " + save};
        QTest::newRow("align") << 0 << QStringLiteral("Help - Align GPS Data") << three;
        QTest::newRow("import") << 1 << QStringLiteral("Help - Import GPS Data")
                                << QStringList{"1: " + open, "2: " + unlock, "3: " + lock, "4: " + save};
        QTest::newRow("edit") << 2 << QStringLiteral("Help - GPS Data Editor") << three;
        QTest::newRow("other") << 9 << QStringLiteral("Help - GPS Data Editor") << three;
    }

    void helpShowsTheStepsOfTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QStringList, steps);
        GPSEditorDialogHelp help(nullptr, GPSEditorDialog::DialogMode(mode));
        QCOMPARE(help.objectName(), QStringLiteral("GPSEditDialogHelp"));
        QCOMPARE(help.windowTitle(), title);
        QCOMPARE(help.windowModality(), Qt::WindowModal);
        QCOMPARE(shownSteps(help), steps);
        // The pictured buttons only show what the editor's look like.
        QVERIFY(!help.form().pushButton->isEnabled());
        QVERIFY(!help.form().pushButton_2->isEnabled());
        QVERIFY(!help.form().label_9->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!help.form().label_12->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(help.form().okButton->text(), QStringLiteral("Close"));
        help.show();
        help.form().okButton->click();
        QCOMPARE(help.result(), int(QDialog::Accepted));
        QVERIFY(help.isHidden());
    }

    // The step texts wrap: the help opens at a size that shows each of them
    // whole, in the program's fonts too, and cannot be made so small that
    // one is cut mid-line.
    void helpShowsItsTextsWhole_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("styled");
        QTest::newRow("align") << 0 << false;
        QTest::newRow("import") << 1 << false;
        QTest::newRow("align, module style sheet") << 0 << true;
        QTest::newRow("import, module style sheet") << 1 << true;
    }
    void helpShowsItsTextsWhole()
    {
        QFETCH(int, mode);
        QFETCH(bool, styled);
        if (styled) {
            GPSEditorDialogModule module(nullptr, nullptr);
            qApp->setStyleSheet(module.styleSheet());
            QVERIFY(qApp->styleSheet().contains(QLatin1String("mGPSEditorHelpText1")));
        }
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        GPSEditorDialogHelp help(nullptr, GPSEditorDialog::DialogMode(mode));
        const Ui_GPSEditDialogHelp& ui = help.form();
        const QList<QLabel*> texts{ui.mGPSEditorHelpText1, ui.mGPSEditorHelpText2, ui.mGPSEditorHelpText3,
                                   ui.mGPSEditorHelpText4};
        auto cut = [&]() {
            QStringList found;
            for (QLabel* text : texts) {
                if (!text->isVisible())
                    continue;
                const int needed = text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height();
                if (text->height() < needed || text->width() < text->minimumSizeHint().width())
                    found << QStringLiteral("%1 (%2x%3, needs %4)")
                                 .arg(text->objectName())
                                 .arg(text->width())
                                 .arg(text->height())
                                 .arg(needed);
            }
            return found.join(QStringLiteral(", "));
        };
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QVERIFY(help.width() >= 465 && help.height() >= 273);
        QVERIFY2(cut().isEmpty(), qPrintable(QStringLiteral("opened at %1x%2: ").arg(help.width()).arg(help.height())
                                             + cut()));
        // Made as small as it goes.
        help.resize(1, 1);
        QTRY_COMPARE(help.size(), help.minimumSize());
        QVERIFY2(cut().isEmpty(), qPrintable(QStringLiteral("at %1x%2: ").arg(help.width()).arg(help.height()) + cut()));
    }

    void formHasItsPartsAndStartsLocked()
    {
        GPSEditorDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("GPSEditDialog"));
        QCOMPARE(dialog.windowModality(), Qt::WindowModal);
        QVERIFY(dialog.gpsLocked());
        QVERIFY(dialog.form().mProgressBar->isHidden());
        QCOMPARE(dialog.form().browseButton->text(), QStringLiteral("Open GPS File..."));
        QCOMPARE(dialog.widget(), &dialog);
        QVERIFY(dialog.isQDialogExtended());
        QCOMPARE(dialog.VSubView::type(), SubViewGpsEditor);
    }

    void movieScrubberValuesStandForTheMovieTimeLine_data()
    {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<float>("length");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("value");
        QTest::newRow("movie scrubber") << 1.5f << 3.0f << qint64(3000) << qint64(1500);
        QTest::newRow("end") << 3.0f << 3.0f << qint64(3000) << qint64(3000);
        QTest::newRow("truncated") << 1.0f << 3.0f << qint64(1000) << qint64(333);
        QTest::newRow("no movie length") << 1.0f << 0.0f << qint64(1000) << qint64(0);
    }

    void movieScrubberValuesStandForTheMovieTimeLine()
    {
        QFETCH(float, seconds);
        QFETCH(float, length);
        QFETCH(qint64, total);
        QFETCH(qint64, value);
        QCOMPARE(GPSEditorDialog::scrubberValueFor(seconds, length, total), value);
        if (length > 0.0f)
            QVERIFY(qAbs(GPSEditorDialog::timeForScrubberValue(value, length, total) - seconds) < 0.01f);
        QCOMPARE(GPSEditorDialog::timeForScrubberValue(value, length, 0), 0.0f);
    }

    // The track scrubber counts the track's own time: a map time t shows the
    // fix of media time t + offset, which is the scrubber's value, whatever
    // the movie's length; values stay within the track.
    void trackScrubberValuesAreTheTrackTime_data()
    {
        QTest::addColumn<float>("mapSeconds");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("value");
        QTest::newRow("no offset") << 5.0f << qint64(0) << qint64(24000) << qint64(5000);
        QTest::newRow("past a short movie") << 20.0f << qint64(0) << qint64(24000) << qint64(20000);
        QTest::newRow("later fix at the movie's start") << 0.0f << qint64(12000) << qint64(24000) << qint64(12000);
        QTest::newRow("earlier fix") << 3.25f << qint64(-1250) << qint64(24000) << qint64(2000);
        QTest::newRow("milliseconds") << 1.234f << qint64(0) << qint64(24000) << qint64(1234);
        QTest::newRow("before the track") << 0.5f << qint64(-2000) << qint64(24000) << qint64(0);
        QTest::newRow("after the track") << 20.0f << qint64(5000) << qint64(24000) << qint64(24000);
        QTest::newRow("empty track") << 1.0f << qint64(0) << qint64(0) << qint64(0);
    }

    void trackScrubberValuesAreTheTrackTime()
    {
        QFETCH(float, mapSeconds);
        QFETCH(qint64, offset);
        QFETCH(qint64, total);
        QFETCH(qint64, value);
        QCOMPARE(GPSEditorDialog::trackScrubberValueFor(mapSeconds, offset, total), value);
        if (value > 0 && value < total)
            QVERIFY(qAbs(GPSEditorDialog::mapTimeForTrackScrubberValue(value, offset) - mapSeconds) < 0.0005f);
    }

    void movieWithoutTrackOpensOnTheEmptyMapPage()
    {
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Import GPS Data"));
        QVERIFY(dialog->moviePlayer() && dialog->mapWidget() && dialog->movieScrubber() && dialog->mapScrubber());
        QCOMPARE(dialog->form().mapStack->currentIndex(), 0);
        QVERIFY(!dialog->form().saveButton->isEnabled());
        QVERIFY(!dialog->form().resetTrackButton->isEnabled());
        QVERIFY(!dialog->form().syncButton->isEnabled());
        QVERIFY(dialog->mapScrubber()->isHidden());
        QVERIFY(dialog->form().browseButton->isHidden());
        QVERIFY(qAbs(dialog->movieLength() - 3.0f) < 0.2f);
        QCOMPARE(dialog->movieScrubber()->totalTime(), qint64(dialog->movieLength() * 1000.0f));
        QCOMPARE(dialog->form().syncButton->toolTip(), QStringLiteral("Unlock GPS from Movie"));

        // The help ran once, for the import.
        QCOMPARE(helpRuns(), 1);
        QCOMPARE(mAsked.first().title, QStringLiteral("Help - Import GPS Data"));
        QCOMPARE(mAsked.first().steps.size(), 4);
        dialog->form().helpButton->click();
        QCOMPARE(helpRuns(), 2);

        // The dialog goes away once hidden.
        dialog->hide();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    void lockingTakesTheOffsetBetweenMapAndMovie_data()
    {
        QTest::addColumn<float>("mapTime");
        QTest::addColumn<float>("movieTime");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("map later") << 1.5f << 1.0f << qint64(500);
        QTest::newRow("map earlier") << 0.6f << 1.0f << qint64(-400);
        QTest::newRow("same") << 2.0f << 2.0f << qint64(0);
    }

    void lockingTakesTheOffsetBetweenMapAndMovie()
    {
        QFETCH(float, mapTime);
        QFETCH(float, movieTime);
        QFETCH(qint64, offset);
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::AlignMode);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        QVERIFY(!dialog.gpsLocked());
        QCOMPARE(dialog.form().syncButton->toolTip(), QStringLiteral("Lock GPS with Movie"));
        QVERIFY(!dialog.form().saveButton->isEnabled());
        QVERIFY(!dialog.form().browseButton->isEnabled());
        dialog.mapWidget()->setMediaTime(mapTime);
        QVERIFY(dialog.moviePlayer()->setCurrentMovieTimeInSeconds(movieTime));
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        QVERIFY(dialog.gpsLocked());
        QCOMPARE(dialog.gpsTrack().mediaTimeOffset(), offset);
        QVERIFY(dialog.form().saveButton->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onResetTrack"));
        QCOMPARE(dialog.gpsTrack().mediaTimeOffset(), qint64(0));
    }

    void lockedSidesMoveTogetherUnlockedAlone()
    {
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        QCOMPARE(dialog.form().mapStack->currentIndex(), 1);
        QCOMPARE(dialog.form().mGpsEditorGpsTrackCaptionLabel->text(), QStringLiteral("Movie's GPS Data Track"));
        QVERIFY(dialog.form().saveButton->isEnabled());
        QVERIFY(dialog.form().syncButton->isEnabled());
        QVERIFY(!dialog.mapScrubber()->isHidden());
        const qint64 trackTotal = dialog.mapScrubber()->totalTime();
        QCOMPARE(trackTotal, qint64(19000));
        const float length = dialog.movieLength();
        QVERIFY(length > 2.0f);

        // Locked: the track scrubber is the track's time; the map shows the
        // fix of that time (the one at 2 s for 2.5 s), the movie goes to the
        // same time and stays at its end for fixes past it.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMapScrubberChanged", Q_ARG(qint64, qint64(2500))));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - 2.0f) < 0.15f);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - 2.0f) < 0.01f);
        // The scrubber keeps its value in its own steps.
        QVERIFY(qAbs(dialog.movieScrubber()->currentValue() - 2000) <= 2);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMapScrubberChanged", Q_ARG(qint64, trackTotal)));
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - 19.0f) < 0.01f);
        QVERIFY(dialog.moviePlayer()->currentMovieTimeInSeconds() > length - 0.2f);
        QVERIFY(dialog.movieScrubber()->currentValue() <= dialog.movieScrubber()->totalTime());
        // The movie playing moves the track scrubber to its own time.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMovieTimeChanged", Q_ARG(float, 2.0f)));
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue() - 2000) <= 4);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - 2.0f) < 0.01f);

        // Unlocked: each side moves alone.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        const float movieBefore = dialog.moviePlayer()->currentMovieTimeInSeconds();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMapScrubberChanged", Q_ARG(qint64, qint64(4000))));
        QCOMPARE(dialog.moviePlayer()->currentMovieTimeInSeconds(), movieBefore);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - 4.0f) < 0.01f);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMovieScrubberChanged", Q_ARG(qint64, qint64(1000))));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - 1.0f) < 0.15f);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - 4.0f) < 0.01f);
    }

    // The user's pause of a playing movie (the pause button, a step button,
    // unlocking) leaves the movie scrubber and the locked map where the
    // picture stopped, not where the last position report saw it; a lock
    // right after an unlock keeps the offset.
    void pauseLeavesTheViewsWhereThePictureStopped_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pause button") << QStringLiteral("onMovieScrubberPauseClicked");
        QTest::newRow("step back") << QStringLiteral("onMovieScrubberStepBackButtonClicked");
        QTest::newRow("step forward") << QStringLiteral("onMovieScrubberStepForwardButtonClicked");
        QTest::newRow("unlock") << QStringLiteral("onSyncButton");
    }

    void pauseLeavesTheViewsWhereThePictureStopped()
    {
        QFETCH(QString, how);
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        dialog.show();
        QVERIFY(dialog.gpsLocked());
        MoviePlayerView* player = dialog.moviePlayer();
        QSignalSpy reported(player, &MoviePlayerView::movieTimeChanged);
        QVERIFY(player->play());
        QTRY_VERIFY_WITH_TIMEOUT(reported.count() >= 2 && player->currentMovieTimeInSeconds() > 0.3f, 10000);
        QVERIFY(player->isPlaying());
        QVERIFY(QMetaObject::invokeMethod(&dialog, how.toLatin1().constData()));
        QVERIFY(!player->isPlaying());
        const float t = player->currentMovieTimeInSeconds();
        const float length = dialog.movieLength();
        ScrubberWidget* scrubber = dialog.movieScrubber();
        QVERIFY2(qAbs(scrubber->currentValue() - GPSEditorDialog::scrubberValueFor(t, length, scrubber->totalTime())) <= 1,
                 qPrintable(QStringLiteral("scrubber %1, movie %2 s").arg(scrubber->currentValue()).arg(t)));
        QVERIFY2(qAbs(dialog.mapWidget()->mediaTime() - t) < 0.001f,
                 qPrintable(QStringLiteral("map %1 s, movie %2 s").arg(dialog.mapWidget()->mediaTime()).arg(t)));
        if (how == QLatin1String("onSyncButton")) {
            QVERIFY(!dialog.gpsLocked());
            QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
            QVERIFY(dialog.gpsLocked());
            QCOMPARE(dialog.gpsTrack().mediaTimeOffset(), qint64(0));
        }
    }

    // The editor's player loops: played past its end, the movie starts
    // again and plays on, and the play button goes on showing Pause.
    void playerLoopsPastTheEnd()
    {
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        EditorOnMovie editor(movie);
        QVERIFY(editor.valid());
        MoviePlayerView* player = editor.player;
        ScrubberWidget* scrubber = editor.scrubber;
        QVERIFY(player->loop());
        QSignalSpy ends(player, &MoviePlayerView::playingStoppedAtEnd);
        QSignalSpy reported(player, &MoviePlayerView::movieTimeChanged);
        QVERIFY(player->setCurrentMovieTimeInSeconds(editor.length - 0.5f));

        QTest::mouseClick(editor.play, Qt::LeftButton);
        QVERIFY(scrubber->isPlaying());
        QVERIFY(player->isPlaying());
        // A report near the end, then one near the start.
        const auto reportedAfterEnd = [&] {
            bool nearEnd = false;
            for (const QList<QVariant>& report : reported) {
                const float t = report.at(0).toFloat();
                if (t >= editor.length - 0.3f)
                    nearEnd = true;
                else if (nearEnd && t < 1.0f)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reportedAfterEnd(), 15000);
        QVERIFY(player->isPlaying());
        QVERIFY(scrubber->isPlaying());
        QCOMPARE(ends.count(), 0);
        // The movie scrubber went back with it.
        QTRY_VERIFY_WITH_TIMEOUT(scrubber->currentValue() < scrubber->totalTime() / 2, 10000);

        QTest::mouseClick(editor.play, Qt::LeftButton);
        QVERIFY(!player->isPlaying());
        QVERIFY(!scrubber->isPlaying());
    }

    // In any case one Play after the end plays the movie from its start,
    // and the play button shows what the player does: after the player
    // stopped at the end by itself (its loop off) or after the movie was
    // moved to its end.
    void playAfterTheEndPlaysFromTheStart_data()
    {
        QTest::addColumn<bool>("playedThere");
        QTest::newRow("stopped at the end") << true;
        QTest::newRow("moved to the end") << false;
    }

    void playAfterTheEndPlaysFromTheStart()
    {
        QFETCH(bool, playedThere);
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        EditorOnMovie editor(movie);
        QVERIFY(editor.valid());
        MoviePlayerView* player = editor.player;
        ScrubberWidget* scrubber = editor.scrubber;
        if (playedThere) {
            player->setLoop(false);
            QVERIFY(player->setCurrentMovieTimeInSeconds(editor.length - 0.3f));
            QTest::mouseClick(editor.play, Qt::LeftButton);
            QVERIFY(player->isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying() && !scrubber->isPlaying(), 10000);
        } else {
            QVERIFY(QMetaObject::invokeMethod(&editor.dialog, "handleMovieScrubberChanged",
                                              Q_ARG(qint64, scrubber->totalTime())));
            QVERIFY(!scrubber->isPlaying());
        }
        QVERIFY2(player->currentMovieTimeInSeconds() >= editor.length - 0.001f,
                 qPrintable(QString::number(player->currentMovieTimeInSeconds())));

        QTest::mouseClick(editor.play, Qt::LeftButton);
        QVERIFY(scrubber->isPlaying());
        QVERIFY(player->isPlaying());
        float at = -1.0f;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         at = player->currentMovieTimeInSeconds();
                         return at > 0.0f && at < 1.5f;
                     },
                     10000),
                 qPrintable(QString::number(at)));
        QVERIFY(player->isPlaying());
        QVERIFY(scrubber->isPlaying());
    }

    void mapClickMovesTheMovieOnlyWhileLocked()
    {
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        const float length = dialog.movieLength();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onMapClicked", Q_ARG(qint64, 2000)));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - 2.0f) < 0.15f);
        QVERIFY(qAbs(dialog.movieScrubber()->currentValue() - 2000) <= 100);
        // The track scrubber shows the clicked fix's own time.
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue() - 2000) <= 20);

        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        const float movieBefore = dialog.moviePlayer()->currentMovieTimeInSeconds();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onMapClicked", Q_ARG(qint64, 1000)));
        QCOMPARE(dialog.moviePlayer()->currentMovieTimeInSeconds(), movieBefore);
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue() - 1000) <= 20);
        // A fix past the movie's end is reached as well.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onMapClicked", Q_ARG(qint64, 15000)));
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue() - 15000) <= 20);
        QVERIFY(length < 15.0f);
    }

    // Unlocked: the movie at a time, a click on a fix of the map; then the
    // lock. Returns the movie's time in milliseconds.
    static qint64 lineUp(GPSEditorDialog& dialog, qint64 movieMs, int fixIndex)
    {
        if (dialog.gpsLocked())
            QMetaObject::invokeMethod(&dialog, "onSyncButton");
        dialog.moviePlayer()->setCurrentMovieTimeInSeconds(float(movieMs / 1000.0));
        const VGpsData fix = dialog.gpsTrack().at(fixIndex);
        QMetaObject::invokeMethod(dialog.mapWidget(), "onClickedOnTrack",
                                  Q_ARG(QString, QString::number(fix.latitude(), 'f', 8)),
                                  Q_ARG(QString, QString::number(fix.longitude(), 'f', 8)));
        QMetaObject::invokeMethod(&dialog, "onSyncButton");
        return qRound64(double(dialog.moviePlayer()->currentMovieTimeInSeconds()) * 1000.0);
    }

    static qint64 fixMs(const VGpsData& fix) { return fix.mediaTime().timeInMilliSeconds(); }

    // The track scrubber's point dragged, as the mouse moves it, until the
    // scrubber reports the wanted track time (to its end for -1).
    static void dragTrackScrubber(GPSEditorDialog& dialog, qint64 dragTo)
    {
        ScrubberWidget* trackScrubber = dialog.mapScrubber();
        ScrubberSlider* slider = trackScrubber->mScrubberSlider;
        QSignalSpy moved(trackScrubber, &ScrubberWidget::currentPointMovedSignal);
        emit slider->sliderPressed();
        int units = slider->maximum();
        if (dragTo >= 0) {
            int low = slider->minimum();
            while (low < units) {
                const int middle = low + (units - low) / 2;
                emit slider->sliderMoved(middle);
                if (moved.last().first().toLongLong() >= dragTo)
                    units = middle;
                else
                    low = middle + 1;
            }
        }
        emit slider->sliderMoved(units);
        emit slider->sliderReleased();
        emit slider->valueChanged(units);
    }

    // Each lock makes the fix lined up show at the movie time it was lined
    // up with, however many lock/unlock cycles came before (a second lock
    // used to throw the first offset away).
    void lockCyclesKeepTheLinedUpFix_data()
    {
        QTest::addColumn<int>("hertz");
        QTest::addColumn<Cycles>("cycles"); // movie ms, fix index
        QTest::newRow("1 Hz, two cycles") << 1 << Cycles{{1000, 3}, {2000, 7}};
        QTest::newRow("1 Hz, three cycles") << 1 << Cycles{{1000, 3}, {2000, 7}, {500, 12}};
        QTest::newRow("10 Hz, three cycles") << 10 << Cycles{{1230, 57}, {2500, 31}, {700, 140}};
        QTest::newRow("back to no offset") << 10 << Cycles{{2000, 45}, {1500, 15}};
    }
    void lockCyclesKeepTheLinedUpFix()
    {
        QFETCH(int, hertz);
        QFETCH(Cycles, cycles);
        QObject owner;
        VMovie* movie = movieWithTrack(&owner, 20 * hertz, hertz);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        QVERIFY(dialog.gpsLocked());
        for (const auto& cycle : cycles) {
            const qint64 movieMs = lineUp(dialog, cycle.first, cycle.second);
            QVERIFY(dialog.gpsLocked());
            QVERIFY(qAbs(movieMs - cycle.first) <= 1);
            const VGpsData& wanted = dialog.gpsTrack().at(cycle.second);
            QCOMPARE(dialog.gpsTrack().mediaTimeOffset(), fixMs(wanted) - movieMs);
            QCOMPARE(fixMs(dialog.gpsTrack().dataPointByMediaTime(movieMs / 1000.0)), fixMs(wanted));
            // The map shows that fix at the movie's time.
            QVERIFY(qAbs(dialog.mapWidget()->mediaTime() * 1000.0 - movieMs) <= 1);
            QCOMPARE(fixMs(dialog.gpsTrack().dataPointByMediaTime(dialog.mapWidget()->mediaTime())), fixMs(wanted));
        }
    }

    // A click on a fix of a track with an offset: the marker stays on that
    // fix and the movie goes to the fix's time less the offset, to the
    // millisecond (a click used to add the offset twice and cut to seconds).
    void clickOnAFixOfAnOffsetTrack_data()
    {
        QTest::addColumn<int>("hertz");
        QTest::addColumn<int>("clicked");
        QTest::newRow("1 Hz") << 1 << 4;
        QTest::newRow("10 Hz") << 10 << 37;
    }
    void clickOnAFixOfAnOffsetTrack()
    {
        QFETCH(int, hertz);
        QFETCH(int, clicked);
        QObject owner;
        VMovie* movie = movieWithTrack(&owner, 20 * hertz, hertz);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        // An offset of about 2 s: fix 2 s (1 Hz: fix 2; 10 Hz: fix 20) at the movie's start.
        lineUp(dialog, 0, 2 * hertz);
        const qint64 offset = dialog.gpsTrack().mediaTimeOffset();
        QVERIFY(qAbs(offset - 2000) <= 1);
        const VGpsData fix = dialog.gpsTrack().at(clicked);
        QVERIFY(QMetaObject::invokeMethod(dialog.mapWidget(), "onClickedOnTrack",
                                          Q_ARG(QString, QString::number(fix.latitude(), 'f', 8)),
                                          Q_ARG(QString, QString::number(fix.longitude(), 'f', 8))));
        const qint64 expected = fixMs(fix) - offset;
        const qint64 movieMs = qRound64(double(dialog.moviePlayer()->currentMovieTimeInSeconds()) * 1000.0);
        QVERIFY2(qAbs(movieMs - expected) <= 1, qPrintable(QString("%1 instead of %2").arg(movieMs).arg(expected)));
        QCOMPARE(fixMs(dialog.gpsTrack().dataPointByMediaTime(dialog.mapWidget()->mediaTime())), fixMs(fix));
        QCOMPARE(fixMs(dialog.gpsTrack().dataPointByMediaTime(movieMs / 1000.0)), fixMs(fix));
    }

    void cancelAndCloseBoxDeleteTheEditor_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("cancel") << false;
        QTest::newRow("close box") << true;
    }

    void cancelAndCloseBoxDeleteTheEditor()
    {
        QFETCH(bool, closeBox);
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QString(), GPSEditorDialog::EditMode);
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        const quint32 before = VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel"));
        if (closeBox)
            dialog->close();
        else
            dialog->form().cancelButton->click();
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel")), before + (closeBox ? 0u : 1u));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        QVERIFY(boxTexts().isEmpty());
    }

    void configurationMessageNamesCauseAndPlace_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("segment");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("Error loading this GPS import configuration.\n\nCause:\n");
        QTest::newRow("1") << 1 << -1 << -1 << head + QStringLiteral("File \"/c/a.txt\" not found.");
        QTest::newRow("2") << 2 << -1 << -1 << head + QStringLiteral("File \"/c/a.txt\" could not be read.");
        QTest::newRow("3") << 3 << -1 << -1
                           << head + QStringLiteral("Error loading the GPS track from the file \"/c/a.txt\".");
        QTest::newRow("4") << 4 << -1 << -1 << head + QStringLiteral("Invalid file \"/c/a.txt\".");
        QTest::newRow("segment and line") << 5 << 1 << 2
                                          << head + QStringLiteral("Parsing error.\n\nPlease check segment 2, line 3.");
        QTest::newRow("segment only") << 5 << 1 << -1
                                      << head + QStringLiteral("Parsing error.\n\nPlease check segment 2.");
        QTest::newRow("line only") << 5 << -1 << 2 << head + QStringLiteral("Parsing error.\n\nPlease check line 3.");
        QTest::newRow("neither") << 5 << -1 << -1 << head + QStringLiteral("Parsing error.");
        QTest::newRow("other result") << 9 << -1 << -1 << head;
    }

    void configurationMessageNamesCauseAndPlace()
    {
        QFETCH(int, result);
        QFETCH(int, segment);
        QFETCH(int, line);
        QFETCH(QString, expected);
        QCOMPARE(GPSEditorDialog::configurationMessage(result, QStringLiteral("/c/a.txt"), segment, line), expected);
    }

    void importTakesGpxWhateverTheCaseAndRefusesOtherSuffixes()
    {
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        const QString kml = mDir.filePath(QStringLiteral("track.kml"));
        const QString gpx = mDir.filePath(QStringLiteral("track.GPX"));
        for (const QString& path : {kml, gpx}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                       "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n");
            for (int i = 0; i < 5; ++i)
                file.write(QStringLiteral("<trkpt lat=\"47.%1\" lon=\"8.0\"><ele>400</ele>"
                                          "<time>2012-06-01T10:00:0%2Z</time></trkpt>\n")
                               .arg(i)
                               .arg(i)
                               .toLatin1());
            file.write("</trkseg></trk></gpx>\n");
        }
        GPSEditorDialog dialog;
        dialog.init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        QStringList warnings;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            warnings << request.text;
            return int(QMessageBox::Ok);
        });
        QString chosen = kml;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) { return QStringList{chosen}; });
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onBrowseButton"));
        QCOMPARE(warnings, QStringList{QStringLiteral("This selected file has an unknown extension and cannot be openend.")});
        QCOMPARE(dialog.form().mapStack->currentIndex(), 0);
        QVERIFY(dialog.gpsTrack().isEmpty());

        chosen = gpx;
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onBrowseButton"));
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(dialog.gpsTrack().count(), 5);
        QCOMPARE(dialog.form().mapStack->currentIndex(), 1);
        QCOMPARE(dialog.form().mGpsEditorGpsTrackCaptionLabel->text(), QStringLiteral("track.GPX"));
        QCOMPARE(dialog.gpsTrack().mediaTimeOffset(), qint64(0));
        QCOMPARE(dialog.mapScrubber()->currentValue(), qint64(0));
        QVERIFY(dialog.form().saveButton->isEnabled());
    }

    void importReadsEachKindOfFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("fixes"); // in the file; -1 for a file that is no movie
        QTest::addColumn<QString>("warning"); // empty when the import succeeds
        QTest::addColumn<bool>("wrongChecksums"); // of every NMEA sentence
        QTest::newRow("nmea") << QStringLiteral("ride.nmea") << 6 << QString() << false;
        QTest::newRow("movie with a track") << QStringLiteral("with.mov") << 4 << QString() << false;
        QTest::newRow("movie without a track")
            << QStringLiteral("without.MOV") << 0
            << QStringLiteral("The movie \"without.MOV\" does not contain a GPS track.") << false;
        QTest::newRow("unreadable movie") << QStringLiteral("broken.mov") << -1
                                          << QStringLiteral("The movie \"broken.mov\" could not be opened.") << false;
        // NMEA files that yield no fix: the warning names the cause.
        QTest::newRow("nmea of 0 bytes") << QStringLiteral("empty.nmea") << 0
                                         << QStringLiteral("The file \"empty.nmea\" is empty.") << false;
        QTest::newRow("nmea with wrong checksums")
            << QStringLiteral("garbled.nmea") << 6
            << QStringLiteral("The file \"garbled.nmea\" holds no GPS fix: none of its NMEA sentences gives a "
                              "position with a correct checksum.")
            << true;
    }

    void importReadsEachKindOfFile()
    {
        QFETCH(QString, fileName);
        QFETCH(int, fixes);
        QFETCH(QString, warning);
        QFETCH(bool, wrongChecksums);
        const QString path = mDir.filePath(fileName);
        if (fileName.endsWith(QLatin1String(".nmea"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const MediaFixtures::Sample& sample : rmcSamples(fixes, 48.1)) {
                QByteArray line = sample.data.trimmed();
                if (wrongChecksums)
                    line.replace(line.size() - 2, 2, line.endsWith("00") ? "FF" : "00");
                file.write(line + "\r\n");
            }
        } else if (fixes >= 0) {
            QVERIFY(MediaFixtures::makeVideo(path, 30));
            if (fixes > 0)
                QVERIFY(MediaFixtures::addTextTrack(path, rmcSamples(fixes, 48.1), 1000));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }

        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        mAsked.clear();
        mChosenFiles = QStringList{path};
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onBrowseButton"));
        if (warning.isEmpty()) {
            QVERIFY(mAsked.isEmpty());
            QCOMPARE(dialog.gpsTrack().count(), fixes);
            QVERIFY(qAbs(dialog.gpsTrack().at(1).latitude() - 48.101) < 1e-5);
            QCOMPARE(dialog.form().mGpsEditorGpsTrackCaptionLabel->text(), fileName);
            QCOMPARE(dialog.form().mapStack->currentIndex(), 1);
            QCOMPARE(dialog.mapScrubber()->totalTime(), qint64(fixes - 1) * 1000);
            QVERIFY(dialog.form().saveButton->isEnabled());
        } else {
            QCOMPARE(boxTexts(), QStringList{warning});
            QCOMPARE(mAsked.first().title, QStringLiteral("Mirrowscape"));
            QVERIFY(dialog.gpsTrack().isEmpty());
            QCOMPARE(dialog.form().mapStack->currentIndex(), 0);
            QVERIFY(!dialog.form().saveButton->isEnabled());
        }
    }

    // A movie whose GPS track ffmpeg wrote with an empty sample of no
    // duration before each fix after the first: the editor takes every fix.
    void importOfAnFfmpegTrackTakesEveryFix()
    {
        QVector<QByteArray> fixes;
        for (int i = 0; i < 200; ++i)
            fixes.append(MediaFixtures::rmc(kFixStart.addMSecs(i * 100), 48.1 + i * 0.0001, 8.0));
        const QString path = mDir.filePath(QStringLiteral("ffmpeg.mov"));
        QVERIFY(MediaFixtures::makeBackToBackSubtitleMovie(path, fixes, 100, true));
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        mAsked.clear();
        mChosenFiles = QStringList{path};
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onBrowseButton"));
        QVERIFY(mAsked.isEmpty());
        QCOMPARE(dialog.gpsTrack().count(), 200);
        QCOMPARE(dialog.gpsTrack().at(199).dateTime(), kFixStart.addMSecs(19900));
        QCOMPARE(dialog.mapScrubber()->totalTime(), qint64(19900));
    }

    // A source whose fixes have a time and no position (a receiver without a
    // fix writes such RMC sentences, and void GGA; a movie recorded indoors
    // has such samples) is refused with a box that names it: the editor keeps
    // the movie's own track, and whatever Save then offers leaves the movie's
    // track as it was. A source with real fixes loads and saves. A track
    // whose fixes with a position all lie past the movie's end for the lock
    // is refused at Save. All these used to be taken, and Save replaced the
    // movie's track by one without a position, "saved successfully".
    void sourceWithoutAPositionIsRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<QByteArray>>("samples"); // sentences of each instant, one a second
        QTest::addColumn<QString>("warning"); // at the import; empty when it is taken
        QTest::addColumn<bool>("saved"); // Save writes the source's fixes
        auto voidRmc = [](int second) {
            return MediaFixtures::withChecksum(
                "GPRMC," + kFixStart.addSecs(second).toString("hhmmss").toLatin1() + ".00,V,,,,,,,010612,,,N");
        };
        auto voidGga = [](int second) {
            return MediaFixtures::withChecksum(
                "GPGGA," + kFixStart.addSecs(second).toString("hhmmss").toLatin1() + ".00,,,,,0,00,,,M,,M,,");
        };
        QList<QByteArray> rmcOnly;
        QList<QByteArray> rmcAndGga;
        QList<QByteArray> timeless;
        QList<QByteArray> fixes;
        QList<QByteArray> lateFixes;
        for (int i = 0; i < 3; ++i) {
            rmcOnly << voidRmc(i);
            rmcAndGga << voidGga(i) + "\r\n" + voidRmc(i);
            timeless << MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N");
        }
        for (int i = 0; i < 5; ++i)
            fixes << MediaFixtures::rmc(kFixStart.addSecs(i), 47.0 + i * 0.001, 8.0);
        for (int i = 0; i < 8; ++i)
            lateFixes << (i < 5 ? voidRmc(i) : MediaFixtures::rmc(kFixStart.addSecs(i), 47.0 + i * 0.001, 8.0));
        const QString nmeaReason =
            QStringLiteral("The file \"%1\" holds no GPS fix: none of its NMEA sentences gives a position; the "
                           "receiver had no fix when it wrote them.");
        const QString movieReason =
            QStringLiteral("The movie \"%1\" holds no GPS fix: its GPS track has no position, as in a movie "
                           "recorded indoors or before the camera found the satellites.");
        QTest::newRow("nmea, RMC only") << "rmc-void.nmea" << rmcOnly << nmeaReason << false;
        QTest::newRow("nmea, RMC and void GGA")
            << "gga-void.nmea" << rmcAndGga << nmeaReason << false;
        QTest::newRow("indoor movie") << "indoor.mov" << rmcOnly << movieReason << false;
        QTest::newRow("indoor movie without times")
            << "timeless.mov" << timeless << movieReason << false;
        QTest::newRow("nmea with fixes") << "fixes.nmea" << fixes << QString() << true;
        QTest::newRow("movie with fixes") << "fixes.mov" << fixes << QString() << true;
        QTest::newRow("nmea with fixes past the movie's end") << "late.nmea" << lateFixes << QString() << false;
        // One fix with a position among void ones: it loads, and Save never
        // replaces the movie's track by a track of one position.
        QList<QByteArray> single{voidRmc(0), MediaFixtures::rmc(kFixStart.addSecs(1), 47.0, 8.0), voidRmc(2)};
        QTest::newRow("nmea with one fix that has a position") << "single.nmea" << single << QString() << false;
        // The same where the fitting pads the rest of the movie with copies
        // of that fix: the copies are no positions of the track's own.
        QList<QByteArray> padded{voidRmc(0), MediaFixtures::rmc(kFixStart.addSecs(1), 47.0, 8.0)};
        QTest::newRow("nmea with one fix that has a position, padded to the movie's end")
            << "padded.nmea" << padded << QString() << false;
        // Positions without a date (GGA gives only the time of day): none can
        // be placed in time, so none can be fitted to the movie.
        QList<QByteArray> undated;
        for (int i = 0; i < 3; ++i) {
            undated << MediaFixtures::withChecksum("GPGGA," + kFixStart.addSecs(i).toString("hhmmss").toLatin1()
                                                   + ".00,4700.000,N,00800.000,E,1,08,1.0,400.0,M,48.0,M,,");
        }
        QTest::newRow("nmea with positions and no date")
            << "undated.nmea" << undated
            << QStringLiteral("The NMEA data holds no fix with a date: it has no RMC sentence, the only one that "
                              "carries the date.")
            << false;
    }
    void sourceWithoutAPositionIsRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(QList<QByteArray>, samples);
        QFETCH(QString, warning);
        QFETCH(bool, saved);
        const QString path = mDir.filePath(QStringLiteral("source-%1-%2").arg(++mFiles).arg(fileName));
        if (fileName.endsWith(QLatin1String(".nmea"))) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const QByteArray& sample : samples)
                file.write(sample + "\r\n");
        } else {
            QVERIFY(MediaFixtures::makeVideo(path, 30));
            QVector<MediaFixtures::Sample> text;
            for (const QByteArray& sample : samples)
                text.append({sample + "\n", 1000});
            QVERIFY(MediaFixtures::addTextTrack(path, text, 1000));
        }
        const QString shownName = QFileInfo(path).fileName();
        if (warning.contains(QLatin1String("%1")))
            warning = warning.arg(shownName);

        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("own-%1.mp4").arg(mFiles), 3, 48.1);
        QVERIFY(movie);
        const std::unique_ptr<VGpsTrack> own = fileTrack(movie->path());
        QVERIFY(own && own->count() == 3);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        auto closeDialog = qScopeGuard([&] { delete dialog.data(); });
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        QCOMPARE(dialog->gpsTrack().count(), 3);
        mAsked.clear();
        mChosenFiles = QStringList{path};
        dialog->form().browseButton->click();
        if (!warning.isEmpty()) {
            QCOMPARE(boxTexts(), QStringList{warning});
            QCOMPARE(mAsked.first().title, QStringLiteral("Mirrowscape"));
            QCOMPARE(mAsked.first().icon, int(QMessageBox::Warning));
            // The editor keeps the movie's own track.
            QCOMPARE(dialog->gpsTrack().count(), 3);
            QCOMPARE(dialog->form().mGpsEditorGpsTrackCaptionLabel->text(), QStringLiteral("Movie's GPS Data Track"));
        } else {
            QVERIFY2(mAsked.isEmpty(), qPrintable(boxTexts().join('\n')));
            QCOMPARE(dialog->gpsTrack().count(), samples.size());
        }

        // Whatever Save offers, answered Yes.
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        if (dialog->form().saveButton->isEnabled())
            dialog->form().saveButton->click();
        const std::unique_ptr<VGpsTrack> written = fileTrack(movie->path());
        QVERIFY(written);
        if (saved) {
            QCOMPARE(written->count(), 3);
            for (int i = 0; i < written->count(); ++i)
                QVERIFY(qAbs(written->at(i).latitude() - (47.0 + i * 0.001)) < 1e-5);
            QCOMPARE(boxTexts().last(),
                     QStringLiteral("The GPS track was saved successfully. It contains 3 data points."));
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
            return;
        }
        // The movie keeps its own track, each fix with its position.
        QCOMPARE(written->count(), own->count());
        for (int i = 0; i < written->count(); ++i) {
            QVERIFY(written->at(i).valid(ForExport));
            QVERIFY(qAbs(written->at(i).latitude() - own->at(i).latitude()) < 1e-9);
            QCOMPARE(written->at(i).dateTime(), own->at(i).dateTime());
        }
        if (fileName.startsWith(QLatin1String("late")) || fileName.startsWith(QLatin1String("padded"))) {
            // Refused at Save, with the reason, and nothing asked before.
            QCOMPARE(boxTexts().size(), 1);
            QVERIFY2(boxTexts().first().startsWith(QLatin1String("The GPS track was not saved")),
                     qPrintable(boxTexts().first()));
            QVERIFY(dialog);
        }
    }

    void declinedOverwriteWritesNothing()
    {
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("declined.mp4"), 3);
        QVERIFY(movie);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        QCOMPARE(dialog->gpsTrack().count(), 3);
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        VEventTracker* tracker = VEventTracker::instance();
        const quint32 cancels = tracker->counter(QStringLiteral("GpsImportCancel"));
        const quint32 saves = tracker->counter(QStringLiteral("GpsImportSave"));
        mAsked.clear();
        dialog->form().saveButton->click();
        QCOMPARE(boxTexts(), QStringList{mOverwriteQuestion});
        // A question with the question picture, not the stop picture.
        QCOMPARE(mAsked.last().icon, int(QMessageBox::Question));
        QCOMPARE(tracker->counter(QStringLiteral("GpsImportCancel")), cancels + 1);
        QCOMPARE(tracker->counter(QStringLiteral("GpsImportSave")), saves);
        QVERIFY(dialog->isVisible());
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        dialog->form().cancelButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
    }

    // An imported track replaces the movie's own, shifted by the offset
    // taken at the lock and fitted to the movie.
    void savingWritesTheTrackFittedWithTheOffset()
    {
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("saved.mp4"), 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("saved.gpx"));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);
        dialog->form().syncButton->click();
        dialog->mapWidget()->setMediaTime(2.0f);
        QVERIFY(dialog->moviePlayer()->setCurrentMovieTimeInSeconds(1.0f));
        dialog->form().syncButton->click();
        QCOMPARE(dialog->gpsTrack().mediaTimeOffset(), qint64(1000));

        const quint32 saves = VEventTracker::instance()->counter(QStringLiteral("GpsImportSave"));
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();

        // The save has taken the movie's length from the player.
        QVERIFY(qAbs(movie->lengthInMilliSeconds() - 3000) < 200);
        VGpsTrack expected;
        QVERIFY(expected.load(gpx, QStringLiteral("gpx")));
        QVERIFY(expected.fitToMovie(movie->lengthInMilliSeconds(), 1000));

        const std::unique_ptr<VGpsTrack> written = fileTrack(movie->path());
        QVERIFY(written);
        QCOMPARE(written->count(), expected.count());
        QVERIFY(qAbs(written->at(0).latitude() - 47.001) < 1e-5);
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion,
                                          QStringLiteral("The GPS track was saved successfully. It contains %1 data "
                                                         "points.")
                                              .arg(written->count())}));
        // A success shows the information icon, not the stop sign.
        QCOMPARE(mAsked.last().icon, int(QMessageBox::Information));
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportSave")), saves + 1);
        QCOMPARE(MediaFixtures::textTrackCount(movie->path()), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // The user drags the track scrubber of a 20 s track on a 3 s movie until
    // its label shows a time, puts the movie at a time and locks: the map
    // shows the fix of the label's time, and the saved movie shows that fix
    // at that movie time, also for fixes past the movie's length. A lock
    // that leaves fewer than two fixes for the movie writes nothing.
    void trackScrubberLabelIsTheSavedFix_data()
    {
        QTest::addColumn<qint64>("dragTo"); // track milliseconds; -1 for the scrubber's end
        QTest::addColumn<qint64>("movieMs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("fix"); // index of the fix shown; -1 when the save is refused
        QTest::newRow("0:05 at the movie's start") << qint64(5000) << qint64(0) << "0:05/0:19" << 5;
        QTest::newRow("0:12 at 1 s") << qint64(12000) << qint64(1000) << "0:12/0:19" << 12;
        QTest::newRow("end at 2 s") << qint64(-1) << qint64(2000) << "0:19/0:19" << 19;
        QTest::newRow("end at the movie's start") << qint64(-1) << qint64(0) << "0:19/0:19" << -1;
    }

    void trackScrubberLabelIsTheSavedFix()
    {
        QFETCH(qint64, dragTo);
        QFETCH(qint64, movieMs);
        QFETCH(QString, label);
        QFETCH(int, fix);
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("label-%1.mp4").arg(QTest::currentDataTag()), 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("label-%1.gpx").arg(QTest::currentDataTag()));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);
        ScrubberWidget* trackScrubber = dialog->mapScrubber();
        QCOMPARE(trackScrubber->totalTime(), qint64(19000));
        QVERIFY(dialog->movieLength() < 4.0f);

        dialog->form().syncButton->click();
        QVERIFY(!dialog->gpsLocked());
        QVERIFY(dialog->moviePlayer()->setCurrentMovieTimeInSeconds(float(movieMs / 1000.0)));
        dragTrackScrubber(*dialog, dragTo);
        QCOMPARE(trackScrubber->mTimeLabel->text(), label);
        const int shown = fix >= 0 ? fix : 19;
        QVERIFY(qAbs(dialog->gpsTrack().dataPointByMediaTime(dialog->mapWidget()->mediaTime()).latitude()
                     - (47.0 + shown * 0.001))
                < 1e-6);
        dialog->form().syncButton->click();
        QVERIFY(dialog->gpsLocked());
        // Locked, the label still names the fix lined up.
        QCOMPARE(trackScrubber->mTimeLabel->text(), label);

        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        if (fix < 0) {
            QCOMPARE(boxTexts(),
                     QStringList{GPSEditorDialog::alignmentRefusedMessage(dialog->gpsTrack(),
                                                                          movie->lengthInMilliSeconds())});
            QVERIFY(boxTexts().first().contains(QStringLiteral("line up an earlier point")));
            QCOMPARE(mAsked.first().icon, int(QMessageBox::Warning));
            QVERIFY(dialog->isVisible());
            QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
            QCOMPARE(movie->gpsTrack()->count(), 3);
            QVERIFY(qAbs(movie->gpsTrack()->at(0).latitude() - 48.1) < 1e-5);
            dialog->form().cancelButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        const std::unique_ptr<VGpsTrack> written = fileTrack(movie->path());
        QVERIFY(written);
        QVERIFY(written->count() >= 2);
        const VGpsData atLock = written->dataPointByMediaTime(movieMs / 1000.0);
        QVERIFY2(qAbs(atLock.latitude() - (47.0 + fix * 0.001)) < 1e-6,
                 qPrintable(QString::number(atLock.latitude(), 'f', 6)));
    }

    // A camera movie whose track begins with samples without a time (a GPS
    // cold start): the editor shows the track at its media times, and the
    // save writes at each movie time the fix shown there, whether the user
    // changed nothing, moved the track scrubber or locked the track anew (it
    // used to write the track from the movie's start, 3 s early). Checked
    // in the movie as saved.
    void coldStartTrackSavesTheFixShown_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fixShown"); // index of the fix shown at the movie's time after the action; -1: any
        QTest::newRow("save without a change") << "none" << -1;
        QTest::newRow("track scrubber at 0:08") << "drag" << 5;
        QTest::newRow("locked at 0:08 with the movie at 2 s") << "lock" << 5;
    }
    void coldStartTrackSavesTheFixShown()
    {
        QFETCH(QString, action);
        QFETCH(int, fixShown);
        const QString path = mDir.filePath(QStringLiteral("cold-%1.mov").arg(++mFiles));
        QVERIFY(makeColdStartMovie(path, 25, 3, 20, 48.1));
        QObject owner;
        auto* movie = new VMovie(&owner);
        QVERIFY(movie->load(path));
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        // The movie's own track: the first fix 3 s into the movie.
        QCOMPARE(dialog->gpsTrack().count(), 20);
        QCOMPARE(fixMs(dialog->gpsTrack().at(0)), qint64(3000));
        ScrubberWidget* trackScrubber = dialog->mapScrubber();
        QCOMPARE(trackScrubber->totalTime(), qint64(22000));

        if (action == QLatin1String("drag")) {
            dragTrackScrubber(*dialog, 8000);
            QCOMPARE(trackScrubber->mTimeLabel->text(), QStringLiteral("0:08/0:22"));
        } else if (action == QLatin1String("lock")) {
            dialog->form().syncButton->click();
            QVERIFY(dialog->moviePlayer()->setCurrentMovieTimeInSeconds(2.0f));
            dragTrackScrubber(*dialog, 8000);
            dialog->form().syncButton->click();
            QVERIFY(dialog->gpsLocked());
            QCOMPARE(dialog->gpsTrack().mediaTimeOffset(), qint64(6000));
            // The label names the fix lined up (it dropped to "0:07").
            QCOMPARE(trackScrubber->mTimeLabel->text(), QStringLiteral("0:08/0:22"));
        }
        const float movieTime = dialog->moviePlayer()->currentMovieTimeInSeconds();
        if (fixShown >= 0) {
            const VGpsData shown = dialog->gpsTrack().dataPointByMediaTime(dialog->mapWidget()->mediaTime());
            QVERIFY(qAbs(shown.latitude() - (48.1 + fixShown * 0.001)) < 1e-6);
            QVERIFY(qAbs(dialog->gpsTrack().dataPointByMediaTime(movieTime).latitude() - shown.latitude()) < 1e-9);
        }
        // The fix the editor shows at each movie time.
        QMap<int, double> expected;
        for (int t = 0; t < 25; ++t)
            expected[t] = dialog->gpsTrack().dataPointByMediaTime(t + 0.2).latitude();

        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QVERIFY(boxTexts().last().startsWith(QStringLiteral("The GPS track was saved successfully.")));
        const std::unique_ptr<VGpsTrack> written = fileTrack(path);
        QVERIFY(written);
        QVERIFY(written->count() >= 20);
        for (int t = 0; t < 25; ++t) {
            const double saved = written->dataPointByMediaTime(t + 0.2).latitude();
            QVERIFY2(qAbs(saved - expected[t]) < 1e-6,
                     qPrintable(QStringLiteral("at %1 s the movie shows %2, the editor showed %3")
                                    .arg(t)
                                    .arg(saved, 0, 'f', 3)
                                    .arg(expected[t], 0, 'f', 3)));
        }
        if (fixShown >= 0)
            QVERIFY(qAbs(written->dataPointByMediaTime(movieTime).latitude() - (48.1 + fixShown * 0.001)) < 1e-6);
    }

    // A receiver's NMEA file opened in the editor (Browse): instants
    // without a fix (no time, no position) at its start (a cold start) or in
    // its middle (a lost fix), GGA or RMC first, unlocked or locked at an
    // offset. At every frame the movie scrubber goes to, the map marks the
    // fix that the saved movie shows at that time; the track scrubber spans
    // the whole track and puts the marker on the fix it names. The marker
    // used to stay on the first fix (a cold start) or on the fix before the
    // lost ones, and a lock at +3 s saved the fixes from the 5th second on.
    // The saved track reads in gpsbabel. Only at the movie's last half
    // second, where the marker is on the first fix past the movie's end, the
    // movie keeps the last fix within it.
    void receiverFileSavesTheFixShown_data()
    {
        QTest::addColumn<int>("cold"); // instants without a fix before the first
        QTest::addColumn<QList<int>>("lost"); // instants without a fix
        QTest::addColumn<bool>("ggaFirst");
        QTest::addColumn<int>("lockMovieMs"); // -1: left locked at the start
        QTest::addColumn<int>("lockTrackMs");
        QTest::addColumn<QList<int>>("movieMs"); // movie scrubber positions
        QTest::addColumn<QList<int>>("marked"); // instant marked at each
        const QList<int> none;
        const QList<int> middle{3, 4};
        const QList<int> at{0, 2200, 3400, 3700, 5000, 9400};
        QTest::newRow("cold start, RMC first") << 2 << none << false << -1 << 0 << at << QList<int>{0, 2, 3, 4, 5, 9};
        QTest::newRow("cold start, GGA first") << 2 << none << true << -1 << 0 << at << QList<int>{0, 2, 3, 4, 5, 9};
        QTest::newRow("cold start, locked at +3 s")
            << 2 << none << false << 2000 << 5000 << at << QList<int>{3, 5, 6, 7, 8, 12};
        QTest::newRow("lost in the middle, RMC first")
            << 0 << middle << false << -1 << 0 << at << QList<int>{0, 2, 2, 5, 5, 9};
        QTest::newRow("lost in the middle, GGA first")
            << 0 << middle << true << -1 << 0 << at << QList<int>{0, 2, 2, 5, 5, 9};
        QTest::newRow("lost in the middle, GGA first, locked at +3 s")
            << 0 << middle << true << 2000 << 5000 << at << QList<int>{2, 5, 6, 7, 8, 12};
        QTest::newRow("lost in the middle, locked at +2.6 s")
            << 0 << middle << false << 2400 << 5000 << QList<int>{0, 700, 1000, 2200, 3700, 5000, 9400}
            << QList<int>{2, 2, 5, 5, 6, 8, 12};
    }
    void receiverFileSavesTheFixShown()
    {
        QFETCH(int, cold);
        QFETCH(QList<int>, lost);
        QFETCH(bool, ggaFirst);
        QFETCH(int, lockMovieMs);
        QFETCH(int, lockTrackMs);
        QFETCH(QList<int>, movieMs);
        QFETCH(QList<int>, marked);
        const QString plain = mDir.filePath(QStringLiteral("ten-seconds.mp4"));
        if (!QFile::exists(plain))
            QVERIFY(MediaFixtures::makeVideo(plain, 100));
        const QString path = mDir.filePath(QStringLiteral("receiver-%1.mp4").arg(++mFiles));
        QVERIFY(QFile::copy(plain, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QString nmea = mDir.filePath(QStringLiteral("receiver-%1.nmea").arg(mFiles));
        {
            QFile file(nmea);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ReceiverNmea::log(cold, 20, lost, ggaFirst));
        }
        QObject owner;
        auto* movie = new VMovie(&owner);
        QVERIFY(movie->load(path));
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        mChosenFiles = QStringList{nmea};
        mAsked.clear();
        dialog->form().browseButton2->click();
        QVERIFY(mAsked.isEmpty());
        QCOMPARE(dialog->gpsTrack().count(), cold + 20);
        MarkerLog marker(dialog->mapWidget());
        ScrubberWidget* trackScrubber = dialog->mapScrubber();
        QCOMPARE(trackScrubber->totalTime(), qint64(19000));
        const qint64 length = qRound64(double(dialog->movieLength()) * 1000.0);
        QVERIFY2(qAbs(length - 10000) < 100, qPrintable(QString::number(length)));

        qint64 offset = 0;
        if (lockMovieMs >= 0) {
            dialog->form().syncButton->click();
            QVERIFY(dialog->moviePlayer()->setCurrentMovieTimeInSeconds(float(lockMovieMs / 1000.0)));
            dragTrackScrubber(*dialog, lockTrackMs);
            QCOMPARE(marker.instant, lockTrackMs / 1000);
            dialog->form().syncButton->click();
            QVERIFY(dialog->gpsLocked());
            offset = lockTrackMs - lockMovieMs;
            QCOMPARE(dialog->gpsTrack().mediaTimeOffset(), offset);
        }

        // The track scrubber names a fix and the marker goes to it; the
        // locked movie goes to the time that fix shows at.
        QMap<qint64, int> shown; // movie time, instant marked
        for (int trackMs : {2000, 5000, 18000}) {
            dragTrackScrubber(*dialog, trackMs);
            QCOMPARE(marker.instant, trackMs / 1000);
            const qint64 movieAt = qRound64(double(dialog->moviePlayer()->currentMovieTimeInSeconds()) * 1000.0);
            if (trackMs - offset >= 0 && trackMs - offset < length) {
                QVERIFY(qAbs(movieAt - (trackMs - offset)) <= 1);
                shown[movieAt] = marker.instant;
            }
        }
        // The movie scrubber at each frame, and at the positions of the table.
        QList<int> positions = movieMs;
        for (int ms = 0; ms < length; ms += 100)
            positions << ms;
        for (int k = 0; k < positions.size(); ++k) {
            QVERIFY(QMetaObject::invokeMethod(dialog, "handleMovieScrubberChanged", Q_ARG(qint64, positions.at(k))));
            if (k < marked.size()) {
                QVERIFY2(marker.instant == marked.at(k),
                         qPrintable(QStringLiteral("at %1 ms the marker is on the fix of %2 s, not of %3 s")
                                        .arg(positions.at(k))
                                        .arg(marker.instant)
                                        .arg(marked.at(k))));
            }
            shown[positions.at(k)] = marker.instant;
        }

        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QVERIFY(boxTexts().last().startsWith(QStringLiteral("The GPS track was saved successfully.")));
        QCOMPARE(movie->lengthInMilliSeconds(), length);
        QCOMPARE(movie->lengthInMilliSeconds(), length);
        const std::unique_ptr<VGpsTrack> written = fileTrack(path);
        QVERIFY(written);
        QVERIFY(written->count() >= 2);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const int saved = savedInstantAt(*written, it.key());
            QVERIFY2(saved == it.value(), qPrintable(QStringLiteral("at %1 ms the saved movie shows the fix of %2 s, "
                                                                    "the editor marked the fix of %3 s")
                                                         .arg(it.key())
                                                         .arg(saved)
                                                         .arg(it.value())));
        }

        // gpsbabel reads every sample of the saved track, in order, at the
        // time and place the program reads.
        const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
        if (gpsbabel.isEmpty())
            QSKIP("gpsbabel is not installed");
        const QString extracted = mDir.filePath(QStringLiteral("receiver-%1-saved.nmea").arg(mFiles));
        {
            QFile file(extracted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            for (const QByteArray& sample : MediaFixtures::textTrackSamples(path, 0))
                file.write(sample.trimmed() + "\r\n");
        }
        QProcess process;
        process.start(gpsbabel, {"-t", "-i", "nmea", "-f", extracted, "-o", "unicsv", "-F", "-"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QList<QByteArray> rows = process.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(rows.size(), written->count() + 1);
        const QList<QByteArray> header = rows.first().trimmed().split(',');
        const int latitudeColumn = header.indexOf("Latitude");
        const int timeColumn = header.indexOf("Time");
        QVERIFY(latitudeColumn >= 0 && timeColumn >= 0);
        for (int i = 0; i < written->count(); ++i) {
            const QList<QByteArray> row = rows.at(i + 1).trimmed().split(',');
            QVERIFY(qAbs(row.value(latitudeColumn).toDouble() - written->at(i).latitude()) < 1e-6);
            const QString time = QString::fromLatin1(row.value(timeColumn));
            QTime read = QTime::fromString(time, QStringLiteral("hh:mm:ss.zzz"));
            if (!read.isValid())
                read = QTime::fromString(time, QStringLiteral("hh:mm:ss"));
            QCOMPARE(read, written->at(i).dateTime().time());
        }
    }

    // The refusal of a track that leaves fewer than two fixes for the movie
    // says what can work: another lock where one can, another GPS file where
    // none can (a track of one fix, fixes farther apart than the movie).
    void refusalSaysWhatCanWork_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("secondsApart");
        QTest::addColumn<QString>("advice");
        QTest::newRow("one fix") << 1 << 1 << "Please open a GPS file with a longer track.";
        QTest::newRow("fixes farther apart than the movie") << 4 << 10 << "records its points more often";
    }
    void refusalSaysWhatCanWork()
    {
        QFETCH(int, fixes);
        QFETCH(int, secondsApart);
        QFETCH(QString, advice);
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("refusal-%1.mp4").arg(++mFiles), 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("refusal-%1.gpx").arg(mFiles));
        writeGpx(gpx, fixes, 47.0, secondsApart);
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        mChosenFiles = QStringList{gpx};
        dialog->form().browseButton->click();
        QCOMPARE(dialog->gpsTrack().count(), fixes);
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        QCOMPARE(boxTexts().size(), 1);
        const QString text = boxTexts().first();
        QCOMPARE(text, GPSEditorDialog::alignmentRefusedMessage(dialog->gpsTrack(), movie->lengthInMilliSeconds()));
        QVERIFY2(text.contains(advice), qPrintable(text));
        // No advice to move the track, which cannot help here.
        QVERIFY2(!text.contains(QStringLiteral("lock it again")) && !text.contains(QStringLiteral("line up")),
                 qPrintable(text));
        QVERIFY(dialog->isVisible());
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        dialog->form().cancelButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // The file dialog for a GPS file starts in a folder that is there: the
    // desktop folder, or the home folder where there is none (a dialog in a
    // missing folder offered "Desktop" as the file name).
    void openDialogStartsInAFolderThatIsThere_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop folder") << true;
        QTest::newRow("no desktop folder") << false;
    }
    void openDialogStartsInAFolderThatIsThere()
    {
        QFETCH(bool, desktop);
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        const GpsViewFixtures::TemporaryHome home(desktop);
        QString folder;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            folder = request.directory;
            return QStringList();
        });
        {
            GPSEditorDialog dialog;
            dialog.init(movie, QString(), GPSEditorDialog::ImportMode);
            dialog.form().browseButton2->click();
        }
        QCOMPARE(folder, home.folderThatIsThere());
        QCOMPARE(folder.endsWith(QStringLiteral("/Desktop")), desktop);
    }

    // The movie's own track of 60,000 fixes that ffmpeg muxed at 10 Hz for
    // 6,001 s (with an empty sample of no duration after each): the editor
    // takes every fix, and Save writes every one back.
    void longFfmpegTrackIsSavedWhole()
    {
        const int count = 60000;
        QVector<QByteArray> fixes;
        fixes.reserve(count);
        for (int i = 0; i < count; ++i)
            fixes.append(MediaFixtures::rmc(kFixStart.addMSecs(i * 100LL), 48.1 + i * 0.00001, 8.0));
        MediaFixtures::SubtitleMovie how;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        const QString path = mDir.filePath(QStringLiteral("long.mov"));
        QVERIFY(MediaFixtures::makeSubtitleMovie(path, fixes, how));
        QObject owner;
        auto* movie = new VMovie(&owner);
        QVERIFY(movie->load(path));
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        QCOMPARE(dialog->gpsTrack().count(), count);
        QCOMPARE(dialog->gpsTrack().at(count - 1).dateTime(), kFixStart.addMSecs((count - 1) * 100LL));

        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        const std::unique_ptr<VGpsTrack> written = fileTrack(path);
        QVERIFY(written);
        // Fitted to the movie: every fix, each at its time, and the last one
        // carried on to the movie's end.
        QVERIFY(written->count() >= count);
        for (int i : {0, 49999, 50000, count - 1}) {
            QCOMPARE(written->at(i).dateTime(), kFixStart.addMSecs(i * 100LL));
            QVERIFY(qAbs(written->at(i).latitude() - (48.1 + i * 0.00001)) < 1e-5);
        }
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion,
                                          QStringLiteral("The GPS track was saved successfully. It contains %1 data "
                                                         "points.")
                                              .arg(written->count())}));
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // A track past the bounds of what a movie holds (here the test's lower
    // bound of two fixes) is not written, neither whole nor cut: Save says
    // why, and the movie keeps its track byte for byte.
    void saveRefusesATrackPastTheBounds()
    {
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("bounded.mp4"), 2, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("bounded.gpx"));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        MovieMedia::setGpsTrackBoundsForTesting(2, 0);
        auto back = qScopeGuard([] { MovieMedia::setGpsTrackBoundsForTesting(0, 0); });
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        QCOMPARE(mAsked.size(), 1);
        QCOMPARE(mAsked.first().title, QStringLiteral("Mirrowscape"));
        QCOMPARE(mAsked.first().icon, int(QMessageBox::Warning));
        const QString text = mAsked.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("The GPS track was not saved: The GPS track holds "))
                     && text.endsWith(QStringLiteral(" data points; a movie holds at most 2. The movie keeps the "
                                                     "track it had.")),
                 qPrintable(text));
        QVERIFY(dialog->isVisible());
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        MovieMedia::setGpsTrackBoundsForTesting(0, 0);
        const std::unique_ptr<VGpsTrack> kept = fileTrack(movie->path());
        QVERIFY(kept);
        QCOMPARE(kept->count(), 2);
        dialog->form().cancelButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // A movie whose own GPS track lies past a bound of what a movie holds
    // (the test's lower bounds: its fixes, or its bytes) shows no track: the
    // editor says so and why. Opening a GPS file and saving asks, as for a
    // shown track: No keeps every byte of the movie file, Yes replaces it.
    void movieTrackPastTheBoundsIsToldAndAskedFor_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("sampleBytes");
        QTest::addColumn<int>("maxFixes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("past the fixes' bound")
            << 12 << 0 << 10 << 0 << "The GPS track holds more than 10 data points; a movie holds at most 10.";
        QTest::newRow("past the bytes' bound")
            << 3 << 1024 * 1024 << 0 << 2 * 1024 * 1024
            << "The GPS track takes more than 2 MB; a movie holds at most 2 MB of GPS data.";
    }
    void movieTrackPastTheBoundsIsToldAndAskedFor()
    {
        QFETCH(int, fixes);
        QFETCH(int, sampleBytes);
        QFETCH(int, maxFixes);
        QFETCH(int, maxBytes);
        QFETCH(QString, why);
        QObject owner;
        QVERIFY(movieWithoutTrack(&owner));
        const QString path = mDir.filePath(QStringLiteral("past%1.mp4").arg(++mFiles));
        QVERIFY(QFile::copy(mDir.filePath(QStringLiteral("plain.mp4")), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVector<MediaFixtures::Sample> samples = rmcSamples(fixes, 48.1);
        for (MediaFixtures::Sample& sample : samples)
            sample.data += QByteArray(qMax(0, sampleBytes - sample.data.size()), ' ');
        QVERIFY(MediaFixtures::addTextTrack(path, samples, 1000));
        MovieMedia::setGpsTrackBoundsForTesting(maxFixes, maxBytes);
        auto back = qScopeGuard([] { MovieMedia::setGpsTrackBoundsForTesting(0, 0); });
        auto* movie = new VMovie(&owner);
        QVERIFY(movie->load(path));
        const QByteArray bytes = MediaFixtures::fileBytes(path);

        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        QVERIFY(dialog->gpsTrack().isEmpty());
        QCOMPARE(dialog->form().mapStack->currentIndex(), 0);
        QLabel* told = dialog->form().mUnreadTrackLabel;
        QVERIFY(told->isVisibleTo(dialog));
        QCOMPARE(told->text(), QStringLiteral("This movie's own GPS track is not shown: %1 The movie keeps it; saving "
                                              "another track asks before replacing it.")
                                   .arg(why));
        const QString screenshot = qEnvironmentVariable("MW_UI_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            // Looked at by a person.
            QCoreApplication::processEvents();
            QVERIFY(dialog->grab().save(screenshot.arg(mFiles)));
        }

        const QString gpx = mDir.filePath(QStringLiteral("past%1.gpx").arg(mFiles));
        writeGpx(gpx, 20, 47.0);
        mChosenFiles = QStringList{gpx};
        dialog->form().browseButton2->click();
        QCOMPARE(dialog->gpsTrack().count(), 20);
        const quint32 cancels = VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel"));
        mOverwriteAnswer = QMessageBox::No;
        mAsked.clear();
        dialog->form().saveButton->click();
        QCOMPARE(boxTexts(), QStringList{mOverwriteQuestion});
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel")), cancels + 1);
        QVERIFY(dialog->isVisible());
        QCOMPARE(MediaFixtures::fileBytes(path), bytes);

        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        QCOMPARE(boxTexts().size(), 2);
        QCOMPARE(boxTexts().first(), mOverwriteQuestion);
        QVERIFY2(boxTexts().last().startsWith(QLatin1String("The GPS track was saved successfully.")),
                 qPrintable(boxTexts().last()));
        const std::unique_ptr<VGpsTrack> written = fileTrack(path);
        QVERIFY(written && written->count() >= 2);
        QVERIFY(qAbs(written->at(0).latitude() - 47.0) < 1e-3);
        QVERIFY(movie->unreadGpsTrackReason().isEmpty());
        QCOMPARE(MediaFixtures::textTrackCount(path), 1);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // A 6 h track that ffmpeg muxed at 10 Hz (216,000 fixes; as the writer
    // writes them, about 70 MB, past the 64 MB of an earlier bound) is read
    // whole, saved after a shift, and read back whole after a restart, from
    // the movie file and from the track side-car.
    void sixHourTrackIsSavedAfterAShiftAndReadBackWhole()
    {
        if (!qEnvironmentVariableIsSet("MW_EDITOR_SIX_HOURS"))
            QSKIP("runs as the test gpsview_gpseditordialog_sixhours");
        const int count = 216000;
        QVector<QByteArray> fixes;
        fixes.reserve(count);
        // As a receiver gives them: RMC, GGA (height, satellites) and GSA
        // (dilutions), which the writer writes as six sentences of about
        // 330 bytes.
        for (int i = 0; i < count; ++i) {
            const QByteArray rmc = MediaFixtures::rmc(kFixStart.addMSecs(i * 100LL), 48.1 + i * 0.000001, 8.0);
            const QList<QByteArray> f = rmc.split(',');
            fixes.append(rmc + "\n"
                         + MediaFixtures::withChecksum("GPGGA," + f[1] + ',' + f[3] + ',' + f[4] + ',' + f[5] + ','
                                                       + f[6] + ",1,09,0.9,545.4,M,46.9,M,,")
                         + "\n" + MediaFixtures::withChecksum("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
        }
        MediaFixtures::SubtitleMovie how;
        how.sound = false;
        how.pictureSize = QStringLiteral("16x16");
        // 216,000 pictures and cues: a loaded machine takes minutes.
        how.timeoutMs = 240000;
        const QString path = mDir.filePath(QStringLiteral("six-hours.mov"));
        QVERIFY(MediaFixtures::makeSubtitleMovie(path, fixes, how));
        fixes.clear();
        QObject owner;
        auto* movie = new VMovie(&owner);
        QVERIFY(movie->load(path));
        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::EditMode);
        QCOMPARE(dialog->gpsTrack().count(), count);
        QVERIFY(dialog->form().mUnreadTrackLabel->isHidden());

        // The fix of 2 s shows at 1 s of the movie.
        dialog->form().syncButton->click();
        dialog->mapWidget()->setMediaTime(2.0f);
        QVERIFY(dialog->moviePlayer()->setCurrentMovieTimeInSeconds(1.0f));
        dialog->form().syncButton->click();
        QCOMPARE(dialog->gpsTrack().mediaTimeOffset(), qint64(1000));
        VGpsTrack expected;
        expected = dialog->gpsTrack();

        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        // The save has taken the movie's length from the player.
        QVERIFY(expected.fitToMovie(movie->lengthInMilliSeconds(), 1000));
        QVERIFY(expected.count() > 215000);
        qint64 written = 0;
        for (int i = 0; i < expected.count(); ++i)
            written += MovieMedia::gpsSampleText(expected.at(i), false).size();
        QVERIFY(written > 64 * 1024 * 1024);
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion,
                                          QStringLiteral("The GPS track was saved successfully. It contains %1 data "
                                                         "points.")
                                              .arg(expected.count())}));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);

        // A restart: the movie file and the track side-car hold the whole
        // shifted track.
        VMovie restarted;
        QVERIFY(restarted.load(path));
        restarted.instantiateMetadata(true);
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QCOMPARE(restarted.gpsTrack()->count(), expected.count());
        QVERIFY(restarted.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(restarted.unreadGpsTrackReason().isEmpty());
        const VGpsTrack* back = restarted.gpsTrack();
        QCOMPARE(back->count(), expected.count());
        for (int i : {0, 1, 100000, expected.count() - 2}) {
            QCOMPARE(back->at(i).dateTime(), expected.at(i).dateTime());
            QVERIFY(qAbs(back->at(i).latitude() - expected.at(i).latitude()) < 1e-5);
        }
        // The fix of 1 s is the first the movie shows.
        QCOMPARE(back->at(0).dateTime(), kFixStart.addSecs(1));
    }

    void failedWriteKeepsTheOldTrack()
    {
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("refused.mp4"), 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("refused.gpx"));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);

        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        const quint32 errors = VEventTracker::instance()->counter(QStringLiteral("GpsImportError"));
        StagedMovie::setWriterFactoryForTests([] { return std::make_unique<RefusingWriter>(); });
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();
        StagedMovie::setWriterFactoryForTests(nullptr);

        // Nothing was kept, and the box says so and why.
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion,
                                          QStringLiteral("The GPS track was not saved: The movie file could not be "
                                                         "written. The movie keeps the track it had.")}));
        QCOMPARE(mAsked.last().icon, int(QMessageBox::NoIcon)); // the stop picture
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportError")), errors + 1);
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        const std::unique_ptr<VGpsTrack> kept = fileTrack(movie->path());
        QVERIFY(kept);
        QCOMPARE(kept->count(), 3);
        QVERIFY(qAbs(kept->at(0).latitude() - 48.1) < 1e-5);
        // The movie shows the track it keeps.
        QVERIFY(movie->gpsTrack());
        QCOMPARE(movie->gpsTrack()->count(), 3);
        QVERIFY(qAbs(movie->gpsTrack()->at(0).latitude() - 48.1) < 1e-5);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // A save on a small disk filled to leave 0 to 8 pages, or one with room
    // to spare, is told saved only when it wrote the movie file, the track
    // side-car and the side-car XML; otherwise it is refused and every file
    // keeps what it had. (Where the movie file took the last free pages, the
    // side-car XML named no track side-car, the track side-car was gone, and
    // the save was told saved.)
    void saveOnAFullDiskIsWholeOrRefused_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("pagesFree");
        QTest::addColumn<bool>("mustSave");
        for (int seconds : {3, 20, 60}) {
            for (int pages = 0; pages <= 8; ++pages)
                QTest::newRow(qPrintable(QStringLiteral("%1 s, %2 pages free").arg(seconds).arg(pages)))
                    << seconds << pages << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 s, room to spare").arg(seconds))) << seconds << 256 << true;
        }
    }

    void saveOnAFullDiskIsWholeOrRefused()
    {
        QFETCH(int, seconds);
        QFETCH(int, pagesFree);
        QFETCH(bool, mustSave);
        MwTest::SmallFileSystem disk(mDir.filePath(QStringLiteral("full%1").arg(++mFiles)), 4 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        QObject owner;
        DiskSave save;
        QVERIFY(saveOnASmallDisk(disk, &owner, pagesFree, &save, seconds));
        checkAllOrNothing(save);
        if (mustSave)
            QVERIFY2(save.boxes.first().startsWith(QLatin1String("The GPS track was saved successfully.")),
                     qPrintable(save.boxes.first()));
    }

    // A save on a disk that fills once the movie file took the new track:
    // the room the side-cars take was kept before, so the save is whole.
    void saveOnADiskThatFillsIsWhole()
    {
        MwTest::SmallFileSystem disk(mDir.filePath(QStringLiteral("filling")), 4 * 1024 * 1024);
        if (!disk.isReady())
            QSKIP("no file system can be mounted here");
        QObject owner;
        DiskSave save;
        QVERIFY(saveOnASmallDisk(disk, &owner, -1, &save));
        QCOMPARE(save.boxes.size(), 1);
        QVERIFY2(save.boxes.first().startsWith(QLatin1String("The GPS track was saved successfully.")),
                 qPrintable(save.boxes.first()));
        checkAllOrNothing(save);
    }

    // A save whose track the track side-cars cannot keep (a file stands
    // where their folder belongs) is told, and leaves the movie file as it
    // was, byte for byte, with the track it had.
    void saveTheSideCarsCannotKeepLeavesTheMovieFileAsItWas()
    {
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("unkept.mp4"), 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("unkept.gpx"));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);

        const QString tracks = QDir(movie->metadataDir()).absoluteFilePath(QStringLiteral("GPS"));
        const QString kept = tracks + QStringLiteral(".kept");
        if (QFileInfo(tracks).isDir())
            QVERIFY(QDir().rename(tracks, kept));
        auto tracksBack = qScopeGuard([&] {
            QFile::remove(tracks);
            if (QFileInfo(kept).isDir())
                QDir().rename(kept, tracks);
        });
        QFile blocker(tracks);
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
        blocker.close();
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        mOverwriteAnswer = QMessageBox::Yes;
        mAsked.clear();
        dialog->form().saveButton->click();

        // The file where the folder belongs is named as the folder.
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion,
                                          QStringLiteral("The GPS track was not saved: The folder \"%1\" cannot be "
                                                         "written. The movie keeps the track it had.")
                                              .arg(tracks)}));
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        const std::unique_ptr<VGpsTrack> inFile = fileTrack(movie->path());
        QVERIFY(inFile);
        QCOMPARE(inFile->count(), 3);
        QVERIFY(movie->gpsTrack());
        QCOMPARE(movie->gpsTrack()->count(), 3);
        QVERIFY(qAbs(movie->gpsTrack()->at(0).latitude() - 48.1) < 1e-5);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    }

    // A save where one side-car file cannot be written, though its folder
    // can (read-only for an ordinary user, whom QSaveFile refuses; mounted
    // read-only): the box says the track was not saved and which file kept
    // it, the movie file stays as it was, byte for byte, and its side-cars
    // too, and the movie read again has the track it had. Where all can be
    // written, an ordinary user saves it. A thumbnail that cannot be written
    // does not keep it: the save writes no picture.
    void saveWithASideCarThatCannotBeWrittenChangesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::newRow("side-car XML mode 444, ordinary user") << "xmp" << "mode 444" << true;
        QTest::newRow("side-car XML mounted read-only") << "xmp" << "mounted" << false;
        QTest::newRow("all writable, ordinary user") << "xmp" << QString() << true;
        QTest::newRow("thumbnail mode 444, ordinary user") << "thumbnail" << "mode 444" << true;
        QTest::newRow("thumbnail immutable") << "thumbnail" << "immutable" << false;
    }

    void saveWithASideCarThatCannotBeWrittenChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, how);
        QFETCH(bool, ordinaryUser);
        if (!MwTest::canActAsOrdinaryUser())
            QSKIP("the test does not run as root: it can neither act as another user nor mount");
        QObject owner;
        const QString name = QStringLiteral("judged%1.mp4").arg(++mFiles);
        VMovie* movie = movieFile(&owner, name, 3, 48.1);
        QVERIFY(movie);
        const QString gpx = mDir.filePath(QStringLiteral("judged.gpx"));
        QPointer<GPSEditorDialog> dialog = editorWithImportedTrack(movie, gpx);
        QVERIFY(dialog);
        const QString xmp = movie->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        QVERIFY(QFileInfo::exists(xmp));
        const bool thumbnailCase = file == QLatin1String("thumbnail");
        // The thumbnail the library shows, in memory as well as in its file.
        QVERIFY(!movie->frame(true).isNull());
        const QString thumbnail = movie->metadata(kMetadataType_MovieFrame)->path(kMetadataPathType_Resource);
        const QByteArray thumbnailBytes = MediaFixtures::fileBytes(thumbnail);
        QVERIFY(!thumbnailBytes.isEmpty());
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        QMap<QString, QByteArray> sideCars;
        QDirIterator it(movie->metadataDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.contains(QFileInfo(name).completeBaseName()))
                sideCars.insert(file, MediaFixtures::fileBytes(file));
        }
        const bool saved = how.isEmpty() || thumbnailCase;

        MwTest::OrdinaryUsersFolder users(mDir.path());
        QVERIFY(users.isReady());
        {
            MwTest::MeetingUnchangeableFile meeting(thumbnailCase ? thumbnail : xmp, how, ordinaryUser);
            if (!meeting.notHere().isEmpty())
                QSKIP(qPrintable(meeting.notHere()));
            mOverwriteAnswer = QMessageBox::Yes;
            mAsked.clear();
            dialog->form().saveButton->click();
        }
        const std::unique_ptr<VGpsTrack> inFile = fileTrack(movie->path());
        QVERIFY(inFile);
        const int count = inFile->count();
        const QString told =
            saved ? QStringLiteral("The GPS track was saved successfully. It contains %1 data points.").arg(count)
                  : QStringLiteral("The GPS track was not saved: The file \"%1\" cannot be written. The movie keeps "
                                   "the track it had.")
                        .arg(xmp);
        QCOMPARE(boxTexts(), (QStringList{mOverwriteQuestion, told}));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(MediaFixtures::fileBytes(thumbnail), thumbnailBytes);
        const double latitude = saved ? 47.0 : 48.1;
        if (!saved) {
            QCOMPARE(count, 3);
            QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
            for (auto it = sideCars.cbegin(); it != sideCars.cend(); ++it)
                QCOMPARE(MediaFixtures::fileBytes(it.key()), it.value());
        }
        QVERIFY(count >= 2);
        QVERIFY(qAbs(inFile->at(0).latitude() - latitude) < 1e-3);
        QVERIFY(movie->gpsTrack());
        QCOMPARE(movie->gpsTrack()->count(), count);
        QVERIFY(qAbs(movie->gpsTrack()->at(0).latitude() - latitude) < 1e-3);
        // The library read again: its side-cars and the movie file agree.
        VMovie reread;
        QVERIFY(reread.load(movie->path()));
        reread.instantiateMetadata(true);
        // A refused save wrote nothing, and the editor's read of the movie
        // file's track neither: the side-car XML says what it said before
        // (nothing yet about a track), never that there is none.
        QCOMPARE(reread.haveGpsTrack(), saved ? BoolTrue : BoolUnset);
        // The track side-car when there is one, else the movie file's.
        reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString());
        if (!reread.gpsTrack() || reread.gpsTrack()->isEmpty())
            QVERIFY(reread.loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString()));
        QVERIFY(reread.gpsTrack());
        QCOMPARE(reread.gpsTrack()->count(), count);
        QVERIFY(qAbs(reread.gpsTrack()->at(0).latitude() - latitude) < 1e-3);
    }

    void automatedSessionSavesWithoutAnyDialog_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("gps file") << true;
        QTest::newRow("missing gps file") << false;
    }

    // The session's GPS file and offset stand in for the user: no help, no
    // question, no file dialog, no result message. A GPS file that cannot be
    // read is warned about and writes nothing.
    void automatedSessionSavesWithoutAnyDialog()
    {
        QFETCH(bool, readable);
        QObject owner;
        VMovie* movie = movieFile(&owner, QStringLiteral("session-%1.mp4").arg(QTest::currentDataTag()), 0);
        QVERIFY(movie);
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        const QString gpx = mDir.filePath(QStringLiteral("session track %1.gpx").arg(QTest::currentDataTag()));
        if (readable)
            writeGpx(gpx, 20, 47.0);
        const QByteArray xml = "<autosession version=\"1.0\">\n<task type=\"ImportGpsTrack\" caption=\"gps\">"
                               "<parameters><gps-track>"
                               + gpx.toHtmlEscaped().toUtf8()
                               + "</gps-track><offset-milliseconds>2000</offset-milliseconds></parameters>"
                                 "</task>\n</autosession>\n";
        const QString sessionPath = mDir.filePath(QStringLiteral("session.xml"));
        {
            QFile file(sessionPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(xml);
        }
        AutoSession* session = mSessionModule->autoSessionFromFile(sessionPath, nullptr);
        QVERIFY(session);
        app->setAutoSession(new AutoSessionRunner(session, app));
        QVERIFY(app->autoSession()->start());
        QVERIFY(app->runningAutoSession(QStringLiteral("ImportGpsTrack")));
        QVERIFY(session->currentTask());
        QSignalSpy finished(session->currentTask(), &AutoSessionTask::finished);
        const quint32 saves = VEventTracker::instance()->counter(QStringLiteral("GpsImportSave"));

        QPointer<GPSEditorDialog> dialog = new GPSEditorDialog();
        dialog->show();
        dialog->init(movie, QStringLiteral("Mirrowscape"), GPSEditorDialog::ImportMode);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!app->runningAutoSession(QStringLiteral("ImportGpsTrack")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QCOMPARE(mFileDialogs, 0);
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportSave")), saves);
        if (!readable) {
            QCOMPARE(mAsked.size(), 1);
            QCOMPARE(mAsked.first().kind, QStringLiteral("QMessageBox"));
            QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
            return;
        }
        QVERIFY(mAsked.isEmpty());

        VGpsTrack expected;
        QVERIFY(expected.load(gpx, QStringLiteral("gpx")));
        QVERIFY(expected.fitToMovie(movie->lengthInMilliSeconds(), 2000));
        const std::unique_ptr<VGpsTrack> written = fileTrack(movie->path());
        QVERIFY(written);
        QCOMPARE(written->count(), expected.count());
        QVERIFY(qAbs(written->at(0).latitude() - 47.002) < 1e-5);
    }

    void titleFollowsTheMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("align") << 0 << QStringLiteral("Align GPS Data");
        QTest::newRow("import") << 1 << QStringLiteral("Import GPS Data");
        QTest::newRow("edit") << 2 << QStringLiteral("GPS Data Editor");
        QTest::newRow("other") << 7 << QStringLiteral("GPS Data Editor");
    }

    void titleFollowsTheMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QObject owner;
        VMovie* movie = movieWithoutTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::DialogMode(mode));
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(int(dialog.dialogMode()), mode);
    }
};

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestGpsEditorDialog tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gpseditordialog.moc"
