/*
 * Qt Test suite that drives the movie, trash, events and event-movies views over the fixture
 * library and checks what reaches the scope's window. Before each test, init builds a new Library
 * and MainWindowScope and installs the library's movie and event lists. Cleanup uninstalls those
 * lists before freeing the scope and the library. A test builds a view and calls opened(), then
 * changes the selection either directly through the selection model or with QTest mouse and key
 * events. It then compares the window's log lines, its last handled objects, button states or
 * grabbed pixels. The anonymous-namespace helpers find buttons by object name, locate cell centres
 * or uncovered points, count pixel colours, and scope a translator or a settings file.
 */
#include "LibraryGridFixture.h"

#include <EventListView.h>
#include <EventView.h>
#include <LibraryLists.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <MwTestSupport.h>
#include <ToolBar.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VStringUtils.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

using namespace GridTest;

namespace
{
// Leaves exactly the given rows selected, and nothing when the list is empty. It goes through the
// selection model rather than the mouse, so no click or open handling runs.
void select(VObjectListView* grid, const QList<int>& rows)
{
    grid->clearSelection();
    for (int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select);
}

// Centre of the row's column-0 cell, in viewport coordinates, which is where the QTest mouse calls
// below send their events.
QPoint cellCentre(VObjectListView* grid, int row)
{
    return grid->visualRect(grid->model()->index(row, 0)).center();
}

// findChild searches recursively by object name and yields null when no child of type T has that
// name, so callers check the pointer before using it.
template <typename T>
T* button(QWidget* view, const char* name)
{
    return view->findChild<T*>(QString::fromLatin1(name));
}

// A movie view or the events view, by view kind.
std::unique_ptr<VMainView> makeView(int type, VObjectListView** grid)
{
    // MainViewEvents gives an EventView; any other value is cast to MainViewType_t for a
    // MovieView. The grid comes back through the out-parameter while the unique_ptr takes
    // ownership of the view.
    if (type == MainViewEvents) {
        auto* view = new EventView(nullptr);
        *grid = view->grid();
        return std::unique_ptr<VMainView>(view);
    }
    auto* view = new MovieView(MainViewType_t(type), nullptr);
    *grid = view->grid();
    return std::unique_ptr<VMainView>(view);
}

// A point of the grid's viewport that no cell covers.
QPoint emptySpace(VObjectListView* grid)
{
    // Probes 3 pixels in from the viewport's bottom-right corner. If a cell covers that point, the
    // result is a null QPoint, which callers reject with isNull().
    const QPoint point(grid->viewport()->width() - 3, grid->viewport()->height() - 3);
    return grid->indexAt(point).isValid() ? QPoint() : point;
}

// Number of pixels of exactly the given colour.
int pixelsOf(const QImage& image, QRgb colour)
{
    // Converting first makes pixel() return full ARGB values, so the comparison includes alpha and
    // matches only exact colours. Blended edge pixels therefore do not count.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x)
            count += argb.pixel(x, y) == colour ? 1 : 0;
    }
    return count;
}

// The colour of a picture's first fully opaque pixel.
QRgb solidColour(const QString& path)
{
    // Transparent background pixels are skipped. A picture that fails to load is a null image, the
    // loops do not run, and 0 comes back, which callers treat as "no colour".
    const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                return image.pixel(x, y);
        }
    }
    return 0;
}

// Translates the share button's text, and nothing else.
class ShareTranslator : public QTranslator
{
public:
    // Returning false from isEmpty keeps the translator in use. Every text except the one matched
    // below gets an empty string, which Qt treats as untranslated and so falls back to the source
    // text.
    explicit ShareTranslator(const QString& share) : mShare(share) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        // All three of context, source and disambiguation must match before the replacement text
        // is returned.
        if (qstrcmp(context, "MovieView") == 0 && qstrcmp(source, "Share") == 0
            && qstrcmp(disambiguation, "share button text") == 0)
            return mShare;
        return QString();
    }

private:
    // Text returned for the matched string; it may be empty.
    QString mShare;
};

