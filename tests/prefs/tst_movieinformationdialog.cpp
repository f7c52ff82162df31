// The movie information editor over a fixture library: the description and
// its tags, the title, the location with the map answering or silent (and
// the user's cancel while OK waits for it), the thumbnail, paging,
// placement, the hashtag list and failed saves.

#include "InformationEditorFixture.h"

#include <HashHighlighterEx.h>
#include <HashTagList.h>
#include <HashTextEdit.h>
#include <MapLocationWidget.h>
#include <MirrowscapeApplication.h>
#include <MovieInformationDialog.h>
#include <MwDescriptionLook.h>
#include <ThumbnailPickerModule.h>
#include <ThumbnailPickerWidget.h>
#include <VAppSettings.h>
#include <VObjectMetadata.h>
#include <VStringUtils.h>

#include <MwDuringWait.h>
#include <MwLogCapture.h>
#include <MwOrdinaryUser.h>
#include <MwPeakGrowth.h>
#include <VBusyWait.h>

#include <QAbstractItemModel>
#include <QCompleter>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

using EditorTest::Library;
using EditorTest::clickOk;

namespace
{
// An editor on the heap (OK deletes it later) over the movies; with
// waitForMap, once its map page has loaded.
QPointer<MovieInformationDialog> openEditor(const QList<VObject*>& movies, bool waitForMap = false)
{
    // The spy exists before setMovies, so an initialized signal sent during setMovies is counted.
    // With waitForMap, the editor waits up to 10 s for that signal and returns null if it never
    // comes; callers QVERIFY the result.
    auto* editor = new MovieInformationDialog(false, nullptr);
    editor->show();
    QSignalSpy initialized(editor->locationMap(), &MapLocationWidget::initialized);
    editor->setMovies(movies);
    if (waitForMap && initialized.isEmpty() && !initialized.wait(10000))
        return nullptr;
    return editor;
}

// The user's edit of the title field.
void typeTitle(MovieInformationDialog* editor, const QString& text)
{
    // QLineEdit::setText clears the modified flag, so it is set again so that the save counts this
    // as the user's title.
    editor->nameEdit()->setText(text);
    editor->nameEdit()->setModified(true);
}


bool near(double a, double b)
{
    // A tolerance of 1e-4 degrees, because the geocoder's coordinates arrive as text such as
    // "47.6097" and are parsed to doubles.
    return qAbs(a - b) < 1e-4;
}
} // namespace

class TestMovieInformationDialog : public QObject
{
    Q_OBJECT

    QWidget mWindow;
    // Held by pointer so cleanupTestCase can tear the map services down before the library and the
    // window are destroyed.
    std::unique_ptr<MapTest::Services> mServices;
    Library mLibrary;
    // Counts the movies made, so names run "m1", "m2" and never repeat in the shared library.
    int mNext = 0;

    // A new library movie under a name of its own.
    VMovie* movie(bool withTrack)
    {
        return mLibrary.addMovie(QStringLiteral("m%1").arg(++mNext), withTrack);
    }

private slots:
    void initTestCase()
    {
        mServices.reset(new MapTest::Services);
        QVERIFY(mServices->ok());
        mWindow.setObjectName(QStringLiteral("Travlen_MainWindow"));
        QVERIFY(mLibrary.make(&mWindow));
    }
    void init()
    {
        // Before every test, tiles and geocoding point at the loopback server again. This undoes
        // the offline tile address that a row of silentMapEndsTheWait sets.
        mServices->useSettings(mServices->server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")),
                               mServices->server.url(QStringLiteral("/geo")));
    }
    void cleanupTestCase() { mServices.reset(); }

