#include "GpsViewFixtures.h"

#include <GPSEditorDialog.h>
#include <MapGPSWidget.h>
#include <MediaFixtures.h>
#include <MoviePlayerView.h>
#include <MwTestSupport.h>
#include <ScrubberWidget.h>
#include <VApplication.h>
#include <VEventTracker.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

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

    // The same movie with a track of twenty fixes a second apart.
    VMovie* movieWithTrack(QObject* owner)
    {
        VMovie* movie = movieWithoutTrack(owner);
        if (!movie)
            return nullptr;
        QVector<GpsViewFixtures::Fix> fixes;
        for (int i = 0; i < 20; ++i)
            fixes.append({double(i), 5.0, 300.0, 5.0 * i, 1.0});
        VGpsTrack* track = movie->gpsTrack(true);
        GpsViewFixtures::fillTrack(*track, fixes);
        track->setValidDataCounts();
        return movie;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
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

    void scrubberValuesStandForTheMovieTimeLine_data()
    {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<float>("length");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("value");
        QTest::newRow("movie scrubber") << 1.5f << 3.0f << qint64(3000) << qint64(1500);
        QTest::newRow("track spans the movie") << 1.5f << 3.0f << qint64(60000) << qint64(30000);
        QTest::newRow("end") << 3.0f << 3.0f << qint64(60000) << qint64(60000);
        QTest::newRow("truncated") << 1.0f << 3.0f << qint64(1000) << qint64(333);
        QTest::newRow("no movie length") << 1.0f << 0.0f << qint64(1000) << qint64(0);
    }

    void scrubberValuesStandForTheMovieTimeLine()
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

        // Locked: the track scrubber at its middle seeks the movie to half
        // its length, whatever the track's own length.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMapScrubberChanged", Q_ARG(qint64, trackTotal / 2)));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - length / 2) < 0.15f);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - length / 2) < 0.01f);
        QCOMPARE(dialog.movieScrubber()->currentValue(),
                 GPSEditorDialog::scrubberValueFor(length / 2, length, dialog.movieScrubber()->totalTime()));

        // Unlocked: each side moves alone.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        const float movieBefore = dialog.moviePlayer()->currentMovieTimeInSeconds();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMapScrubberChanged", Q_ARG(qint64, trackTotal / 4)));
        QCOMPARE(dialog.moviePlayer()->currentMovieTimeInSeconds(), movieBefore);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - length / 4) < 0.01f);
        QVERIFY(QMetaObject::invokeMethod(&dialog, "handleMovieScrubberChanged", Q_ARG(qint64, qint64(1000))));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - 1.0f) < 0.15f);
        QVERIFY(qAbs(dialog.mapWidget()->mediaTime() - length / 4) < 0.01f);
    }

    void mapClickMovesTheMovieOnlyWhileLocked()
    {
        QObject owner;
        VMovie* movie = movieWithTrack(&owner);
        QVERIFY(movie);
        GPSEditorDialog dialog;
        dialog.init(movie, QString(), GPSEditorDialog::EditMode);
        const float length = dialog.movieLength();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onMapClicked", Q_ARG(int, 2)));
        QVERIFY(qAbs(dialog.moviePlayer()->currentMovieTimeInSeconds() - 2.0f) < 0.15f);
        QVERIFY(qAbs(dialog.movieScrubber()->currentValue() - 2000) <= 100);
        // The playing position may settle on the frame next to the fix.
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue()
                     - GPSEditorDialog::scrubberValueFor(2.0f, length, dialog.mapScrubber()->totalTime()))
                <= 700);

        QVERIFY(QMetaObject::invokeMethod(&dialog, "onSyncButton"));
        const float movieBefore = dialog.moviePlayer()->currentMovieTimeInSeconds();
        QVERIFY(QMetaObject::invokeMethod(&dialog, "onMapClicked", Q_ARG(int, 1)));
        QCOMPARE(dialog.moviePlayer()->currentMovieTimeInSeconds(), movieBefore);
        // The scrubber keeps its value on its own steps.
        QVERIFY(qAbs(dialog.mapScrubber()->currentValue()
                     - GPSEditorDialog::scrubberValueFor(1.0f, length, dialog.mapScrubber()->totalTime()))
                <= 20);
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
        const quint32 before = VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel"));
        if (closeBox)
            dialog->close();
        else
            dialog->form().cancelButton->click();
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("GpsImportCancel")), before + (closeBox ? 0u : 1u));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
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