// Application settings that hold one value of "HideSharingFunctionality"
// for the life of the scope.
class SharingSetting
{
public:
    // Writes an INI file into a private temporary directory, then resets the application settings
    // and reinitialises them from that file. As a result, applicationValue reads the chosen
    // HideSharingFunctionality value.
    explicit SharingSetting(bool hide)
    {
        const QString path = mDir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        // ok is true only if the file opened and some bytes were written, and each test checks it
        // before relying on the setting. The %1 becomes 1 when hiding and 0 otherwise.
        ok = file.open(QIODevice::WriteOnly)
            && file.write(QStringLiteral("[General]\nHideSharingFunctionality=%1\n").arg(hide ? 1 : 0).toUtf8()) > 0;
        file.close();
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path, nullptr);
    }
    // The reset runs in the destructor body, before the member mDir is destroyed and deletes the
    // file, so no settings outlive their file.
    ~SharingSetting() { VAppSettings::resetForTesting(); }
    bool ok = false;

private:
    // Owns the directory that holds settings.ini; the directory and file are removed when this
    // member is destroyed.
    QTemporaryDir mDir;
};
} // namespace

// The movie and event views with their grids: buttons that follow the
// selection, double-clicks and keys that open, and the event movies.
class TestMovieViews : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for every test by init, so flag and trash changes never leak from one test to the
    // next.
    std::unique_ptr<Library> mLibrary;
    std::unique_ptr<MainWindowScope> mScope;

    // Calls the window received, as text. In "handleObjects 6 2" after selecting rows {1, 4}, the
    // second number is the count of selected objects.
    QStringList* log() { return mScope->window.log(); }

