// The share wizard and its description page over fixture movies, driven
// through their widgets: the title check, the description with hashtags and
// the tags, the category and privacy with the social tab, what the commit
// keeps in the side-car, the GPS track copied there, the inset preview's
// files, the tag list, and the clip suggestion's picture row.

#include "../app/AppTestMain.h"
#include "ShareWizardFixture.h"

#include <MapTestSupport.h>
#include <MwTestServer.h>

#include <ExportSvg.h>
#include <HashHighlighterEx.h>
#include <InsetLocationPreviewWidget.h>
#include <MwOrdinaryUser.h>
#include <MwDescriptionLook.h>
#include <MwPeakGrowth.h>
#include <ThumbnailPickerModule.h>
#include <VAppSettings.h>
#include <VObjectMetadata.h>
#include <VStringUtils.h>
#include <WizardDialogModule.h>
#include <MirrowscapeApplication.h>
#include <ShareClipSuggestionDialog.h>
#include <VModalResponder.h>

#include <QAbstractItemModel>
#include <QCompleter>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QTabBar>
#include <QTemporaryDir>

using namespace ShareTest;

namespace
{
// Answers every box with OK and keeps the title and text it was asked.
struct Boxes
{
    // Installs a process-wide responder for as long as this object lives: every modal request is
    // appended to asked as "title: text" and answered with OK, so code that asks carries on as if
    // the user accepted, and the tests compare asked against that exact joined form.
    Boxes()
    {
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked << request.title + QStringLiteral(": ") + request.text;
            return int(QMessageBox::Ok);
        });
    }
    // The responder's lambda captures this, so it must be removed here; a later box would
    // otherwise write into a destroyed list.
    ~Boxes() { VModalResponder::clearResponder(); }
    // Holds the requests in the order they came; an empty list means no box was shown at all.
    QStringList asked;
};

// The program's style sheets for the wizard while it lives: the
// application's own and those of the wizard and thumbnail picker modules.
struct StyleScope
{
    // The core resources are set up first because the application sheet is read from a resource
    // path. Each module is built with null arguments only to fetch its style sheet text, and the
    // three sheets are joined into one application sheet, the modules' rules after the
    // application's.
    StyleScope()
    {
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + WizardDialogModule(nullptr, nullptr).styleSheet()
                            + ThumbnailPickerModule(nullptr, nullptr).styleSheet());
    }
    // Clears the application sheet so that tests run afterwards draw with the default style again.
    ~StyleScope() { qApp->setStyleSheet(QString()); }
};

// A fixture movie in a folder of its own and a shown share wizard for it.
struct Shared
{
    // Any failed step returns early and leaves wizard null, so ok() is false and the test stops at
    // its first QVERIFY. The prepare callback runs after the name is set and before the wizard is
    // built, so whatever it changes on the movie is what the page reads when it opens.
    explicit Shared(const std::function<void(VMovie*)>& prepare = nullptr, int gpsFixes = 0)
    {
        path = dir.filePath(QStringLiteral("Ride.mp4"));
        // gpsFixes is handed to the fixture, so a nonzero count puts a track of that many fixes in
        // the movie file itself; the two is passed through as it stands.
        if (!makeMovieFile(path, 2, gpsFixes))
            return;
        movie = openMovie(path);
        if (!movie)
            return;
        // "Ride" is the name the tests expect for an untouched title; a prepare callback may still
        // override it, as longNamesAreCut does with its 60-letter name.
        movie->setName(QStringLiteral("Ride"));
        if (prepare)
            prepare(movie.get());
        wizard.reset(new ShareDialog(movie.get()));
        wizard->init(QStringLiteral("YouTube"));
        wizard->show();
    }
    // True only when the file was made, the movie opened and the wizard was built and shown.
    bool ok() const { return wizard != nullptr; }
    Wizard ui() const { return Wizard(wizard.get()); }
    DescriptionPage* page() const { return wizard->descriptionPage(); }
    // Clicks Share and reports whether the dialog ended accepted; false means the wizard refused
    // the commit, for instance over the title, and stays open.
    bool finish()
    {
        QTest::mouseClick(ui().finish(), Qt::LeftButton);
        return wizard->result() == QDialog::Accepted;
    }

    // Members are destroyed in reverse order: the wizard, which holds a raw pointer to the movie,
    // goes first, then the movie, and the temporary folder with the movie's files goes last.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<VMovie> movie;
    std::unique_ptr<ShareDialog> wizard;
};

