// The thumbnail picker over a fixture movie: a frame chosen with the small
// scrubber, a custom picture chosen through the file dialog, the delete
// button, a player that cannot start, and the module's style sheet.

#include "../app/AppTestMain.h"

#include <MediaFixtures.h>
#include <MwContrast.h>

#include <EmbellisherWidget.h>
#include <ThumbnailPickerModule.h>
#include <ThumbnailPickerWidget.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VStringUtils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QToolButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A picker whose player never starts.
class FailingPicker : public ThumbnailPickerWidget
{
protected:
    // Returns an initialisation error whatever the platform, so the picker's init() reports
    // failure; playerThatCannotStart expects init() to start its player through this override.
    MoviePlayerView::MoviePlayerViewError initPlayer() override { return MoviePlayerView::QTKitInitError; }
};

// Answers every box with OK and the file dialog with the next chosen path,
// and keeps what they were asked.
struct Answers
{
    // Both responders capture this. Each test therefore declares Answers before ShownPicker:
    // locals are destroyed in reverse order, so the picker goes before the responders are cleared,
    // and any box it raises on the way out still finds a live object.
    Answers()
    {
        // Every message box is recorded and answered OK, so a test can count the boxes and read
        // their title and text instead of blocking on a real dialog.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            boxes << request;
            return int(QMessageBox::Ok);
        });
        // The file request is recorded, and the dialog returns the one path in chosen. While
        // chosen is empty it returns an empty list, so no file comes back.
        VModalResponder::setFileResponder([this](const VModalResponder::FileRequest& request) {
            files << request;
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        });
    }
    // Clears both responders so that no later test calls into the lambdas, which point at this
    // destroyed object.
    ~Answers()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
    }
    // Boxes asked since the last clear; tests empty it before the step they want to count.
    QList<VModalResponder::Request> boxes;
    // File dialogs asked, with their caption, filter and starting directory.
    QList<VModalResponder::FileRequest> files;
    // The path the next file dialog hands back; set by the test just before the browse click.
    QString chosen;
};

// The picker is shown at its form's size, over the movie.
struct ShownPicker
{
    // ShownPicker owns the widget it is given, including the FailingPicker passed in by
    // playerThatCannotStart, and deletes it in its destructor.
    explicit ShownPicker(ThumbnailPickerWidget* widget = new ThumbnailPickerWidget) : picker(widget)
    {
        // At 278 px wide the player's maximum height is 156, as widthLimitsThePlayer checks for
        // the 278 px row.
        picker->resize(278, 206);
        picker->show();
    }
    ~ShownPicker() { delete picker; }
    // Lets a test reach the picker's members directly, as in picker->mThumbnailFrameTime.
    ThumbnailPickerWidget* operator->() const { return picker; }
    // The page the preview stack shows now; tests compare it with the named page members to tell
    // which mode the picker is in.
    QWidget* previewPage() const { return picker->mThumbnailPreviewStackedWidget->currentWidget(); }
    // The page the select stack shows now: the scrubber page or the custom thumbnail page.
    QWidget* selectPage() const { return picker->mThumbnailSelectStackedWidget->currentWidget(); }
    ThumbnailPickerWidget* picker;
};