private slots:
    void init()
    {
        mLibrary.reset(new Library);
        mScope.reset(new MainWindowScope);
        // Views read movies and events through these installed lists, so the views must not be
        // built before this runs.
        LibraryLists::install(&mLibrary->movies, &mLibrary->events);
    }

    void cleanup()
    {
        // The lists are uninstalled before the library that owns them is destroyed.
        LibraryLists::install(nullptr, nullptr);
        mScope.reset();
        mLibrary.reset();
    }

    // Checks, through selection-model changes, that the flag button is enabled only when every
    // selected movie is flagged, and that its tooltip and click follow that state.
    void flagButtonFollowsTheSelection()
    {
        MovieView view(MainViewMovies, nullptr);
        view.resize(800, 600);
        view.opened();
        auto* flag = button<QToolButton>(&view, "myFlagButton");
        QVERIFY(flag && !flag->isEnabled());
        // Rows 1 and 4 are flagged, row 2 is not.
        select(view.grid(), {1, 2, 4});
        // A mixed selection disables flagging but still allows trashing.
        QVERIFY(!flag->isEnabled());
        QVERIFY(button<QToolButton>(&view, "myTrashButton")->isEnabled());
        select(view.grid(), {1, 4});
        QVERIFY(flag->isEnabled());
        QCOMPARE(flag->toolTip(), QStringLiteral("Unflag Selected Movies"));
        // While the button offers unflagging, isFlagState is false.
        QCOMPARE(flag->property("isFlagState").toBool(), false);
        // The click unflags both movies, and the tooltip then offers flagging instead.
        flag->click();
        QVERIFY(!mLibrary->movie(1)->flagged() && !mLibrary->movie(4)->flagged());
        QCOMPARE(flag->toolTip(), QStringLiteral("Flag Selected Movies"));

        button<QToolButton>(&view, "myInfoButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 6 2"));
        button<QToolButton>(&view, "myTrashButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 7 2"));
        // Sharing stays hidden while the application value asks for it.
        auto* share = button<QPushButton>(&view, "mPostOnlineButton");
        QVERIFY(share);
        select(view.grid(), {1});
        // Reads the same value, with the same default of true, that the view consults, so the
        // check holds whichever way the settings are.
        if (VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool())
            QVERIFY(share->isHidden());
        else
            QVERIFY(share->isEnabled());
        // endsWith is used because the text carries leading spaces; shareButtonText_data lists the
        // exact forms.
        QVERIFY(share->text().endsWith(QLatin1String("Share")));
    }

    // The trash view has restore and empty-trash buttons instead of the flag button, and restoring
    // every trashed movie disables emptying.
    void trashViewButtons()
    {
        MovieView view(MainViewTrash, nullptr);
        QCOMPARE(view.grid()->objectName(), QStringLiteral("Trash"));
        view.opened();
        auto* restore = button<QPushButton>(&view, "myRestoreButton");
        auto* empty = button<QPushButton>(&view, "myEmptyTrashButton");
        QVERIFY(restore && empty && !button<QToolButton>(&view, "myFlagButton"));
        // Restore waits for a selection, while emptying needs only trashed movies to exist.
        QVERIFY(!restore->isEnabled());
        QVERIFY(empty->isEnabled());
        select(view.grid(), {0});
        QVERIFY(restore->isEnabled());
        restore->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 8 1"));
        empty->click();
        QCOMPARE(log()->last(), QStringLiteral("onEmptyTrashTriggered"));
        // Restoring every trashed movie leaves nothing to empty.
        for (int i : {7, 15, 28})
            mLibrary->movies.unDelete(mLibrary->movie(i), true);
        QCOMPARE(view.grid()->trashedMoviesCount(), 0);
        // The empty button's state is checked after a second opened() call.
        view.opened();
        QVERIFY(!empty->isEnabled());
    }

    // Opening happens once, on the release that ends the double-click, not on the double-click
    // event itself.
    void doubleClicksOpenOnceAtTheRelease()
    {
        MovieView movies(MainViewMovies, nullptr);
        movies.resize(800, 600);
        movies.show();
        movies.opened();
        QWidget* viewport = movies.grid()->viewport();
        const QPoint cell = cellCentre(movies.grid(), 2);
        log()->clear();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        // The double-click alone has logged no open yet.
        QVERIFY(!log()->contains(QStringLiteral("handleObjects 0 1")));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, cell);
        // Exactly one open is logged after the explicit release, for the one clicked movie.
        QCOMPARE(log()->filter(QStringLiteral("handleObjects")), QStringList{"handleObjects 0 1"});
        QCOMPARE(mScope->window.lastObjects, QList<VObject*>{mLibrary->movie(2)});
        // Return opens too, other keys do nothing.
        log()->clear();
        QTest::keyClick(movies.grid(), Qt::Key_Return);
        QTest::keyClick(movies.grid(), Qt::Key_Delete);
        QCOMPARE(log()->filter(QStringLiteral("handleObjects")), QStringList{"handleObjects 0 1"});

        // Nothing opens in the Trash view.
        MovieView trash(MainViewTrash, nullptr);
        trash.resize(800, 600);
        trash.show();
        trash.opened();
        log()->clear();
        const QPoint trashed = cellCentre(trash.grid(), 0);
        QTest::mouseClick(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QTest::mouseDClick(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QTest::mouseRelease(trash.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, trashed);
        QVERIFY(log()->filter(QStringLiteral("handleObjects")).isEmpty());
    }

    // Covers the events grid's merge and info buttons, double-clicking an event, and the event
    // movies view's contents, title and back button.
    void eventsViewAndEventMovies()
    {
        EventView events(nullptr);
        events.resize(800, 600);
        events.show();
        events.opened();
        auto* merge = button<QToolButton>(&events, "mMergeButton");
        select(events.grid(), {0});
        // Merge needs at least two events selected, while info works with one.
        QVERIFY(!merge->isEnabled() && button<QToolButton>(&events, "myInfoButton")->isEnabled());
        select(events.grid(), {0, 1});
        QVERIFY(merge->isEnabled());
        merge->click();
        QCOMPARE(log()->last(), QStringLiteral("handleObjects 10 2"));
        QList<VObject*> out;
        // The selection holds events, so asking for movie objects yields none.
        events.selectedObjects(out, kObjectType_Movie);
        QVERIFY(out.isEmpty());

        select(events.grid(), {});
        const QPoint cell = cellCentre(events.grid(), 1);
        QTest::mouseClick(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseRelease(events.grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        // Double-clicking an event opens another main view rather than calling handleObjects.
        QCOMPARE(log()->last(), QStringLiteral("openMainView 2"));

        // The event movies view lists the event's movies that are not trashed.
        auto* event = qobject_cast<VEvent*>(mLibrary->events.at(0));
        // Movie 7 is one of the fixture's trashed movies, so of 3, 7 and 5 only rows 3 and 5 are
        // expected.
        event->movies() = {mLibrary->movie(3), mLibrary->movie(7), mLibrary->movie(5)};
        EventMovieView eventMovies(nullptr);
        // With no event set, the grid has no rows.
        QCOMPARE(eventMovies.grid()->model()->rowCount(), 0);
        eventMovies.setEventObject(event);
        QCOMPARE(Library::rowNumbers(eventMovies.grid()->objectModel()), (QList<int>{3, 5}));
        // Trashing movie 3 while the view is showing drops it from the model at once.
        mLibrary->movies.markObjectDeleted(mLibrary->movie(3), false, true);
        QCOMPARE(Library::rowNumbers(eventMovies.grid()->objectModel()), (QList<int>{5}));
        QCOMPARE(eventMovies.topBar()->findChild<QLabel*>(QStringLiteral("EventTitleLabel"))->text(),
                 QStringLiteral("E0"));
        // A default-constructed event has no name; its title falls back to the creation date in
        // the short localized date format, upper-cased.
        VEvent unnamed;
        unnamed.setCreatedOn(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        eventMovies.setEventObject(&unnamed);
        QCOMPARE(eventMovies.topBar()->findChild<QLabel*>(QStringLiteral("EventTitleLabel"))->text(),
                 QDate(2026, 3, 4).toString(VAppLocalizer::dateFormat(QLocale::ShortFormat)).toUpper());
        button<QPushButton>(&eventMovies, "mGoBackButton")->click();
        QCOMPARE(log()->last(), QStringLiteral("openPreviousView"));
    }

    // The caption preference changes the cells' height once the view is told.
    void showCaptionsRelaysTheCells()
    {
        // The preference is set before the view exists, so the first layout already uses captioned
        // cells.
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), true);
        MovieView view(MainViewMovies, nullptr);
        view.resize(800, 600);
        view.show();
        view.opened();
        const QModelIndex last = view.grid()->model()->index(view.grid()->model()->rowCount() - 1, 0);
        // QTRY_COMPARE polls because relayout may happen after the call returns. With captions a
        // cell is 167 pixels high, without them 132, a difference of 35.
        QTRY_COMPARE(view.grid()->visualRect(last).height(), 167);
        const int bottom = view.grid()->visualRect(last).bottom();
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), false);
        // Cells change once the view is told; the preference is changed first so the view and the
        // settings agree.
        view.showCaptions(false);
        QTRY_COMPARE(view.grid()->visualRect(last).height(), 132);
        QVERIFY(view.grid()->visualRect(last).bottom() < bottom);
        VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), true);
        view.showCaptions(true);
        QTRY_COMPARE(view.grid()->visualRect(last).height(), 167);
        // Restoring captions puts the last cell's bottom back exactly where it started.
        QCOMPARE(view.grid()->visualRect(last).bottom(), bottom);
    }

    // An event's movies keep the event's order, which need not be the
    // list's; a movie added to the event and the list joins at the end, once.
    void eventMoviesInTheEventsOrder()
    {
        auto* event = qobject_cast<VEvent*>(mLibrary->events.at(1));
        event->movies() = {mLibrary->movie(9), mLibrary->movie(5), mLibrary->movie(2)};
        EventMovieView view(nullptr);
        view.setEventObject(event);
        // The rows follow the event's order 9, 5, 2, not the list's ascending row order.
        QCOMPARE(Library::rowNumbers(view.grid()->objectModel()), (QList<int>{9, 5, 2}));
        auto* added = new VMovie;
        added->setUid(QStringLiteral("uid-40"));
        added->setPath(mLibrary->dir.filePath(QStringLiteral("M40.mp4")), false);
        event->movies() << added;
        // The movie joins the event before the list; it still appears once, at the end.
        mLibrary->movies.append(added, true);
        QCOMPARE(Library::rowNumbers(view.grid()->objectModel()), (QList<int>{9, 5, 2, 40}));
        mLibrary->movies.markObjectDeleted(mLibrary->movie(5), false, true);
        QCOMPARE(Library::rowNumbers(view.grid()->objectModel()), (QList<int>{9, 2, 40}));
    }

    // Padding depends on the label's length: texts of up to five characters get five leading
    // spaces ("Share", "Deler"), and six or more get eight ("Teilen", "Compartir").
    void shareButtonText_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QString>("text");
        QTest::newRow("untranslated, hidden") << QString() << true << QStringLiteral("     Share");
        QTest::newRow("untranslated, shown") << QString() << false << QStringLiteral("     Share");
        QTest::newRow("five characters") << QStringLiteral("Deler") << false << QStringLiteral("     Deler");
        QTest::newRow("six characters") << QStringLiteral("Teilen") << false << QStringLiteral("        Teilen");
        QTest::newRow("long, hidden") << QStringLiteral("Compartir") << true << QStringLiteral("        Compartir");
    }

    // The share button's text and when it shows: never while sharing is
    // hidden, else enabled with exactly one movie selected.
    void shareButtonText()
    {
        // Each row combines a translation, which may be empty, a hide setting and the expected
        // button text.
        QFETCH(QString, translation);
        QFETCH(bool, hide);
        QFETCH(QString, text);
        // The setting must exist before the view is built, because the view reads it.
        SharingSetting setting(hide);
        QVERIFY(setting.ok);
        ShareTranslator translator(translation);
        // With no translation, no translator is installed and the source text "Share" is used.
        if (!translation.isEmpty())
            QCoreApplication::installTranslator(&translator);
        MovieView view(MainViewMovies, nullptr);
        // The translator is removed right after construction, so the expected text must have been
        // set while the view was being built.
        QCoreApplication::removeTranslator(&translator);
        view.resize(800, 600);
        view.show();
        view.opened();
        auto* share = button<QPushButton>(&view, "mPostOnlineButton");
        QVERIFY(share);
        QCOMPARE(share->text(), text);
        QCOMPARE(share->isVisible(), !hide);
        // With nothing selected after opening, the button starts disabled.
        QVERIFY(!share->isEnabled());
        // Selections of 1, 2, 0 and 1 rows: the button is enabled only for the single-row cases,
        // and visibility never changes.
        for (const QList<int>& rows : {QList<int>{2}, QList<int>{2, 3}, QList<int>{}, QList<int>{5}}) {
            select(view.grid(), rows);
            QCOMPARE(share->isVisible(), !hide);
            QCOMPARE(share->isEnabled(), rows.size() == 1);
        }
        // The click reaches the window either way.
        log()->clear();
        // click() is sent even when the button is hidden. The last selection was row 5, so one
        // object, movie 5, is handled.
        share->click();
        QCOMPARE(*log(), QStringList{"handleObjects 4 1"});
        QCOMPARE(mScope->window.lastObjects, QList<VObject*>{mLibrary->movie(5)});
    }

    // Selecting flagged movies by clicking offers unflagging, and the button
    // then unflags them; a mixed selection flags after an unflagged one joins.
    void unflagSelectedMoviesByClicks()
    {
        MovieView view(MainViewMovies, nullptr);
        view.resize(800, 600);
        view.show();
        view.opened();
        QWidget* viewport = view.grid()->viewport();
        auto* flag = button<QToolButton>(&view, "myFlagButton");
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cellCentre(view.grid(), 1));
        // Ctrl-click adds row 4 to the selection from row 1 instead of replacing it.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cellCentre(view.grid(), 4));
        QCOMPARE(view.grid()->selectedObjects().size(), 2);
        QVERIFY(flag->isEnabled());
        QCOMPARE(flag->toolTip(), QStringLiteral("Unflag Selected Movies"));
        // The real mouse click on the button unflags both flagged movies.
        QTest::mouseClick(flag, Qt::LeftButton);
        QVERIFY(!mLibrary->movie(1)->flagged());
        QVERIFY(!mLibrary->movie(4)->flagged());
        QCOMPARE(flag->toolTip(), QStringLiteral("Flag Selected Movies"));
        // The unflagged movies stay selected; with one more they are flagged together.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cellCentre(view.grid(), 2));
        QCOMPARE(view.grid()->selectedObjects().size(), 3);
        QVERIFY(flag->isEnabled());
        QTest::mouseClick(flag, Qt::LeftButton);
        for (int movie : {1, 2, 4})
            QVERIFY2(mLibrary->movie(movie)->flagged(), qPrintable(QString::number(movie)));
        // Movie 3 was never selected and stays unflagged.
        QVERIFY(!mLibrary->movie(3)->flagged());
    }

    void gridsRefuseTheFocus_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("movies") << int(MainViewMovies);
        QTest::newRow("trash") << int(MainViewTrash);
        QTest::newRow("events") << int(MainViewEvents);
    }

    // Clicking into a grid selects cells, but the grid never keeps the focus.
    void gridsRefuseTheFocus()
    {
        // The line edit holds the focus first, so the test can check that the grid never takes it.
        QFETCH(int, view);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(edit);
        VObjectListView* grid = nullptr;
        // Adding the view to the layout reparents it into the window, while the unique_ptr still
        // owns it.
        std::unique_ptr<VMainView> main = makeView(view, &grid);
        layout->addWidget(main.get());
        window.resize(800, 650);
        window.show();
        main->opened();
        // The window must be active before focus changes take effect.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus(Qt::OtherFocusReason);
        QVERIFY(edit->hasFocus());

        // Even an explicit tab-reason setFocus leaves the grid without focus.
        grid->setFocus(Qt::TabFocusReason);
        QVERIFY(!grid->hasFocus());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(grid, 1));
        // The click still selects row 1's object.
        QCOMPARE(grid->selectedObjects(), QList<VObject*>{grid->objectModel()->objectAt(1)});
        QVERIFY(!grid->hasFocus());
        QVERIFY(QApplication::focusWidget() != grid);
        // Deleting a QWidget detaches it from its parent, so the window will not delete the view a
        // second time.
        main.reset();
    }

    void doubleClickOnEmptySpaceOpensNothing_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("movies") << int(MainViewMovies);
        QTest::newRow("events") << int(MainViewEvents);
    }

    // A double-click on no cell leaves nothing selected and opens nothing,
    // and a later single click on a cell does not open it either.
    void doubleClickOnEmptySpaceOpensNothing()
    {
        // The same gesture is run over the movie and event grids.
        QFETCH(int, view);
        VObjectListView* grid = nullptr;
        std::unique_ptr<VMainView> main = makeView(view, &grid);
        main->resize(800, 600);
        main->show();
        main->opened();
        // Row 1 is preselected so the clearing done by the empty-space click can be seen.
        select(grid, {1});
        const QPoint empty = emptySpace(grid);
        // The probe point must be uncovered; otherwise the gesture would land on a cell.
        QVERIFY(!empty.isNull());
        log()->clear();
        QWidget* viewport = grid->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, empty);
        QVERIFY(grid->selectedObjects().isEmpty());
        // A click on row 2 right after the gesture selects it without opening anything.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, cellCentre(grid, 2));
        QCOMPARE(grid->selectedObjects(), QList<VObject*>{grid->objectModel()->objectAt(2)});
        QVERIFY(log()->filter(QStringLiteral("handleObjects")).isEmpty());
        QVERIFY(log()->filter(QStringLiteral("openMainView")).isEmpty());
    }

    // Return and Enter with one or two rows log one call whose count matches the selection. With
    // no selection, or with Space or Down, nothing is logged.
    void keysOpenTheSelection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("calls");
        const QStringList none;
        QTest::newRow("return, one") << int(Qt::Key_Return) << QList<int>{2} << QStringList{"handleObjects 0 1"};
        QTest::newRow("enter, one") << int(Qt::Key_Enter) << QList<int>{2} << QStringList{"handleObjects 0 1"};
        QTest::newRow("enter, two") << int(Qt::Key_Enter) << QList<int>{2, 5} << QStringList{"handleObjects 0 2"};
        QTest::newRow("return, none") << int(Qt::Key_Return) << QList<int>{} << none;
        QTest::newRow("enter, none") << int(Qt::Key_Enter) << QList<int>{} << none;
        QTest::newRow("space, one") << int(Qt::Key_Space) << QList<int>{2} << none;
        QTest::newRow("down, one") << int(Qt::Key_Down) << QList<int>{2} << none;
    }

    // Return and Enter open the selected movies; other keys do nothing, not
    // even move the selection.
    void keysOpenTheSelection()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, calls);
        MovieView view(MainViewMovies, nullptr);
        view.resize(800, 600);
        view.show();
        view.opened();
        select(view.grid(), rows);
        // The selection is taken before the key so the test can check that the key does not change
        // it.
        const QList<VObject*> selected = view.grid()->selectedObjects();
        log()->clear();
        QTest::keyClick(view.grid(), Qt::Key(key));
        QCOMPARE(log()->filter(QStringLiteral("handleObjects")), calls);
        // The last handled objects are compared only when a call is expected, since they are
        // unchanged otherwise.
        if (!calls.isEmpty())
            QCOMPARE(mScope->window.lastObjects, selected);
        QCOMPARE(view.grid()->selectedObjects(), selected);
    }

    // Each row names a view kind, a button's object name and the picture stem used in the resource
    // paths below.
    void buttonPicturesFromTheStyleSheet_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::newRow("movies trash") << int(MainViewMovies) << "myTrashButton" << "trash";
        QTest::newRow("movies info") << int(MainViewMovies) << "myInfoButton" << "info";
        QTest::newRow("movies flag") << int(MainViewFlagged) << "myFlagButton" << "flag";
        QTest::newRow("events trash") << int(MainViewEvents) << "myTrashButton" << "trash";
        QTest::newRow("events merge") << int(MainViewEvents) << "mMergeButton" << "merge";
    }

    // The application style sheet draws each bar button's picture by its
    // object name, in the normal and the disabled state.
    void buttonPicturesFromTheStyleSheet()
    {
        QFETCH(int, view);
        QFETCH(QString, name);
        QFETCH(QString, picture);
        VObjectListView* grid = nullptr;
        std::unique_ptr<VMainView> main = makeView(view, &grid);
        // The sheet must name the button with a "QToolButton#<name>" selector, or the picture
        // would not come from it.
        const QString sheet = VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss"));
        QVERIFY(sheet.contains(QStringLiteral("QToolButton#") + name));
        // Setting the sheet on the view applies it to the bar buttons inside it.
        main->setStyleSheet(sheet);
        main->resize(800, 600);
        main->show();
        main->opened();
        auto* tool = main->findChild<QToolButton*>(name);
        QVERIFY(tool);
        // For example, "trash" and "normal" give ":Images/square_trash_normal.png".
        const QString path = QStringLiteral(":Images/square_%1_%2.png");
        const QRgb normal = solidColour(path.arg(picture, QStringLiteral("normal")));
        const QRgb disabled = solidColour(path.arg(picture, QStringLiteral("disabled")));
        // Both pictures must yield an opaque colour, and the two must differ, or the pixel counts
        // could not tell the states apart.
        QVERIFY(normal != 0 && disabled != 0 && normal != disabled);

        // The state's glyph colour fills the picture; the other state's
        // colour shows at most on a few blended edge pixels.
        QVERIFY(!tool->isEnabled());
        QImage shot = tool->grab().toImage();
        // At least 20 pixels of the state's own colour, and at most 3 of the other state's colour,
        // decide which picture is drawn.
        QVERIFY2(pixelsOf(shot, disabled) >= 20, qPrintable(name));
        QVERIFY(pixelsOf(shot, normal) <= 3);
        // The button is enabled directly, without changing the selection.
        tool->setEnabled(true);
        shot = tool->grab().toImage();
        QVERIFY2(pixelsOf(shot, normal) >= 20, qPrintable(name));
        QVERIFY(pixelsOf(shot, disabled) <= 3);
    }
};

MW_TEST_MAIN(TestMovieViews)
#include "tst_movieviews.moc"