// The category list in the order the combo box must show it, which is not alphabetical: "Animals &
// Pets" and "Tech & Science" come after "People & Blogs".
QStringList categories()
{
    return {"Autos & Vehicles", "Comedy",  "Education",      "Entertainment",  "Film & Animation",
            "Games",            "Howto & Style", "Music",     "News & Politics", "Nonprofit & Activism",
            "People & Blogs",   "Animals & Pets", "Tech & Science", "Sports",    "Travel & Events"};
}

// Builds the full path of the inset preview by joining the export folder, the page's preview name,
// a dot and the extension given, for example "png" or "svg".
QString previewFile(const char* extension)
{
    return ExportSvg::defaultFolder() + QLatin1String(DescriptionPage::kInsetPreviewName) + QLatin1Char('.')
           + QLatin1String(extension);
}
} // namespace

class TestDescriptionPage : public QObject
{
    Q_OBJECT

private:
    // Map services for one test only: rebuilt in init and released in cleanup.
    std::unique_ptr<MapTest::Services> mMap;

private slots:
    void initTestCase()
    {
        // Every test makes its fixture movies with ffmpeg, so without it the whole run stops here
        // rather than failing test by test.
        QVERIFY(MediaFixtures::ffmpegAvailable());
    }
    // The page's location picker looks the map services up when it starts.
    void init()
    {
        // Resetting first destroys the previous services before the new ones are built, so two
        // sets never exist side by side.
        mMap.reset();
        mMap.reset(new MapTest::Services);
        QVERIFY(mMap->ok());
    }
    void cleanup()
    {
        mMap.reset();
        // tagList and theBuiltInTagListIsTheFallback set this static path; clearing it keeps their
        // file from reaching the tests that follow.
        MirrowscapeApplication::mTagListFilePath.clear();
    }

    void wizardLayout()
    {
        Shared shared;
        QVERIFY(shared.ok());
        ShareDialog* wizard = shared.wizard.get();
        // The wizard's size and the page height of 500 are fixed values checked to the pixel.
        QCOMPARE(wizard->size(), QSize(492, 580));
        QCOMPARE(wizard->uploadServiceName(), QStringLiteral("YouTube"));
        QCOMPARE(wizard->pageDescription(0), QStringLiteral("Description and Sharing"));
        QCOMPARE(shared.ui().finish()->text(), QStringLiteral("Share"));
        QVERIFY(shared.ui().finish()->isVisible());
        QVERIFY(!child<QWidget>(wizard, "mWizardProgressFrame")->isVisible());
        QCOMPARE(shared.page()->height(), 500);
        QCOMPARE(shared.ui().tabs()->tabText(0), QStringLiteral("Share to YouTube"));
        QCOMPARE(shared.ui().tabs()->tabText(1), QStringLiteral("Share to social sites"));
        QCOMPARE(shared.ui().tabs()->currentIndex(), 0);
        QCOMPARE(shared.ui().title()->text(), QStringLiteral("Ride"));
        // The limit of 50 here is the same one longNamesAreCut relies on when it cuts a 60-letter
        // name.
        QCOMPARE(shared.ui().title()->maxLength(), 50);
        QStringList entries;
        for (int i = 0; i < shared.ui().category()->count(); ++i)
            entries << shared.ui().category()->itemText(i);
        QCOMPARE(entries, categories());
        // The location and the inset data are built but hidden.
        QVERIFY(!child<QWidget>(wizard, "mLocationFrame")->isVisible());
        // isVisibleTo checks the frame would stay hidden even with its parents shown, which is
        // stricter than the isVisible check on the location frame above.
        QVERIFY(!child<QWidget>(wizard, "mDisplayedDataFrame")->isVisibleTo(wizard));
        QVERIFY(child<QWidget>(wizard, "mDirectServiceOptionsFrame")->isVisible());
        QCOMPARE(shared.ui().description()->placeHolderText(), QStringLiteral("Add a description and tags..."));
    }

    // The description as the wizard draws it with the program's style
    // sheets: the words and the tags readable on the box's own background,
    // and the box scrolls to text beyond its height.
    void descriptionIsReadableAndScrolls()
    {
        StyleScope style;
        Shared shared;
        QVERIFY(shared.ok());
        QVERIFY(QTest::qWaitForWindowExposed(shared.wizard.get()));
        HashTextEdit* edit = shared.ui().description();
        // Words must reach a contrast ratio of 4.5 against the box background and the highlighted
        // tags 3.0; on failure describe() prints the measurement.
        const MwTest::DescriptionLook look = MwTest::measureDescription(edit, QStringLiteral("share-description"));
        QVERIFY2(look.words.ratio >= 4.5, qPrintable(look.words.describe()));
        QVERIFY2(look.tag.ratio >= 3.0, qPrintable(look.tag.describe()));

        // Five lines in a box of three: the scroll bar shows and reaches the last.
        edit->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive #end"));
        // Lets the document relayout so the scroll bar gets its range; QTRY_VERIFY then polls
        // until the bar shows.
        QCoreApplication::processEvents();
        QScrollBar* bar = edit->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        // The end of the text comes into view.
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
        QVERIFY(bar->value() > 0);
        // cursorRect is given in viewport coordinates, so containment means the last line, with
        // its tag, is really in view after scrolling.
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
        MwTest::saveLook(edit, QStringLiteral("share-description-scrolled"));
    }