QImage pixmapImage(const QLabel* label)
{
    // Takes the label's pixmap by value and converts it, so pixels can be compared with an
    // expected QImage.
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// Threads of this process now.
int processThreads()
{
    // Counts the entries of /proc/self/task, one per thread of this process; the count therefore
    // needs a procfs, as on Linux.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}
} // namespace

class TestThumbnailPicker : public QObject
{
    Q_OBJECT

private:
    // Holds the master movie, its numbered copies and the generated pictures; everything goes when
    // the test object is destroyed.
    QTemporaryDir mDir;
    // Numbers the copies, so the first call yields movie1.mp4, the second movie2.mp4, and so on.
    int mNext = 0;

    // A movie of 5 s (50 frames at 10 a second) in a file of its own, so
    // that side-cars do not mix.
    VMovie* movie(QObject* owner)
    {
        // The master is made once with ffmpeg and reused; each test gets a fresh copy, so nothing
        // one test writes beside its movie reaches another.
        const QString master = mDir.filePath(QStringLiteral("master.mp4"));
        if (!QFile::exists(master) && !MediaFixtures::makeVideo(master, 50))
            return nullptr;
        const QString path = mDir.filePath(QStringLiteral("movie%1.mp4").arg(++mNext));
        if (!QFile::copy(master, path))
            return nullptr;
        // Gives the copy owner read and write permission whatever the master had, so the copy
        // itself can be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Owned by owner. A VMovie that fails to load is still deleted with owner, even though
        // nullptr is returned.
        auto* object = new VMovie(owner);
        if (!object->load(path))
            return nullptr;
        return object;
    }

    // A plain picture file of that size.
    QString picture(int width, int height, const QString& suffix = QStringLiteral("png"))
    {
        // The name carries the size and suffix, so a repeated request reuses the file. For
        // example, picture(640, 360) is picture640x360.png.
        const QString path = mDir.filePath(QStringLiteral("picture%1x%2.%3").arg(width).arg(height).arg(suffix));
        if (!QFile::exists(path)) {
            // A solid colour in RGB32. save() picks the format from the suffix, and a failed save
            // returns an empty path, which the callers check.
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(QColor(40, 120, 200));
            if (!image.save(path))
                return QString();
        }
        return path;
    }

    static QString privateExternalPath()
    {
        // Only a location under the writable app data directory qualifies. The appended slash
        // keeps a sibling directory whose name merely begins with the same text from matching, and
        // an empty result means none lies there.
        const QString data = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        for (const VAppSettings::Location_t& location :
             VAppSettings::programFileLocations(QLatin1String(ThumbnailPickerModule::kExternalStyleSheetName))) {
            const QString path = QDir::cleanPath(location.resolvedPath());
            if (path.startsWith(data + QLatin1Char('/')))
                return path;
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // Every movie fixture is made with ffmpeg, so without it the whole test class is skipped.
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("ffmpeg is needed for the fixture movies");
    }

    // The two rejected rows sit one pixel under the 640 x 360 minimum. The preview fits a 126 px
    // height keeping shape: 640 x 360 gives 126 * 640 / 360 = 224, and 4000 x 3000 gives 126 *
    // 4000 / 3000 = 168.
    void customImageSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("exactly 640 x 360") << 640 << 360 << true << QSize(224, 126);
        QTest::newRow("one column short") << 639 << 360 << false << QSize();
        QTest::newRow("one row short") << 640 << 359 << false << QSize();
        QTest::newRow("4000 x 3000 reduced") << 4000 << 3000 << true << QSize(168, 126);
    }

    void customImageSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        QFETCH(QSize, preview);
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        Answers answers;
        ShownPicker picker;
        QVERIFY(picker->init());
        picker->setMovie(fixture);
        // A frame chosen first: a refused picture must leave it.
        picker->handleSmallScrubberClicked(1500);
        // The frame is set directly through the slot, not by dragging, so a refused picture can be
        // shown to keep exactly 1500.
        QCOMPARE(picker->mThumbnailFrameTime, qint64(1500));
        // Drops any box from the setup, so only boxes raised by the browse are counted.
        answers.boxes.clear();

        // Read before the click, so the check below proves exactly one browse event was counted.
        const quint32 browsed = VEventTracker::instance()->counter(QStringLiteral("ThumbnailPickerBrowse"));
        answers.chosen = picture(width, height);
        QVERIFY(!answers.chosen.isEmpty());
        QTest::mouseClick(picker->mThumbnailBrowseButton, Qt::LeftButton);
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("ThumbnailPickerBrowse")), browsed + 1);
        QCOMPARE(answers.files.size(), 1);
        QCOMPARE(answers.files.first().caption, QStringLiteral("Select a file to use as a thumbnail"));
        QCOMPARE(answers.files.first().filter, QStringLiteral("*.jpg *.png"));
        // The pictures folder, or the home folder where there is none: a
        // folder that is there, so the dialog does not offer a missing
        // folder's name as the file.
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // The expected starting directory: the pictures location when it exists as a directory,
        // otherwise home.
        QCOMPARE(answers.files.first().directory, QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
        QVERIFY(QFileInfo(answers.files.first().directory).isDir());

        // A refused picture raises one error box and changes nothing: the frame time, the empty
        // custom file and the frame preview page all stay.
        if (!accepted) {
            QCOMPARE(answers.boxes.size(), 1);
            QCOMPARE(answers.boxes.first().title, QStringLiteral("Thumbnail Error"));
            QCOMPARE(answers.boxes.first().text,
                     QStringLiteral("The selected image could not be used.  The thumbnail image must be 640 x 360 "
                                    "pixels."));
            QCOMPARE(picker->mThumbnailFrameTime, qint64(1500));
            QVERIFY(picker->mCustomThumbnailFile.isEmpty());
            QCOMPARE(picker.previewPage(), picker->mMovieFramePreviewPage);
            return;
        }
        QVERIFY(answers.boxes.isEmpty());
        // The host gets the full-size file; the preview is reduced, its shape kept.
        QCOMPARE(picker->mCustomThumbnailFile, answers.chosen);
        // A frame time of -1 marks that no movie frame is chosen, the same value
        // initAndSetMovieTakeTheMoviesFrame uses for its first row.
        QCOMPARE(picker->mThumbnailFrameTime, qint64(-1));
        QVERIFY(picker->mThumbnailChanged);
        QCOMPARE(picker.previewPage(), picker->mFilePreviewPage);
        QCOMPARE(picker.selectPage(), picker->mCustomThumbnailPage);
        // The preview label holds the reduced size from the data row, while the next check shows
        // the file itself keeps its full size.
        QCOMPARE(picker->mFilePreviewLabel->pixmap(Qt::ReturnByValue).size(), preview);
        QCOMPARE(QImage(answers.chosen).size(), QSize(width, height));
    }

    void deleteButtonReturnsToFrameZero()
    {
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        Answers answers;
        ShownPicker picker;
        QVERIFY(picker->init());
        picker->setMovie(fixture);
        // A 4000 x 3000 JPEG, so the jpg half of the dialog's filter is also taken through the
        // picker.
        answers.chosen = picture(4000, 3000, QStringLiteral("jpg"));
        QTest::mouseClick(picker->mThumbnailBrowseButton, Qt::LeftButton);
        QCOMPARE(picker->mCustomThumbnailFile, answers.chosen);
        QCOMPARE(picker->mThumbnailFrameTime, qint64(-1));

        const quint32 changes = VEventTracker::instance()->counter(QStringLiteral("ThumbnailPickerChangeThumbnail"));
        // Cleared by hand so the check below shows the delete button itself sets the flag again.
        picker->mThumbnailChanged = false;
        QTest::mouseClick(picker->mDeleteThumbnailButton, Qt::LeftButton);
        QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("ThumbnailPickerChangeThumbnail")), changes + 1);
        QCOMPARE(picker->mThumbnailFrameTime, qint64(0));
        QVERIFY(picker->mCustomThumbnailFile.isEmpty());
        QVERIFY(picker->mThumbnailChanged);
        QCOMPARE(picker.previewPage(), picker->mMovieFramePreviewPage);
        QCOMPARE(picker.selectPage(), picker->mScrubberPage);
        // The still is the movie's first frame, reduced into the label.
        const QImage first = fixture->directlyLoadFrameAtMediaTime(0);
        QVERIFY(!first.isNull());
        const QImage expected =
            first.scaled(picker->mThumbnailPickerPlayerFrameView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(pixmapImage(picker->mThumbnailPickerPlayerFrameView).convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
        // The thumbnail pixmap fits inside 228 x 127 keeping the movie's shape.
        QCOMPARE(picker->thumbnailPixmap().size(), first.size().scaled(QSize(228, 127), Qt::KeepAspectRatio));
        QVERIFY(answers.boxes.isEmpty());
    }

    // With a custom picture chosen, the delete button shows its whole text,
    // readable on the picker's dark frame, at the picker's own size.
    void deleteButtonIsWholeAndReadable()
    {
        // The program's style sheet plus the module's sheet, so the button is drawn as in the
        // program rather than with the default style.
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + ThumbnailPickerModule(nullptr, nullptr).styleSheet());
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        Answers answers;
        ShownPicker picker;
        QVERIFY(picker->init());
        picker->setMovie(fixture);
        answers.chosen = picture(640, 360);
        QTest::mouseClick(picker->mThumbnailBrowseButton, Qt::LeftButton);
        QCOMPARE(picker.selectPage(), picker->mCustomThumbnailPage);
        QToolButton* button = picker->mDeleteThumbnailButton;
        QTRY_VERIFY(button->isVisible());
        QCoreApplication::processEvents();
        // Sampled after events are processed, so the layout has settled on its final width.
        const int width = button->width();
        const int hint = button->sizeHint().width();
        // The text beside the icon, as drawn in the picker.
        const int textLeft = button->iconSize().width() + 4;
        const MwTest::TextContrast text =
            MwTest::measureText(MwTest::grabAsShown(button, QRect(textLeft, 0, width - textLeft, button->height())));
        MwTest::saveLook(button, QStringLiteral("picker-delete-thumbnail"));
        // Cleared before the checks, because a failing QVERIFY returns at once and would otherwise
        // leave the sheet on the application for later tests.
        qApp->setStyleSheet(QString());
        qInfo("delete button %d of %d px, text %s", width, hint, qPrintable(text.describe()));
        // A width below the size hint means the button's text is cut.
        QVERIFY2(width >= hint, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(hint)));
        // The text's contrast against its background must reach a ratio of 4.5.
        QVERIFY2(text.ratio >= 4.5, qPrintable(text.describe()));
    }

    // The frame time keeps the exact milliseconds while the player lands on the whole second
    // below: 2750 ms seeks to 2 s, 1999 ms to 1 s and 4001 ms to 4 s.
    void scrubberDragSeeksWholeSeconds_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<float>("seconds");
        QTest::newRow("2750 ms") << qint64(2750) << 2.0f;
        QTest::newRow("1999 ms") << qint64(1999) << 1.0f;
        QTest::newRow("4001 ms") << qint64(4001) << 4.0f;
    }

    void scrubberDragSeeksWholeSeconds()
    {
        QFETCH(qint64, position);
        QFETCH(float, seconds);
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        ShownPicker picker;
        QVERIFY(picker->init());
        picker->setMovie(fixture);
        QVERIFY(picker->movieLoaded());
        // 50 frames at 10 a second make 5000 ms.
        QCOMPARE(picker->mScrubberSliderSmall->totalTime(), qint64(5000));
        MoviePlayerView* player = picker->mThumbnailPickerPlayerView;

        // The signals are emitted directly, with no mouse involved. A press switches the preview
        // to the frame picker page, and a move sets the frame time.
        emit picker->mScrubberSliderSmall->currentPointPressedSignal();
        QCOMPARE(picker.previewPage(), picker->mMovieFramePickerPage);
        emit picker->mScrubberSliderSmall->currentPointMovedSignal(position);
        QCOMPARE(picker->mThumbnailFrameTime, position);
        // A float tolerance of 10 ms around the whole second.
        QVERIFY(qAbs(player->currentMovieTimeInSeconds() - seconds) < 0.01f);
        QCOMPARE(picker.previewPage(), picker->mMovieFramePickerPage);
        QVERIFY(picker->mThumbnailChanged);
    }

    // The small player is only moved from one position to the next: it
    // decodes with fewer threads than a player of the program, each of which
    // would hold a whole decoded picture of a 4K movie.
    void smallPlayerDecodesWithFewThreads()
    {
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        int pickerThreads = 0;
        {
            const int before = processThreads();
            ShownPicker picker;
            QVERIFY(picker->init());
            picker->setMovie(fixture);
            QVERIFY(picker->movieLoaded());
            pickerThreads = processThreads() - before;
        }
        const int before = processThreads();
        MoviePlayerView player;
        // A player set up as the program sets one up, opened on the same file for a fair
        // comparison.
        QCOMPARE(player.init(MoviePlayerView::PlayerTypeQTKit), MoviePlayerView::NoError);
        QVERIFY(player.open(fixture->path()));
        const int playerThreads = processThreads() - before;
        qInfo("threads started: picker %d, player %d", pickerThreads, playerThreads);
        QVERIFY2(pickerThreads < playerThreads, qPrintable(QStringLiteral("%1 >= %2").arg(pickerThreads).arg(playerThreads)));
    }

    void customThumbnailWaitsForScrubberPress()
    {
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        // The movie already has an 800 x 450 custom picture. The picker should show that picture
        // and leave the player closed until the scrubber is used.
        QVERIFY(fixture->setCustomThumbnail(picture(800, 450)));
        QVERIFY(fixture->haveCustomThumbnail());
        Answers answers;
        ShownPicker picker;
        // The overlay is parented to the preview stack and handed over before init(), and must
        // follow the frame preview page's geometry.
        auto* overlay = new EmbellisherWidget(picker->mThumbnailPreviewStackedWidget);
        picker->setEmbellisherWidget(overlay);
        QVERIFY(picker->init());
        picker->setMovie(fixture);
        QVERIFY(!picker->movieLoaded());
        QVERIFY(!picker->mThumbnailPickerPlayerView->isOpen());
        QCOMPARE(picker.previewPage(), picker->mFilePreviewPage);
        QCOMPARE(picker.selectPage(), picker->mCustomThumbnailPage);
        // 800 x 450 fitted into 228 x 127: 127 * 800 / 450 = 225, giving 225 x 127.
        QCOMPARE(picker->thumbnailPixmap().size(), QSize(800, 450).scaled(QSize(228, 127), Qt::KeepAspectRatio));
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->geometry(), picker->mMovieFramePreviewPage->geometry());

        // A press alone only switches pages and hides the overlay. The movie is loaded, and the
        // player opened, on release.
        emit picker->mScrubberSliderSmall->currentPointPressedSignal();
        QCOMPARE(picker.previewPage(), picker->mMovieFramePickerPage);
        QVERIFY(!overlay->isVisible());
        QVERIFY(!picker->movieLoaded());
        emit picker->mScrubberSliderSmall->currentPointReleasedSignal();
        QVERIFY(picker->movieLoaded());
        QVERIFY(picker->mThumbnailPickerPlayerView->isOpen());
        QVERIFY(answers.boxes.isEmpty());
    }

    void initAndSetMovieTakeTheMoviesFrame_data()
    {
        QTest::addColumn<qint64>("frameTime");
        // -1 leaves the movie with no frame chosen; the scrubber then sits at 0.
        QTest::newRow("no frame chosen") << qint64(-1);
        QTest::newRow("frame at 2 s") << qint64(2000);
    }

    void initAndSetMovieTakeTheMoviesFrame()
    {
        QFETCH(qint64, frameTime);
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        if (frameTime >= 0)
            fixture->setFrameMediaTime(frameTime, false);
        ShownPicker picker;
        QVERIFY(picker->init());
        // init() alone marks no change and shows the custom thumbnail page. setMovie() moves to
        // the scrubber and the frame preview.
        QVERIFY(!picker->mThumbnailChanged);
        QCOMPARE(picker.selectPage(), picker->mCustomThumbnailPage);
        picker->setMovie(fixture);
        QVERIFY(picker->mThumbnailChanged);
        QCOMPARE(picker->mThumbnailFrameTime, frameTime);
        QVERIFY(picker->mCustomThumbnailFile.isEmpty());
        QVERIFY(picker->movieLoaded());
        QCOMPARE(picker.selectPage(), picker->mScrubberPage);
        QCOMPARE(picker.previewPage(), picker->mMovieFramePreviewPage);
        // The scrubber holds the time to its resolution (half a millisecond here).
        QVERIFY(qAbs(picker->mScrubberSliderSmall->currentValue() - qMax(frameTime, qint64(0))) <= 1);
    }

    void playerThatCannotStart()
    {
        QObject owner;
        VMovie* fixture = movie(&owner);
        QVERIFY(fixture);
        Answers answers;
        ShownPicker picker(new FailingPicker);
        // The error text is held by the picker after init() fails, so it can be shown again later.
        QVERIFY(!picker->init());
        QCOMPARE(picker->playerError(),
                 QStringLiteral("Your installed Movie Player could not be initialized.  Your movie cannot be shown.  "
                                "Please reinstall/upgrade your player or change to a different player in the "
                                "application preferences."));
        // The movie cannot be opened; the picker says so and stays usable.
        picker->setMovie(fixture);
        QCOMPARE(answers.boxes.size(), 1);
        QCOMPARE(answers.boxes.first().title, QStringLiteral("Thumbnail Error"));
        QCOMPARE(answers.boxes.first().text, QStringLiteral("There was an error loading the movie."));
        QVERIFY(!picker->movieLoaded());

        answers.boxes.clear();
        // Set by hand to show that the delete button leaves the frame time alone when the player
        // cannot start.
        picker->mThumbnailFrameTime = 1200;
        QTest::mouseClick(picker->mDeleteThumbnailButton, Qt::LeftButton);
        QCOMPARE(answers.boxes.size(), 1);
        // With no player, delete shows the stored player error instead of returning to frame 0.
        QCOMPARE(answers.boxes.first().text, picker->playerError());
        QCOMPARE(picker->mThumbnailFrameTime, qint64(1200));
    }

    void widthLimitsThePlayer_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The maximum height follows width * 9 / 16, truncated: 320 gives 180, 278 gives 156 (from
        // 156.4), and 301 gives 169 (from 169.3).
        QTest::newRow("320 px") << 320 << 180;
        QTest::newRow("278 px") << 278 << 156;
        QTest::newRow("301 px") << 301 << 169;
    }

    void widthLimitsThePlayer()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        ShownPicker picker;
        // ShownPicker has already shown the picker, so the resize reaches a visible widget and its
        // layout.
        picker->resize(width, 206);
        QCOMPARE(picker->width(), width);
        QCOMPARE(picker->mThumbnailPickerPlayerView->maximumHeight(), height);
    }

    void moduleStyleSheet()
    {
        ThumbnailPickerModule module(nullptr, nullptr);
        QCOMPARE(module.type(), ThumbnailPickerModule::kModuleType);
        // The type is a Latin-1 C string that matches the class name.
        QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("ThumbnailPickerModule"));
        const QString builtIn = module.styleSheet();
        // Without an external file, the sheet is exactly the module's resource file.
        QCOMPARE(builtIn, VStringUtils::readStringFromFile(QStringLiteral(":/module_thumbnailPicker/thumbnailPicker.qss")));
        for (const char* part : {"rgb(34, 34, 34)", "upload_normal.png", "upload_hover.png",
                                 ":/Images/button_sm_dkgray_active.png", "mSelectableFileInfoText"})
            QVERIFY2(builtIn.contains(QLatin1String(part)), part);
        // Every image the sheet refers to must load from the resources.
        for (const char* image : {":/module_thumbnailPicker/images/upload_normal.png",
                                  ":/module_thumbnailPicker/images/upload_hover.png",
                                  ":/module_thumbnailPicker/images/dontUseBrowsedFileButton_active.png",
                                  ":/Images/button_sm_dkgray_active.png"})
            QVERIFY2(!QImage(QLatin1String(image)).isNull(), image);

        // A file written under the app data directory should be found and used in place of the
        // built-in sheet.
        const QString path = privateExternalPath();
        QVERIFY(!path.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QFrame#ThumbnailPickerWidget { background: red; }\n");
        file.close();
        // The application's lookup must return the very path just written.
        QCOMPARE(app->findExternalFile(QLatin1String(ThumbnailPickerModule::kExternalStyleSheetName)), path);
        QCOMPARE(module.styleSheet(), QStringLiteral("QFrame#ThumbnailPickerWidget { background: red; }\n"));
        QVERIFY(QFile::remove(path));
        // Once the file is removed, the built-in sheet comes back on the next call, so the module
        // looks for the file each time styleSheet() is called.
        QCOMPARE(module.styleSheet(), builtIn);
    }
};

MW_APP_TEST_MAIN(TestThumbnailPicker)
#include "tst_thumbnailpicker.moc"