    void descriptionShown_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("withHashTags");
        QTest::addColumn<QString>("shown");
        // Without hashtag text, the older tags are appended on a new line: "bike,mud" shows as
        // "#bike  #mud". When the hashtag text is set, it is shown as it is and the tags are not
        // added.
        QTest::newRow("older tags") << "Ride" << "bike,mud" << "" << "Ride\n#bike  #mud";
        QTest::newRow("no tags") << "Ride" << "" << "" << "Ride";
        QTest::newRow("text with hashtags") << "Ride" << "bike" << "Ride with #bike" << "Ride with #bike";
    }
    void descriptionShown()
    {
        QFETCH(QString, description);
        QFETCH(QString, tags);
        QFETCH(QString, withHashTags);
        VMovie* shown = movie(false);
        QVERIFY(shown);
        shown->setDescription(description);
        shown->setTags(tags);
        shown->setDescriptionWithHashTags(withHashTags);
        MovieInformationDialog editor(false, nullptr);
        editor.setMovies({shown});
        QTEST(editor.form.mDescriptionEdit->text(), "shown");
    }

    // The description as the editor draws it with the program's style
    // sheets: words and tags readable on the box's background, and a
    // scroll bar for text beyond the box.
    void descriptionIsReadableAndScrolls()
    {
        mwInitCoreResources();
        // Module style sheets are appended after the built-in one, as the program gathers them.
        // The sheet is reset and the editor deleted before any assertion, so a failing check
        // leaves no style for later tests.
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + ThumbnailPickerModule(nullptr, nullptr).styleSheet());
        VMovie* shown = movie(false);
        QVERIFY(shown);
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor.data()));
        HashTextEdit* edit = editor->form.mDescriptionEdit;
        const MwTest::DescriptionLook look = MwTest::measureDescription(edit, QStringLiteral("info-editor-description"));

        edit->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive #end"));
        QCoreApplication::processEvents();
        QScrollBar* bar = edit->verticalScrollBar();
        // Up to 5 s for the five lines to overflow the box: the bar must become visible and have a
        // range above 0.
        const bool scrolls = QTest::qWaitFor([bar]() { return bar->isVisible(); }, 5000) && bar->maximum() > 0;
        editor->reject();
        delete editor.data();
        qApp->setStyleSheet(QString());
        QVERIFY2(look.words.ratio >= 4.5, qPrintable(look.words.describe()));
        QVERIFY2(look.tag.ratio >= 3.0, qPrintable(look.tag.describe()));
        QVERIFY(scrolls);
    }

    // Description text typed by the user is drawn in the editor's normal
    // text colour, as the title field's text is, and readable on the box;
    // only the placeholder is grey.
    void typedDescriptionInTheNormalTextColour()
    {
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + ThumbnailPickerModule(nullptr, nullptr).styleSheet());
        VMovie* shown = movie(false);
        QVERIFY(shown);
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        QVERIFY(editor);
        // Focus moves, and so the placeholder and typed text, need an active window.
        QApplication::setActiveWindow(editor);
        QVERIFY(QTest::qWaitForWindowActive(editor.data()));
        HashTextEdit* edit = editor->form.mDescriptionEdit;
        QLineEdit* title = editor->nameEdit();
        title->setText(QStringLiteral("Morning ride"));
        // With the focus on the title, the empty description shows its placeholder, which is
        // measured first.
        title->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(edit->text().isEmpty());
        const MwTest::TextContrast placeholder = MwTest::measureText(MwTest::grabTextRange(edit, 0, 12));

        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Ride along today"));
        QCoreApplication::processEvents();
        QCOMPARE(edit->text(), QStringLiteral("Ride along today"));
        const MwTest::TextContrast typed = MwTest::measureText(MwTest::grabTextRange(edit, 0, 9));
        // The title field without the focus: its text alone.
        const QRect titleText = title->rect().adjusted(4, 4, -title->width() / 2, -4);
        const MwTest::TextContrast field = MwTest::measureText(MwTest::grabAsShown(title, titleText));
        qInfo("typed %s; placeholder %s; title field %s", qPrintable(typed.describe()),
              qPrintable(placeholder.describe()), qPrintable(field.describe()));
        MwTest::saveLook(edit, QStringLiteral("info-editor-typed-description"));
        editor->reject();
        delete editor.data();
        qApp->setStyleSheet(QString());
        QVERIFY2(typed.ratio >= 4.5, qPrintable(typed.describe()));
        // Typed ink must nearly match the title field's ink (ratio under 1.2) and stand clearly
        // apart from the placeholder's (ratio above 2.0).
        QVERIFY2(MwTest::contrastRatio(typed.ink, field.ink) < 1.2,
                 qPrintable(typed.describe() + " / " + field.describe()));
        // The placeholder is told apart from typed text by its grey.
        QVERIFY2(MwTest::contrastRatio(typed.ink, placeholder.ink) > 2.0,
                 qPrintable(typed.describe() + " / " + placeholder.describe()));
    }

    void savedDescriptionAndTagsSurviveReopen()
    {
        VMovie* saved = movie(false);
        QVERIFY(saved);
        const QString fileName = saved->fileName();
        QPointer<MovieInformationDialog> editor = openEditor({saved});
        // A tag runs on over words joined by single spaces.
        editor->form.mDescriptionEdit->setText(QStringLiteral("Ride with #bike, #mud and  #mountain bike"));
        QVERIFY(clickOk(editor));
        QCOMPARE(saved->descriptionWithHashTags(), QStringLiteral("Ride with #bike, #mud and  #mountain bike"));
        QCOMPARE(saved->description(), QStringLiteral("Ride with bike, mud and  mountain bike"));
        QCOMPARE(saved->tags(), QStringLiteral("bike,mud and,mountain bike"));

        // Reopening reads the movie back from the library's files, so the values below come from
        // disk and not from memory.
        QVERIFY(mLibrary.reopen());
        VMovie* reread = Library::movieNamed(fileName);
        QVERIFY(reread);
        QCOMPARE(reread->descriptionWithHashTags(), QStringLiteral("Ride with #bike, #mud and  #mountain bike"));
        QCOMPARE(reread->description(), QStringLiteral("Ride with bike, mud and  mountain bike"));
        QCOMPARE(reread->tags(), QStringLiteral("bike,mud and,mountain bike"));
    }

    void titleWritten_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // An untouched field, a whitespace-only title or the prompt text all leave "Original";
        // unlike the event editor, an emptied movie title stores nothing. A new title is stored
        // simplified: "  Evening   ride " becomes "Evening ride".
        QTest::newRow("untouched") << false << "" << "Original";
        QTest::newRow("emptied") << true << "  " << "Original";
        QTest::newRow("prompt typed") << true << "Enter a title..." << "Original";
        QTest::newRow("new title") << true << "  Evening   ride " << "Evening ride";
    }
    void titleWritten()
    {
        QFETCH(bool, edit);
        QFETCH(QString, typed);
        VMovie* shown = movie(false);
        QVERIFY(shown);
        shown->setName(QStringLiteral("Original"));
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        QCOMPARE(editor->windowTitle(), QStringLiteral("Original"));
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Original"));
        if (edit)
            typeTitle(editor, typed);
        QVERIFY(clickOk(editor));
        QTEST(shown->name(), "stored");
    }

    void nameEqualToUidIsNotShown()
    {
        VMovie* shown = movie(false);
        QVERIFY(shown);
        // A name equal to the movie's uid counts as no name: the field stays empty under its
        // placeholder, and the window keeps the form's "Dialog" title.
        shown->setName(shown->uid());
        MovieInformationDialog editor(false, nullptr);
        editor.setMovies({shown});
        QVERIFY(editor.nameEdit()->text().isEmpty());
        QCOMPARE(editor.nameEdit()->placeholderText(), QStringLiteral("Enter a movie title"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Dialog"));
        // A later name change of the movie is taken over.
        shown->setName(QStringLiteral("Renamed"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Renamed"));
    }

    void emptiedLocation_data()
    {
        QTest::addColumn<bool>("withTrack");
        QTest::addColumn<bool>("keepsPosition");
        // Without a track, the coordinates belong to the location and go when it is emptied. With
        // a track, the track's position stays after OK.
        QTest::newRow("no GPS track") << false << false;
        QTest::newRow("GPS track") << true << true;
    }
    void emptiedLocation()
    {
        QFETCH(bool, withTrack);
        QFETCH(bool, keepsPosition);
        VMovie* shown = movie(withTrack);
        QVERIFY(shown);
        if (!withTrack) {
            shown->setLatitude(10.5);
            shown->setLongitude(20.25);
        }
        shown->setLocation(QStringLiteral("Somewhere"));
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        QCOMPARE(editor->hasGpsPosition(), withTrack);
        // The editor reads a track's position from the movie file.
        QVERIFY(shown->haveValidGeoLocation());
        const double latitude = shown->latitude();
        const double longitude = shown->longitude();
        QCOMPARE(editor->latitude(), latitude);
        editor->setLocation(QString(), false);
        QVERIFY(clickOk(editor));
        QVERIFY(shown->location().isEmpty());
        QCOMPARE(shown->haveValidGeoLocation(), keepsPosition);
        if (keepsPosition) {
            QCOMPARE(shown->latitude(), latitude);
            QCOMPARE(shown->longitude(), longitude);
        } else {
            QCOMPARE(shown->latitude(), InformationDialog::kNoCoordinate);
        }
    }

    // For movies, both Next and Previous save the movie being left. The second movie has no
    // location, so it is saved with an empty location and no valid position, while returning to
    // the first shows "Lisbon" again.
    void pagingSavesTheMovieLeft()
    {
        VMovie* first = movie(false);
        VMovie* second = movie(false);
        VMovie* third = movie(false);
        QVERIFY(first && second && third);
        first->setLocation(QStringLiteral("Lisbon"));
        first->setLatitude(38.72);
        first->setLongitude(-9.14);
        QPointer<MovieInformationDialog> editor = openEditor({first, second, third});
        editor->form.mDescriptionEdit->setText(QStringLiteral("First #one"));
        QTest::mouseClick(editor->form.mInfoNextButton, Qt::LeftButton);
        QCOMPARE(first->tags(), QStringLiteral("one"));
        QCOMPARE(editor->currentMovie(), second);
        QVERIFY(editor->location().isEmpty());
        QCOMPARE(editor->latitude(), InformationDialog::kNoCoordinate);
        editor->form.mDescriptionEdit->setText(QStringLiteral("Second #two"));
        QTest::mouseClick(editor->form.mInfoPreviousButton, Qt::LeftButton);
        QCOMPARE(second->tags(), QStringLiteral("two"));
        QVERIFY(second->location().isEmpty());
        QVERIFY(!second->haveValidGeoLocation());
        QCOMPARE(editor->currentMovie(), first);
        QCOMPARE(editor->location(), QStringLiteral("Lisbon"));
        // Cancel saves nothing.
        editor->form.mDescriptionEdit->setText(QStringLiteral("Dropped"));
        // Cancel gives result 0, and only what Next and Previous saved earlier stays on the first
        // movie.
        QTest::mouseClick(editor->form.mInfoCancelButton, Qt::LeftButton);
        QCOMPARE(editor->result(), 0);
        QCOMPARE(first->descriptionWithHashTags(), QStringLiteral("First #one"));
        delete editor;
    }

    void silentMapEndsTheWait_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("geocoder never answers") << false;
        QTest::newRow("offline page") << true;
    }
    void silentMapEndsTheWait()
    {
        QFETCH(bool, offline);
        // The offline row points tiles at an .invalid host so the map page cannot load, and the
        // editor is opened without waiting for the map.
        if (offline)
            mServices->useSettings(QStringLiteral("http://tiles.nowhere.invalid/{type}/{z}/{x}/{y}.png"),
                                   mServices->server.url(QStringLiteral("/geo")), 1);
        MwTest::HttpRoute silent;
        silent.neverAnswer = true;
        mServices->server.setRoute(QStringLiteral("/geo/search"), silent);
        // The geocoder never answers, so OK waits out the bound, at least 900 ms as checked. The
        // typed location is stored and the old coordinates are kept.
        EditorTest::setLookupWait(*mServices, 1);

        VMovie* shown = movie(false);
        QVERIFY(shown);
        shown->setLatitude(10.5);
        shown->setLongitude(20.25);
        QPointer<MovieInformationDialog> editor = openEditor({shown}, !offline);
        QVERIFY(editor);
        editor->setLocation(QStringLiteral("Atlantis"), false);
        QElapsedTimer waited;
        waited.start();
        QVERIFY(clickOk(editor));
        QVERIFY(waited.elapsed() >= 900);
        QCOMPARE(shown->location(), QStringLiteral("Atlantis"));
        QCOMPARE(shown->latitude(), 10.5);
        QCOMPARE(shown->longitude(), 20.25);
        // Puts the Seattle answer back for the tests that follow, since this test replaced the
        // search route.
        mServices->setSearchAnswer(
            QByteArray("[{\"lat\":\"47.6097\",\"lon\":\"-122.3331\",\"display_name\":\"Seattle\"}]"));
    }

    void goneDuringTheWait_data()
    {
        QTest::addColumn<bool>("deleteEditor");
        QTest::newRow("movie deleted") << false;
        QTest::newRow("editor deleted") << true;
    }
    void goneDuringTheWait()
    {
        QFETCH(bool, deleteEditor);
        MwTest::HttpRoute silent;
        silent.neverAnswer = true;
        mServices->server.setRoute(QStringLiteral("/geo/search"), silent);
        // A 30 s bound. The deletion queued 200 ms in must end the wait far sooner, as the check
        // under 25000 ms shows.
        EditorTest::setLookupWait(*mServices, 30);
        // A movie outside the library, tracked by QPointer so its deletion during the wait can be
        // seen.
        QPointer<VMovie> shown = new VMovie;
        shown->setName(QStringLiteral("Loose"));
        QPointer<MovieInformationDialog> editor = openEditor({shown.data()}, true);
        QVERIFY(editor);
        editor->setLocation(QStringLiteral("Atlantis"), false);
        QElapsedTimer waited;
        waited.start();
        if (deleteEditor)
            QTimer::singleShot(200, editor.data(), &QObject::deleteLater);
        else
            QTimer::singleShot(200, shown.data(), &QObject::deleteLater);
        // The click returns only after the wait: the deleteLater queued above fires inside it, as
        // the null editor checked right after shows. When the editor goes, the movie is untouched
        // and deleted here. When the movie goes, the editor closes itself within 5 s.
        QTest::mouseClick(editor->form.mInfoDoneButton, Qt::LeftButton);
        // The wait ends at once, long before its bound, and nothing is saved.
        QVERIFY(waited.elapsed() < 25000);
        if (deleteEditor) {
            QVERIFY(editor.isNull());
            QVERIFY(shown->location().isEmpty());
            delete shown;
        } else {
            // OK goes on without the movie: the editor closes.
            QVERIFY(shown.isNull());
            QVERIFY(QTest::qWaitFor([&] { return editor.isNull(); }, 5000));
        }
        mServices->setSearchAnswer(
            QByteArray("[{\"lat\":\"47.6097\",\"lon\":\"-122.3331\",\"display_name\":\"Seattle\"}]"));
    }

    // Cancel, Escape or close while OK waits for the map: the editor ends
    // with 0 at once and nothing reaches the movie; OK and Next are off
    // while it waits.
    void userEndsTheMapWait_data()
    {
        QTest::addColumn<int>("how");
        MwTest::addUserEndRows("the map wait");
    }
    void userEndsTheMapWait()
    {
        QFETCH(int, how);
        MwTest::HttpRoute silent;
        silent.neverAnswer = true;
        mServices->server.setRoute(QStringLiteral("/geo/search"), silent);
        EditorTest::setLookupWait(*mServices, 30);
        VMovie* shown = movie(false);
        VMovie* next = movie(false);
        QVERIFY(shown && next);
        const QString name = shown->name();
        QPointer<MovieInformationDialog> editor = openEditor({shown, next}, true);
        QVERIFY(editor);
        QSignalSpy finished(editor.data(), &QDialog::finished);
        QSignalSpy updates(shown, &VObject::updated);
        typeTitle(editor, QStringLiteral("Renamed"));
        editor->form.mDescriptionEdit->setPlainText(QStringLiteral("Changed #meanwhile"));
        editor->setLocation(QStringLiteral("Atlantis"), false);
        bool okOff = false;
        bool nextOff = false;
        // Runs the action once while the editor's busy wait is active. Inside, it notes that OK
        // and Next are off, clicks Next, which must change nothing, and then ends the dialog in
        // the way the row names.
        MwTest::DuringWait during([&] { return editor && editor->busyWait()->isBusy(); },
                                  [&] {
                                      okOff = !editor->form.mInfoDoneButton->isEnabled();
                                      nextOff = !editor->form.mInfoNextButton->isEnabled();
                                      QTest::mouseClick(editor->form.mInfoNextButton, Qt::LeftButton);
                                      MwTest::endByUser(editor, editor->form.mInfoCancelButton, how);
                                  });
        QTest::mouseClick(editor->form.mInfoDoneButton, Qt::LeftButton);
        QVERIFY(during.acted());
        QVERIFY(okOff);
        QVERIFY(nextOff);
        QVERIFY(editor);
        QVERIFY(!editor->isVisible());
        // Exactly one finished signal with 0, and the index still 0, so the Next click during the
        // wait had no effect. The title, description and location stay as stored.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toInt(), 0);
        QCOMPARE(editor->result(), 0);
        QCOMPARE(editor->index(), 0);
        QCOMPARE(shown->name(), name);
        QCOMPARE(shown->descriptionWithHashTags(), QString());
        QCOMPARE(shown->location(), QString());
        // The second argument of each updated signal is its update type, and none may report a
        // save.
        for (const QList<QVariant>& update : updates)
            QVERIFY(update.at(1).value<ObjectListUpdateType_t>() != kObjectListUpdate_Saved);
        delete editor.data();
        mServices->setSearchAnswer(
            QByteArray("[{\"lat\":\"47.6097\",\"lon\":\"-122.3331\",\"display_name\":\"Seattle\"}]"));
    }

    void answeringMapGivesThePlace()
    {
        VMovie* shown = movie(false);
        QVERIFY(shown);
        // The default search route answers with Seattle, so OK after the map's answer stores the
        // name and its coordinates.
        QPointer<MovieInformationDialog> editor = openEditor({shown}, true);
        QVERIFY(editor);
        editor->setLocation(QStringLiteral("Seattle"), false);
        QVERIFY(clickOk(editor));
        QCOMPARE(shown->location(), QStringLiteral("Seattle"));
        QVERIFY2(near(shown->latitude(), 47.6097), qPrintable(QString::number(shown->latitude())));
        QVERIFY2(near(shown->longitude(), -122.3331), qPrintable(QString::number(shown->longitude())));
    }

    void chosenFrameBecomesTheThumbnail()
    {
        VMovie* shown = movie(false);
        QVERIFY(shown);
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        // Sets the picker's fields directly, as if the user had chosen a frame. OK stores frame
        // time 500 as a frame thumbnail, not a custom one, and writes its file.
        editor->form.mThumbnailPicker->mThumbnailChanged = true;
        editor->form.mThumbnailPicker->mThumbnailFrameTime = 500;
        QVERIFY(clickOk(editor));
        QCOMPARE(shown->frameMediaTime(), qint64(500));
        QVERIFY(!shown->haveCustomThumbnail());
        const VObjectMetadata* frame = shown->metadata(kMetadataType_MovieFrame);
        QVERIFY(frame);
        QVERIFY(QFileInfo::exists(frame->path(kMetadataPathType_Resource)));
    }

    void chosenImageBecomesTheCustomThumbnail()
    {
        VMovie* shown = movie(false);
        QVERIFY(shown);
        const QString picture = mLibrary.fixtures.filePath(QStringLiteral("custom.png"));
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        QPointer<MovieInformationDialog> editor = openEditor({shown});
        editor->form.mThumbnailPicker->mThumbnailChanged = true;
        editor->form.mThumbnailPicker->mCustomThumbnailFile = picture;
        QVERIFY(clickOk(editor));
        QVERIFY(shown->haveCustomThumbnail());
        const VObjectMetadata* frame = shown->metadata(kMetadataType_MovieFrame);
        QVERIFY(frame);
        QCOMPARE(QImage(frame->path(kMetadataPathType_Resource)).size(), QSize(640, 360));
        // Shown again, the custom picture stays.
        editor = openEditor({shown});
        QVERIFY(clickOk(editor));
        QVERIFY(shown->haveCustomThumbnail());
    }

    // A chosen frame or picture whose thumbnail file cannot be written is
    // told, naming that file: the movie keeps the thumbnail and the edits
    // the library holds, and its files stay as they were.
    void refusedThumbnailIsTold_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("xmpLocked"); // else the thumbnail file is
        QTest::newRow("chosen frame") << false << false;
        QTest::newRow("chosen picture") << true << false;
        // The side-car XML that would name the new thumbnail keeps it: the
        // picture is not written either.
        QTest::newRow("chosen frame, side-car XML immutable") << false << true;
        QTest::newRow("chosen picture, side-car XML immutable") << true << true;
    }

    void refusedThumbnailIsTold()
    {
        QFETCH(bool, picture);
        QFETCH(bool, xmpLocked);
        VMovie* shown = movie(false);
        QVERIFY(shown);
        shown->setDescription(QStringLiteral("Kept"));
        // Makes sure the movie has a thumbnail, so the save writes its thumbnail and side-car
        // files. Their bytes are recorded below for comparison after the failed save.
        QVERIFY(!shown->frame(true).isNull());
        QVERIFY(shown->save());
        const qint64 frameTime = shown->frameMediaTime();
        const QString thumbnail = shown->metadata(kMetadataType_MovieFrame)->path(kMetadataPathType_Resource);
        const QString xmp = shown->metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource);
        const QByteArray thumbnailBytes = MediaFixtures::fileBytes(thumbnail);
        const QByteArray xmpBytes = MediaFixtures::fileBytes(xmp);
        QVERIFY(!thumbnailBytes.isEmpty() && !xmpBytes.isEmpty());
        const QString chosen = mLibrary.fixtures.filePath(QStringLiteral("refused.png"));
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QVERIFY(image.save(chosen));
        EditorTest::BoxRecorder boxes;
        {
            // The lock holds only inside this block and is released before the files are compared.
            // Where the system cannot lock a file, the row is skipped.
            MwTest::UnchangeableFile locked(xmpLocked ? xmp : thumbnail, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            QPointer<MovieInformationDialog> editor = openEditor({shown});
            editor->form.mDescriptionEdit->setText(QStringLiteral("Lost #edit"));
            editor->form.mThumbnailPicker->mThumbnailChanged = true;
            if (picture)
                editor->form.mThumbnailPicker->mCustomThumbnailFile = chosen;
            else
                editor->form.mThumbnailPicker->mThumbnailFrameTime = 500;
            QVERIFY(clickOk(editor));
        }
        // The message names the file that was locked. Both files must be byte for byte as before,
        // and the movie keeps its description, frame time and non-custom thumbnail.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("The changes to \"%1\" could not be saved. The file \"%2\" "
                                                         "cannot be written.")
                                              .arg(shown->name(), xmpLocked ? xmp : thumbnail)});
        QCOMPARE(MediaFixtures::fileBytes(thumbnail), thumbnailBytes);
        QCOMPARE(MediaFixtures::fileBytes(xmp), xmpBytes);
        QCOMPARE(shown->description(), QStringLiteral("Kept"));
        QCOMPARE(shown->frameMediaTime(), frameTime);
        QVERIFY(!shown->haveCustomThumbnail());
    }

    void positionRoundTrips()
    {
        // Cleared first, so the stored value checked below can only come from the editor destroyed
        // at the end of the block.
        VAppSettings::setUserGroupValue(QStringLiteral("PLAYERDLGINFOVIEW"), QStringLiteral("POS"), QPoint());
        {
            MovieInformationDialog editor(false, nullptr);
            editor.move(123, 45);
        }
        QCOMPARE(VAppSettings::userGroupValue(QStringLiteral("PLAYERDLGINFOVIEW"), QStringLiteral("POS")).toPoint(),
                 QPoint(123, 45));
        MovieInformationDialog editor(false, nullptr);
        editor.readSettings();
        QCOMPARE(editor.pos(), QPoint(123, 45));
    }

    // A place stored on a screen that is no longer there (or beyond this
    // screen's edge) is moved onto the screen.
    void storedPositionOffTheScreenComesOnIt()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Stored beyond the screen's bottom right corner. readSettings must bring the editor
        // inside, with its right edge on the screen's right edge.
        VAppSettings::setUserGroupValue(QStringLiteral("PLAYERDLGINFOVIEW"), QStringLiteral("POS"),
                                        screen.bottomRight() + QPoint(1500, 900));
        MovieInformationDialog editor(false, nullptr);
        editor.readSettings();
        QVERIFY(screen.contains(editor.pos()));
        QCOMPARE(editor.geometry().right(), screen.right());
    }

    void noStoredPositionPlacesBesideTheMainWindow_data()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QPoint>("expected");
        // Right edge 60 pixels inside the window's, top 10 below its top.
        const QRect inside(screen.left() + 20, screen.top() + 30, screen.width() - 40, screen.height() - 60);
        // Width 642 puts the right edge at x + 641. So x = window right - 60 - 641: for a window
        // right edge of 1000, x is 299 and the editor's right edge 940. The top is the window's
        // top plus 10.
        QTest::newRow("window on the screen") << inside << QPoint(inside.right() - 60 - 641, inside.top() + 10);
        // Beside a window that reaches over the screen's edge, the editor
        // stays on the screen.
        const QRect over(screen.right() - 300, screen.top() + 80, 1000, 400);
        // The window reaches past the screen, so the editor is clamped to the screen: its right
        // edge equals screen.right().
        QTest::newRow("window over the right edge") << over << QPoint(screen.right() - 641, over.top() + 10);
    }
    void noStoredPositionPlacesBesideTheMainWindow()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        // A stored (0, 0) counts as no stored position, so the editor is placed beside mWindow.
        VAppSettings::setUserGroupValue(QStringLiteral("PLAYERDLGINFOVIEW"), QStringLiteral("POS"), QPoint(0, 0));
        mWindow.setGeometry(window);
        mWindow.show();
        MovieInformationDialog editor(false, nullptr);
        editor.readSettings();
        QCOMPARE(editor.width(), 642);
        QCOMPARE(editor.pos(), expected);
        mWindow.hide();
    }

    void hashTagList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("tags");
        // Lines are trimmed, blank lines dropped, and the list sorted without regard to case:
        // "Mud" follows "mountain bike", though a case-sensitive order would put it first.
        QTest::newRow("blank lines and spaces") << QByteArray("  zebra \n\nApple\r\n   \nmango\n#Banana\n")
                                                << QStringList{"#Banana", "Apple", "mango", "zebra"};
        // Text after a NUL is dropped from its line, and a line that starts with a NUL gives
        // nothing.
        QTest::newRow("NUL ends a line, Latin-1") << QByteArrayLiteral("caf\xe9\n"
                                                                       "abc \0junk\n"
                                                                       "\0hidden\n")
                                                  << QStringList{"abc", QString::fromUtf8("café")};
        QTest::newRow("tags with spaces") << QByteArray("mountain bike\nMud\n") << QStringList{"mountain bike", "Mud"};
    }
    void hashTagList()
    {
        QFETCH(QByteArray, file);
        const QString path = mLibrary.fixtures.filePath(QStringLiteral("tags.txt"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file);
        out.close();
        QTEST(HashTagList::read(path), "tags");
        // A missing file reads as an empty list, not an error.
        QVERIFY(HashTagList::read(mLibrary.fixtures.filePath(QStringLiteral("missing.txt"))).isEmpty());
    }

    void editorCompletesFromTheTagList()
    {
        MovieInformationDialog editor(false, nullptr);
        QCOMPARE(editor.form.mDescriptionEdit->completer(), editor.completer());
        const QAbstractItemModel* model = editor.completer()->model();
        QCOMPARE(model->rowCount(), HashTagList::read(MirrowscapeApplication::tagListFilePath()).size());
        QVERIFY(model->rowCount() > 0);
        // Each row compares no greater than the next without regard to case, so the completer's
        // model is sorted that way.
        for (int row = 1; row < model->rowCount(); ++row)
            QVERIFY(QString::compare(model->index(row - 1, 0).data().toString(), model->index(row, 0).data().toString(),
                                     Qt::CaseInsensitive) <= 0);
        QCOMPARE(editor.completer()->caseSensitivity(), Qt::CaseInsensitive);
    }

    // A tag list far larger than any list of tags (200 MB of one line, as a
    // hostile download would leave it) is not read: the editor offers the
    // built-in list, and the process grows by no more than a few tens of MB.
    // A list of the bound's size is read.
    void hugeTagListIsNotRead()
    {
        const QString huge = mLibrary.fixtures.filePath(QStringLiteral("huge-tags.txt"));
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // resize grows the file to 200 MB without the test writing any data.
            QVERIFY(file.resize(200 * 1024 * 1024));
        }
        const QString previous = MirrowscapeApplication::mTagListFilePath;
        // The application's tag list path is swapped for the huge file while the editor is built,
        // and restored afterwards.
        MirrowscapeApplication::mTagListFilePath = huge;
        const QStringList builtIn = HashTagList::read(QString::fromLatin1(HashTagList::kBuiltInPath));
        QVERIFY(!builtIn.isEmpty());
        {
            // Measures how far the process grows while the editor is built and reads the refused
            // list.
            const MwTest::PeakGrowth growth;
            MovieInformationDialog editor(false, nullptr);
            QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
            QCOMPARE(editor.completer()->model()->rowCount(), builtIn.size());
            QVERIFY(HashTagList::read(huge).isEmpty());
        }
        MirrowscapeApplication::mTagListFilePath = previous;
        QFile::remove(huge);

        const QString bounded = mLibrary.fixtures.filePath(QStringLiteral("bounded-tags.txt"));
        for (const qint64 extra : {0, 1}) {
            QFile file(bounded);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray content = "first\n";
            // Sizes the content to exactly kMaxFileBytes + extra: 6 bytes for "first\n", then
            // spaces, then 5 bytes for "last\n". At the bound, both tags are read and the spaces
            // are trimmed; one byte over, nothing is read.
            content += QByteArray(int(HashTagList::kMaxFileBytes + extra) - content.size() - 5, ' ') + "last\n";
            QCOMPARE(file.write(content), HashTagList::kMaxFileBytes + extra);
            file.close();
            QCOMPARE(HashTagList::read(bounded), extra == 0 ? (QStringList{"first", "last"}) : QStringList());
        }
    }

    void failedSaveIsShown()
    {
        VMovie* shown = movie(false);
        QVERIFY(shown);
        shown->setDescription(QStringLiteral("Kept"));
        QVERIFY(shown->save());
        const QString fileName = shown->fileName();
        EditorTest::BoxRecorder boxes;
        MwTest::LogCapture log;
        {
            // The failing scope ends before the checks, so reopening the library below reads the
            // files as they were left.
            EditorTest::FailingSideCars failing;
            QPointer<MovieInformationDialog> editor = openEditor({shown});
            editor->form.mDescriptionEdit->setText(QStringLiteral("Lost #edit"));
            QVERIFY(clickOk(editor));
        }
        QCOMPARE(boxes.kinds, QStringList{QStringLiteral("QMessageBox")});
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("could not be saved")), qPrintable(boxes.texts.first()));
        const QStringList errors = log.lines().filter(QStringLiteral("could not be written"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("ERROR")));
        // The library's movie shows what is kept, not the edit.
        QCOMPARE(shown->description(), QStringLiteral("Kept"));
        // The hashtag text and the tags stay empty, as they were before the edit, and the reopened
        // movie still reads "Kept".
        QCOMPARE(shown->descriptionWithHashTags(), QString());
        QCOMPARE(shown->tags(), QString());
        QVERIFY(mLibrary.reopen());
        QCOMPARE(Library::movieNamed(fileName)->description(), QStringLiteral("Kept"));
    }
};

MW_APP_TEST_MAIN(TestMovieInformationDialog)
#include "tst_movieinformationdialog.moc"