    // In the wizard, the picker's delete button (shown once a custom
    // picture is chosen) keeps its whole text.
    void deleteThumbnailButtonKeepsItsText()
    {
        StyleScope style;
        Shared shared;
        QVERIFY(shared.ok());
        QVERIFY(QTest::qWaitForWindowExposed(shared.wizard.get()));
        // The delete button lives on the custom thumbnail page of this stack, so that page is made
        // current for the button to show.
        auto* stack = child<QStackedWidget>(shared.wizard.get(), "mThumbnailSelectStackedWidget");
        QVERIFY(stack);
        stack->setCurrentWidget(child<QWidget>(shared.wizard.get(), "mCustomThumbnailPage"));
        auto* button = child<QToolButton>(shared.wizard.get(), "mDeleteThumbnailButton");
        QTRY_VERIFY(button->isVisible());
        QCoreApplication::processEvents();
        // The widths are logged so a failing run shows how many pixels the button was short.
        qInfo("wizard delete button %d of %d px", button->width(), button->sizeHint().width());
        MwTest::saveLook(button, QStringLiteral("share-delete-thumbnail"));
        // A width below the size hint means the button's text is drawn clipped.
        QVERIFY2(button->width() >= button->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(button->width()).arg(button->sizeHint().width())));
    }

    void otherServicesHideTheVideoSiteOptions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ride.mp4"));
        QVERIFY(makeMovieFile(path, 1));
        std::unique_ptr<VMovie> movie = openMovie(path);
        QVERIFY(movie);
        // Built directly rather than through Shared, to open the wizard for a service other than
        // the one Shared uses.
        ShareDialog wizard(movie.get());
        wizard.init(QStringLiteral("Vimeo"));
        wizard.show();
        // The options frame that wizardLayout finds visible is hidden for this service.
        QVERIFY(!child<QWidget>(&wizard, "mDirectServiceOptionsFrame")->isVisible());
        QCOMPARE(Wizard(&wizard).tabs()->tabText(0), QStringLiteral("Share to %1"));
    }

    void titleNeedsALetter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("accepted");
        // Only digits and blanks: the title has no letter and must be refused.
        QTest::newRow("digits and blanks") << "2013 07 14" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one letter among digits") << "2013 07 1x" << true;
        // A letter outside ASCII counts as a letter, so this title is accepted.
        QTest::newRow("a letter of another script") << "14 \u00e9" << true;
    }
    void titleNeedsALetter()
    {
        QFETCH(QString, title);
        QFETCH(bool, accepted);
        // Declared before shared, so the responder is in place when finish runs and is removed
        // only after the wizard is destroyed.
        Boxes boxes;
        Shared shared;
        QVERIFY(shared.ok());
        shared.ui().typeTitle(title);
        QCOMPARE(shared.finish(), accepted);
        if (accepted) {
            QVERIFY(boxes.asked.isEmpty());
            QCOMPARE(shared.movie->name(), title);
        } else {
            // Exactly one box, with this title and text, and no second one.
            QCOMPARE(boxes.asked,
                     QStringList{"Invalid movie title: The movie title must contain at least one letter"});
            // Still open, nothing written.
            QVERIFY(shared.wizard->isVisible());
            QCOMPARE(shared.movie->name(), QStringLiteral("Ride"));
            QCOMPARE(shared.ui().title()->text(), title);
        }
    }

    void longNamesAreCut()
    {
        // Sixty letters, ten more than the title field's maximum of 50.
        const QString name = QString(60, QLatin1Char('n'));
        Shared shared([&](VMovie* movie) { movie->setName(name); });
        QVERIFY(shared.ok());
        // The field shows only the first 50 letters, and the commit stores those same 50 as the
        // movie's name.
        QCOMPARE(shared.ui().title()->text(), name.left(50));
        QVERIFY(shared.finish());
        QCOMPARE(shared.movie->name(), name.left(50));
    }

    void openingDescription_data()
    {
        QTest::addColumn<QString>("withHashTags");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("shown");
        // With no hashtag text the page builds one: the plain text, a newline, then each
        // comma-separated tag as "#tag", joined by two blanks, so "Up the pass" with "a,b" gives
        // "Up the pass\n#a  #b".
        QTest::newRow("plain description and two tags") << "" << "Up the pass" << "a,b" << "Up the pass\n#a  #b";
        // An empty plain text still keeps the newline, so the single tag "alps" shows as
        // "\n#alps".
        QTest::newRow("tags alone") << "" << "" << "alps" << "\n#alps";
        QTest::newRow("the description with hashtags wins")
            << "Up the #pass" << "Up the pass" << "pass" << "Up the #pass";
        QTest::newRow("markup-looking text stays text")
            << "<b>bold</b> & a <tag> #ride" << "" << "" << "<b>bold</b> & a <tag> #ride";
        QTest::newRow("nothing") << "" << "" << "" << "";
    }
    void openingDescription()
    {
        QFETCH(QString, withHashTags);
        QFETCH(QString, plain);
        QFETCH(QString, tags);
        QFETCH(QString, shown);
        Shared shared([&](VMovie* movie) {
            movie->setDescriptionWithHashTags(withHashTags);
            movie->setDescription(plain);
            movie->setTags(tags);
        });
        QVERIFY(shared.ok());
        QCOMPARE(shared.ui().description()->text(), shown);
        // The placeholder shows only when there is no text to show.
        QCOMPARE(shared.ui().description()->isShowingPlaceHolder(), shown.isEmpty());
        // Committed untouched, the text comes back as it was shown.
        QVERIFY(shared.finish());
        // Even text the page built from the plain description and tags is stored back as the
        // hashtag text.
        QCOMPARE(shared.movie->descriptionWithHashTags(), shown);
    }

    void commitSplitsTheHashtags_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tags");
        QTest::newRow("two-word tag, two blanks, one-word tag")
            << "Climb of #mont ventoux  #cycling" << "Climb of mont ventoux  cycling" << "mont ventoux,cycling";
        QTest::newRow("no tags") << "Just a ride" << "Just a ride" << "";
        // A newline also ends a tag, and a tag at the end of the text runs to its end, so "#b c"
        // gives "b c".
        QTest::newRow("a tag per line") << "#a\n#b c" << "a\nb c" << "a,b c";
    }
    void commitSplitsTheHashtags()
    {
        QFETCH(QString, typed);
        QFETCH(QString, plain);
        QFETCH(QString, tags);
        // Old values are set first so the checks prove the commit replaces them, down to an empty
        // tag list when no hashtag is typed.
        Shared shared([](VMovie* movie) {
            movie->setDescription(QStringLiteral("old"));
            movie->setTags(QStringLiteral("old"));
        });
        QVERIFY(shared.ok());
        shared.ui().description()->setPlainText(typed);
        QVERIFY(shared.finish());
        QCOMPARE(shared.movie->descriptionWithHashTags(), typed);
        QCOMPARE(shared.movie->description(), plain);
        QCOMPARE(shared.movie->tags(), tags);
    }

    void anUntouchedEmptyDescriptionIsStoredEmpty()
    {
        // The placeholder text must never be committed as a description; all three fields stay
        // empty.
        Shared shared([](VMovie* movie) { movie->setDescriptionWithHashTags(QString()); });
        QVERIFY(shared.ok());
        // The placeholder shows, and is no text of the movie's.
        QVERIFY(shared.ui().description()->isShowingPlaceHolder());
        QVERIFY(shared.finish());
        QCOMPARE(shared.movie->descriptionWithHashTags(), QString());
        QCOMPARE(shared.movie->description(), QString());
        QCOMPARE(shared.movie->tags(), QString());
    }

    void privacyDisablesTheSocialTab()
    {
        Boxes boxes;
        Shared shared;
        QVERIFY(shared.ok());
        Wizard ui = shared.ui();
        // tickFacebook is the fixture's helper for ticking the Facebook choice and filling in its
        // text.
        ui.tickFacebook(QStringLiteral("Look at this"));
        ui.description()->setPlainText(QStringLiteral("Private #ride"));
        QVERIFY(ui.tabs()->isTabEnabled(1));

        // Ticking privacy disables the social tab at once.
        clickBox(ui.privacy());
        QVERIFY(ui.privacy()->isChecked());
        QVERIFY(!ui.tabs()->isTabEnabled(1));
        QTabBar* bar = ui.tabs()->tabBar();
        // The press lands on the disabled tab and does not switch to it; the wizard answers with a
        // box instead.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        // Shown from a timer, after the press.
        QVERIFY(boxes.asked.isEmpty());
        QTRY_COMPARE(boxes.asked,
                     QStringList{"Share to social sites: Your video upload is private.  To enable social sharing, "
                                 "it must be made public by unchecking \"Make this video private\"."});
        // The wizard stays on the first tab after the box is answered.
        QCOMPARE(ui.tabs()->currentIndex(), 0);

        QVERIFY(shared.finish());
        QVERIFY(shared.movie->youtubePrivateMovie());
        // A private upload is not shared to Facebook even though it was ticked before privacy was
        // set.
        QVERIFY(!shared.movie->shareToFacebook());
        // The stored Facebook description is the description text, not the "Look at this" typed on
        // the social tab.
        QCOMPARE(shared.movie->facebookDescription(), QStringLiteral("Private #ride"));
    }

    void untickingPrivacyEnablesTheSocialTabAtOnce()
    {
        // The movie starts private, so the social tab opens disabled.
        Shared shared([](VMovie* movie) { movie->setYouTubePrivateMovie(true); });
        QVERIFY(shared.ok());
        Wizard ui = shared.ui();
        QVERIFY(ui.privacy()->isChecked());
        QVERIFY(!ui.tabs()->isTabEnabled(1));
        clickBox(ui.privacy());
        QVERIFY(ui.tabs()->isTabEnabled(1));
        ui.tickFacebook(QStringLiteral("Public now"));
        // The maker's service holds no Facebook token for this installation
        // (and its sign-in page waits for the user).
        MwTest::TestServer service;
        QVERIFY(service.start());
        // Every path on the local server answers with the same JSON refusal, whatever is asked.
        service.setDefaultRoute(MwTest::HttpRoute::text(200, R"({"result":"NO"})", "application/json"));
        // Both settings point at the local server so the sign-in flow never leaves the machine.
        VAppSettings::applicationSettings()->setValue(QStringLiteral("FacebookServiceUrl"),
                                                      service.url(QStringLiteral("/facebook/")));
        VAppSettings::applicationSettings()->setValue(QStringLiteral("FacebookDialogUrl"),
                                                      service.url(QStringLiteral("/dialog/oauth")));
        // No Facebook token is at hand: the sign-in window opens; the user
        // closes it and the post is dropped.
        FacebookSignInCloser closer;
        QVERIFY(shared.finish());
        // The sign-in window opened exactly once before the fixture closed it.
        QCOMPARE(closer.closed, 1);
        // Unticking privacy is committed even though the post itself is dropped.
        QVERIFY(!shared.movie->youtubePrivateMovie());
        QVERIFY(!shared.movie->shareToFacebook());
        QCOMPARE(shared.movie->facebookDescription(), QString());
    }

    void facebookTextIsKeptOnlyWhenTicked()
    {
        Shared shared;
        QVERIFY(shared.ok());
        // Text typed on the social tab without ticking it is thrown away on commit.
        shared.ui().facebookText()->setPlainText(QStringLiteral("not ticked"));
        QVERIFY(shared.finish());
        QVERIFY(!shared.movie->shareToFacebook());
        QCOMPARE(shared.movie->facebookDescription(), QString());
    }

    void category_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // A movie with no category gets "Sports" shown and stored.
        QTest::newRow("none") << "" << "Sports";
        QTest::newRow("Travel & Events") << "Travel & Events" << "Travel & Events";
        // Matching is exact, case included: a stored name that matches no entry leaves no item
        // selected (index -1), and the commit then stores an empty category in its place.
        QTest::newRow("case differs") << "travel & events" << "";
        QTest::newRow("unknown") << "Skiing" << "";
    }
    void category()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Shared shared([&](VMovie* movie) { movie->setYouTubeCategory(stored); });
        QVERIFY(shared.ok());
        QCOMPARE(shared.ui().category()->currentText(), shown);
        QCOMPARE(shared.ui().category()->currentIndex() == -1, shown.isEmpty());
        QVERIFY(shared.finish());
        QCOMPARE(shared.movie->youtubeCategory(), shown);
    }

    void uploadSegmentOnlyFollowsTheClip_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::addColumn<bool>("segmentOnly");
        // The flag is preset to the opposite of what is expected, so the check shows the commit
        // works it out again from the clip times: 0.5 to 1.5 means segment only, 0 to 0 means the
        // whole movie.
        QTest::newRow("clip set") << 0.5f << 1.5f << true;
        QTest::newRow("no clip") << 0.0f << 0.0f << false;
    }
    void uploadSegmentOnlyFollowsTheClip()
    {
        QFETCH(float, start);
        QFETCH(float, stop);
        QFETCH(bool, segmentOnly);
        Shared shared([&](VMovie* movie) {
            movie->setStartTimeOffset(start);
            movie->setStopTimeOffset(stop);
            movie->setUploadSegmentOnly(!segmentOnly);
        });
        QVERIFY(shared.ok());
        QVERIFY(shared.finish());
        QCOMPARE(shared.movie->uploadSegmentOnly(), segmentOnly);
    }

    void commitIsKeptInTheSideCar()
    {
        Shared shared([](VMovie* movie) {
            // Shared is the value of a new movie: this one keeps its track.
            movie->setGpsTrackIsShared(false);
            movie->setYouTubeCategory(QStringLiteral("Comedy"));
        });
        QVERIFY(shared.ok());
        Wizard ui = shared.ui();
        ui.typeTitle(QStringLiteral("Col du Galibier"));
        ui.description()->setPlainText(QStringLiteral("Top of the #col  #alps <3"));
        // The combo box is not typed into here; setCurrentText selects the entry whose text
        // matches.
        ui.category()->setCurrentText(QStringLiteral("Travel & Events"));
        ui.tickFacebook(QStringLiteral("Made it"));
        clickBox(ui.privacy());
        QVERIFY(shared.finish());

        // A fresh movie object reads only what was written to disk, so each check below tests what
        // the commit saved, not the in-memory copy.
        std::unique_ptr<VMovie> reopened = openMovie(shared.path);
        QVERIFY(reopened);
        QCOMPARE(reopened->name(), QStringLiteral("Col du Galibier"));
        QCOMPARE(reopened->descriptionWithHashTags(), QStringLiteral("Top of the #col  #alps <3"));
        QCOMPARE(reopened->description(), QStringLiteral("Top of the col  alps <3"));
        QCOMPARE(reopened->tags(), QStringLiteral("col,alps"));
        QCOMPARE(reopened->youtubeCategory(), QStringLiteral("Travel & Events"));
        QVERIFY(reopened->youtubePrivateMovie());
        QVERIFY(!reopened->isGpsTrackShared());
        // The Facebook choice travels with the movie, never in its side-car.
        QVERIFY(shared.movie->facebookDescription() == QStringLiteral("Top of the #col  #alps <3"));
        // The reopened movie has no Facebook choice at all, unlike the in-memory one above.
        QVERIFY(!reopened->shareToFacebook());
        QCOMPARE(reopened->facebookDescription(), QString());
    }

    // A chosen frame whose thumbnail file cannot be written is told once,
    // naming that file: the movie keeps the thumbnail it has (its file as it
    // was), and the share fields are kept.
    void refusedThumbnailIsTold()
    {
        QString thumbnail;
        Shared shared([&thumbnail](VMovie* movie) {
            // A frame is grabbed and saved so that a thumbnail file exists on disk; if either step
            // fails, thumbnail stays empty and the existence check below fails the test.
            if (movie->frame(true).isNull() || !movie->save())
                return;
            thumbnail = movie->metadata(kMetadataType_MovieFrame)->path(kMetadataPathType_Resource);
        });
        QVERIFY(shared.ok());
        QVERIFY(QFileInfo::exists(thumbnail));
        // The file's bytes and the frame time are kept to prove later that nothing was
        // overwritten.
        const QByteArray bytes = MediaFixtures::fileBytes(thumbnail);
        const qint64 frameTime = shared.movie->frameMediaTime();
        Wizard ui = shared.ui();
        ui.typeTitle(QStringLiteral("Col du Galibier"));
        auto* picker = child<InsetLocationPreviewWidget>(shared.wizard.get(), "mInsetPositionPreviewFrame");
        QVERIFY(picker);
        // The picker's fields are set directly to stand for a new frame chosen at 500 with no
        // custom file, so the commit has to write a new thumbnail.
        picker->mThumbnailChanged = true;
        picker->mCustomThumbnailFile.clear();
        picker->mThumbnailFrameTime = 500;
        Boxes boxes;
        {
            // The inner block bounds the lock's lifetime, so the file is unchangeable only while
            // finish runs.
            MwTest::UnchangeableFile locked(thumbnail, QStringLiteral("immutable"));
            if (!locked.isReady())
                QSKIP("the system here does not allow an immutable file");
            // The failed thumbnail write does not stop the wizard from accepting.
            QVERIFY(shared.finish());
        }
        QCOMPARE(boxes.asked, QStringList{QStringLiteral("Travlen Mirrowscape: The changes to \"Col du Galibier\" could "
                                                         "not be saved. The file \"%1\" cannot be written.")
                                              .arg(thumbnail)});
        // The thumbnail file keeps its old bytes and the movie its old frame time, while the new
        // title is still saved to disk.
        QCOMPARE(MediaFixtures::fileBytes(thumbnail), bytes);
        QCOMPARE(shared.movie->frameMediaTime(), frameTime);
        std::unique_ptr<VMovie> reopened = openMovie(shared.path);
        QVERIFY(reopened);
        QCOMPARE(reopened->name(), QStringLiteral("Col du Galibier"));
        QCOMPARE(reopened->frameMediaTime(), frameTime);
    }

    void cancelChangesNothing()
    {
        Shared shared([](VMovie* movie) {
            movie->setDescriptionWithHashTags(QStringLiteral("Before #it"));
            // Saving puts "Before #it" on disk, so the reopened movie can show that cancel wrote
            // nothing over it.
            movie->save();
        });
        QVERIFY(shared.ok());
        Wizard ui = shared.ui();
        ui.typeTitle(QStringLiteral("Changed"));
        ui.description()->setPlainText(QStringLiteral("After"));
        clickBox(ui.privacy());
        // Cancel must undo the title, the description and the privacy tick made above, in memory
        // and on disk.
        QTest::mouseClick(ui.cancel(), Qt::LeftButton);
        QCOMPARE(shared.wizard->result(), int(QDialog::Rejected));
        QCOMPARE(shared.movie->name(), QStringLiteral("Ride"));
        QCOMPARE(shared.movie->descriptionWithHashTags(), QStringLiteral("Before #it"));
        QVERIFY(!shared.movie->youtubePrivateMovie());
        std::unique_ptr<VMovie> reopened = openMovie(shared.path);
        QVERIFY(reopened);
        QCOMPARE(reopened->descriptionWithHashTags(), QStringLiteral("Before #it"));
    }

    void aTrackOnlyInTheMovieFileIsCopiedToTheSideCar()
    {
        // No prepare step; the five fixes exist only inside the movie file.
        Shared shared(nullptr, 5);
        QVERIFY(shared.ok());
        QVERIFY(shared.movie->gpsTrack());
        QCOMPARE(shared.movie->gpsTrack()->count(), 5);
        std::unique_ptr<VMovie> reopened = openMovie(shared.path);
        QVERIFY(reopened);
        // Loads the track from the side-car location alone; the wizard was opened but never
        // finished, so the copy happens when the wizard opens.
        QVERIFY(reopened->loadMetadata(kMetadataType_Gps, kMetadataLocation_SideCar, QString()));
        QVERIFY(reopened->gpsTrack());
        QCOMPARE(reopened->gpsTrack()->count(), 5);
    }

    void insetPreview_data()
    {
        QTest::addColumn<int>("fixes");
        QTest::addColumn<bool>("rendered");
        // Two fixes or more give a preview; one fix or none give no files and a null inset image.
        QTest::newRow("two fixes") << 2 << true;
        QTest::newRow("forty fixes") << 40 << true;
        QTest::newRow("one fix") << 1 << false;
        QTest::newRow("no track") << 0 << false;
    }
    void insetPreview()
    {
        QFETCH(int, fixes);
        QFETCH(bool, rendered);
        // Previews left by an earlier row are removed so that the checks below see only this run's
        // files.
        QFile::remove(previewFile("png"));
        QFile::remove(previewFile("svg"));
        Shared shared([&](VMovie* movie) {
            if (fixes <= 0)
                return;
            VGpsTrack track;
            fillTrack(track, fixes);
            movie->setGpsTrack(track, false);
            // The track is set on the movie and marked present; a row with no fixes leaves the
            // movie without a track.
            movie->setHaveGpsTrack(BoolTrue);
        });
        QVERIFY(shared.ok());
        QCOMPARE(QFile::exists(previewFile("png")), rendered);
        QCOMPARE(QFile::exists(previewFile("svg")), rendered);
        QCOMPARE(shared.page()->insetImage().isNull(), !rendered);
        if (rendered)
            QCOMPARE(shared.page()->insetImage().size(), QImage(previewFile("png")).size());
        // The preview's folder is private to the user: nothing in the shared
        // temporary folder, and the folder is the user's alone.
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath(QStringLiteral("Travlen"))));
        QVERIFY(ExportSvg::defaultFolder().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)));
        // Neither the group nor others may read the folder.
        QCOMPARE(QFileInfo(ExportSvg::defaultFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    void tagList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("trimmed, sorted without regard to case")
            << QByteArray("  zebra \nAlps\n\n\tbeta\r\nalpine\n") << QStringList{"alpine", "Alps", "beta", "zebra"};
        // The explicit length of 13 keeps the zero byte in the data: "ski\0ing" becomes "ski"
        // while the next line, "moto", is still read.
        QTest::newRow("cut at a zero byte") << QByteArray("ski\0ing\nmoto\n", 13) << QStringList{"moto", "ski"};
        // The byte 0xE9 is read as Latin-1, so it becomes one character, not an invalid UTF-8
        // sequence.
        QTest::newRow("bytes as Latin-1") << QByteArray("caf\xe9\n") << QStringList{QString::fromUtf8("caf\u00e9")};
        QTest::newRow("blank lines only") << QByteArray("\n \n") << QStringList();
    }
    void tagList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, tags);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hashtags.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The path is set before the wizard is built, since the tests find the list already in the
        // page's completer once the wizard is shown.
        MirrowscapeApplication::mTagListFilePath = path;
        Shared shared;
        QVERIFY(shared.ok());
        QCompleter* completer = shared.page()->completer();
        QVERIFY(completer);
        QCOMPARE(shared.ui().description()->completer(), completer);
        // A case-insensitively sorted model lets the completer search it by binary search, which
        // is only correct because the list is sorted that way.
        QCOMPARE(completer->modelSorting(), QCompleter::CaseInsensitivelySortedModel);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        // Completion stops at the ends of the list instead of wrapping around.
        QVERIFY(!completer->wrapAround());
        QAbstractItemModel* model = completer->model();
        QStringList read;
        for (int row = 0; row < model->rowCount(); ++row)
            read << model->index(row, 0).data().toString();
        QCOMPARE(read, tags);
    }

    void theBuiltInTagListIsTheFallback()
    {
        // Even with the configured file missing, the list reached through tagListFilePath must
        // have rows.
        MirrowscapeApplication::mTagListFilePath = QStringLiteral("/nonexistent/hashtags.txt");
        QObject parent;
        QAbstractItemModel* builtIn = DescriptionPage::modelFromFile(MirrowscapeApplication::tagListFilePath(),
                                                                     &parent);
        QVERIFY(builtIn->rowCount() > 0);
        // A missing file gives an empty model, still owned by the given parent.
        QAbstractItemModel* missing = DescriptionPage::modelFromFile(QStringLiteral("/nonexistent/x"), &parent);
        QCOMPARE(missing->rowCount(), 0);
        // Every model here is a child of parent, so all of them are freed when parent goes out of
        // scope.
        QCOMPARE(missing->parent(), &parent);

        // A list far larger than any list of tags is not read: the built-in
        // one stands in, and the process hardly grows.
        QTemporaryDir dir;
        const QString huge = dir.filePath(QStringLiteral("huge-tags.txt"));
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is 200 MiB of zero bytes, far more than any list of tags.
            QVERIFY(file.resize(200 * 1024 * 1024));
        }
        // Measures how much the process grows from this point on.
        const MwTest::PeakGrowth growth;
        QAbstractItemModel* refused = DescriptionPage::modelFromFile(huge, &parent);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        // The refused file is replaced by the built-in list, row for row.
        QCOMPARE(refused->rowCount(), builtIn->rowCount());
    }

    void clipSuggestionDrawsItsPictureRow()
    {
        QFile sheet(QStringLiteral(":StyleSheets/stylesheet.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        // Only the application's own sheet is set here, without the wizard and picker sheets
        // StyleScope adds.
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        ShareClipSuggestionDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* button = child<QLabel>(&dialog, "mShareSuggestionVivazovButtonLabel");
        auto* arrow = child<QLabel>(&dialog, "mShareSuggestionArrowLabel");
        auto* lengths = child<QLabel>(&dialog, "mShareSuggestionLengthButtonsLabel");
        QVERIFY(button && arrow && lengths);
        // The clip button's face is green near its left edge.
        const QImage face = button->grab().toImage();
        // Sampled four pixels in from the left edge, halfway down the label.
        const QColor green = face.pixelColor(4, face.height() / 2);
        QVERIFY2(green.green() > 150 && green.blue() < 80, qPrintable(green.name()));
        // The arrow's shaft is light at its middle.
        const QImage pointer = arrow->grab().toImage();
        QVERIFY(pointer.pixelColor(pointer.width() / 2, pointer.height() / 2).lightness() > 180);
        // The length strip's chosen button holds a green bar.
        const QImage strip = lengths->grab().toImage();
        bool greenBar = false;
        // Scans the middle row of the strip for any pixel that passes the bar's colour thresholds.
        for (int x = 0; x < strip.width(); ++x) {
            const QColor c = strip.pixelColor(x, strip.height() / 2);
            greenBar = greenBar || (c.green() > 180 && c.red() > 150 && c.blue() < 60);
        }
        QVERIFY(greenBar);
        QCOMPARE(lengths->text(), QStringLiteral("Length"));
        // Clears the sheet so the tests that follow draw unstyled.
        qApp->setStyleSheet(QString());
    }
};

// The .moc include below supplies the meta-object code that Q_OBJECT needs for a class declared in
// this .cpp file.
MW_APP_TEST_MAIN(TestDescriptionPage)
#include "tst_descriptionpage.moc"
