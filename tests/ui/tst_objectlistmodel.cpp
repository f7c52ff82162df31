/*
 * Checks the rows that VObjectListModel shows in each kind of main view, built from a Library
 * fixture of 30 movies and 3 events. The expectations imply that movies 7, 15 and 28 are trashed
 * and that movies 1, 4, 12 and 21 are flagged. Signal spies count how list updates insert, remove
 * or repaint rows. The later tests cover flagging shared between two grids, a selection that
 * follows its object when rows shift, and adding objects whose uid is already a row. appendObjects
 * with and without dropping missing rows, and the paths returned by cut and copy, are covered too.
 * Every test builds its own Library and Grid; rows are read after load or opened, except in the
 * MainViewNone test, which fills the model with appendObjects.
 */
#include "LibraryGridFixture.h"

#include <MwTestSupport.h>

#include <QSignalSpy>

using namespace GridTest;


// The rows of the library grids: which objects each kind of view shows, how
// list updates move them, and that a selection stays on its objects.
class TestObjectListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsPerView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QList<int>>("rows");
        // All 30 movies except the three trashed ones, giving 27 rows for the plain movie views.
        QList<int> movies;
        for (int i = 0; i < 30; ++i) {
            if (i != 7 && i != 15 && i != 28)
                movies << i;
        }
        QTest::newRow("Movies") << int(MainViewMovies) << movies;
        QTest::newRow("EventMovies") << int(MainViewEventMovies) << movies;
        QTest::newRow("Flagged") << int(MainViewFlagged) << QList<int>{1, 4, 12, 21};
        QTest::newRow("Trash") << int(MainViewTrash) << QList<int>{7, 15, 28};
        // Movies 0 to 19 without the trashed 7 and 15.
        QTest::newRow("Last12Months") << int(MainViewLast12Months)
                                      << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19};
        // Movies 0 to 9 without the trashed 7, in both this view and LastDate.
        QTest::newRow("LatestImport") << int(MainViewLatestImport) << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9};
        QTest::newRow("LastDate") << int(MainViewLastDate) << QList<int>{0, 1, 2, 3, 4, 5, 6, 8, 9};
        QTest::newRow("Places shows nothing") << int(MainViewPlaces) << QList<int>{};
    }

    void rowsPerView()
    {
        QFETCH(int, view);
        QFETCH(QList<int>, rows);
        Library library;
        Grid grid(library, MainViewType_t(view));
        QVERIFY(grid.model()->load());
        // rowNumbers gives each row's movie or event number in row order, so the order of rows is
        // checked as well.
        QCOMPARE(Library::rowNumbers(grid.model()), rows);
        // A second load finds nothing new.
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
        grid.model()->load();
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(Library::rowNumbers(grid.model()), rows);
    }

    void eventsView()
    {
        Library library;
        Grid grid(library, MainViewEvents);
        grid.model()->load();
        QCOMPARE(Library::rowNumbers(grid.model()), (QList<int>{0, 1, 2}));
        QCOMPARE(grid.model()->objectType(), kObjectType_Event);
        // The display data is the object; other roles and foreign indexes give nothing.
        const QVariant data = grid.model()->data(grid.model()->index(1));
        QCOMPARE(data.value<VObject*>(), library.events.at(1));
        QVERIFY(!grid.model()->data(grid.model()->index(1), Qt::DecorationRole).isValid());
        QVERIFY(!grid.model()->data(QModelIndex()).isValid());
    }

    void updates_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<int>("insertedRows");
        QTest::addColumn<int>("removedRows");

        // The 27 rows the Movies view shows after load.
        const QList<int> movies{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19,
                                20, 21, 22, 23, 24, 25, 26, 27, 29};
        QList<int> withoutThree = movies;
        withoutThree.removeOne(3);
        // Flagging keeps the Movies rows as they are; the test body checks that a dataChanged
        // signal was sent for this row.
        QTest::newRow("Movies: flag only repaints") << int(MainViewMovies) << "flag 0" << movies << 0 << 0;
        QTest::newRow("Movies: trash removes") << int(MainViewMovies) << "trash 3" << withoutThree << 0 << 1;
        // A restored movie is appended at the end of the Movies rows, whereas LastDate puts it
        // back in its place.
        QTest::newRow("Movies: restore appends") << int(MainViewMovies) << "restore 15" << (movies + QList<int>{15})
                                                 << 1 << 0;
        QTest::newRow("Flagged: unflag removes") << int(MainViewFlagged) << "unflag 4" << QList<int>{1, 12, 21} << 0
                                                 << 1;
        QTest::newRow("Flagged: flag appends") << int(MainViewFlagged) << "flag 0" << QList<int>{1, 4, 12, 21, 0}
                                               << 1 << 0;
        QTest::newRow("Flagged: trash removes") << int(MainViewFlagged) << "trash 12" << QList<int>{1, 4, 21} << 0
                                                << 1;
        QTest::newRow("Flagged: name change does nothing")
            << int(MainViewFlagged) << "unflag-quiet 4 name 0" << QList<int>{1, 4, 12, 21} << 0 << 0;
        QTest::newRow("Trash: flag does nothing") << int(MainViewTrash) << "flag 0" << QList<int>{7, 15, 28} << 0
                                                  << 0;
        QTest::newRow("Trash: restore removes") << int(MainViewTrash) << "restore 15" << QList<int>{7, 28} << 0 << 1;
        QTest::newRow("Trash: trash appends") << int(MainViewTrash) << "trash 2" << QList<int>{7, 15, 28, 2} << 1
                                              << 0;
        QTest::newRow("LatestImport: trash removes") << int(MainViewLatestImport) << "trash 3"
                                                     << QList<int>{0, 1, 2, 4, 5, 6, 8, 9} << 0 << 1;
        // The removals add up to 27 rows and the insertions to 18; the difference is the 9 rows
        // the view showed.
        QTest::newRow("LatestImport: all trashed") << int(MainViewLatestImport) << "trash-all" << QList<int>{} << 18
                                                   << 27;
        // Trashing with false as the last argument, then renaming, still removes movie 3 in this
        // view.
        QTest::newRow("Last12Months: any update rebuilds")
            << int(MainViewLast12Months) << "quiet-trash 3 name 0"
            << QList<int>{0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19} << 0 << 1;
        QTest::newRow("LastDate: restore inserts in place")
            << int(MainViewLastDate) << "restore 7" << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 1 << 0;
        // Passing true as the first flag of markObjectDeleted and then deleting the movie removes
        // its row.
        QTest::newRow("Movies: removed from the list") << int(MainViewMovies) << "drop 3" << withoutThree << 0 << 1;
        // Places shows no rows, so even a list removal removes none.
        QTest::newRow("Places: only list removals") << int(MainViewPlaces) << "drop 3" << QList<int>{} << 0 << 0;
    }

    void updates()
    {
        QFETCH(int, view);
        QFETCH(QString, change);
        QFETCH(QList<int>, rows);
        QFETCH(int, insertedRows);
        QFETCH(int, removedRows);

        Library library;
        Grid grid(library, MainViewType_t(view));
        grid.model()->load();
        QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(grid.model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy repainted(grid.model(), &QAbstractItemModel::dataChanged);

        // The change: pairs of a verb and a movie number.
        const QStringList words = change.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            const QString verb = words.at(i);
            // A verb followed by another verb would read that verb as a number, so change strings
            // alternate verb and number.
            VMovie* movie = i + 1 < words.size() ? library.movie(words.at(i + 1).toInt()) : nullptr;
            if (verb == QLatin1String("flag")) {
                movie->setFlagged(true, true);
            } else if (verb == QLatin1String("unflag")) {
                movie->setFlagged(false, true);
            } else if (verb == QLatin1String("unflag-quiet")) {
                movie->setFlagged(false, false);
            } else if (verb == QLatin1String("trash")) {
                library.movies.markObjectDeleted(movie, false, true);
            } else if (verb == QLatin1String("quiet-trash")) {
                library.movies.markObjectDeleted(movie, false, false);
            } else if (verb == QLatin1String("restore")) {
                library.movies.unDelete(movie, true);
            } else if (verb == QLatin1String("name")) {
                movie->setName(QStringLiteral("renamed"));
            } else if (verb == QLatin1String("drop")) {
                library.movies.markObjectDeleted(movie, true, true);
                delete movie;  // the list no longer holds it
            } else if (verb == QLatin1String("trash-all")) {
                for (VObject* object : library.movies.objects()) {
                    if (!object->isDeleted())
                        library.movies.markObjectDeleted(object, false, true);
                }
            }
            if (movie)
                ++i;
        }
        QCOMPARE(Library::rowNumbers(grid.model()), rows);
        // rowsInserted and rowsRemoved carry parent, first and last, with first and last
        // inclusive. Each signal therefore counts last - first + 1 rows.
        int insertedCount = 0;
        for (const QList<QVariant>& call : inserted)
            insertedCount += call.at(2).toInt() - call.at(1).toInt() + 1;
        int removedCount = 0;
        for (const QList<QVariant>& call : removed)
            removedCount += call.at(2).toInt() - call.at(1).toInt() + 1;
        QCOMPARE(insertedCount, insertedRows);
        QCOMPARE(removedCount, removedRows);
        // Only this row expects a repaint, so only here is dataChanged checked.
        if (change == QLatin1String("flag 0") && view == MainViewMovies)
            QVERIFY(!repainted.isEmpty());
    }

    void flaggingInOneGridHandlesOneUpdate()
    {
        Library library;
        Grid movies(library, MainViewMovies);
        Grid flagged(library, MainViewFlagged);
        movies.model()->load();
        flagged.model()->load();
        QSignalSpy repainted(movies.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy added(flagged.model(), &QAbstractItemModel::rowsInserted);

        const QList<QModelIndex> three{movies.model()->index(0), movies.model()->index(2), movies.model()->index(3)};
        // Flagging three rows at once sends a single dataChanged signal in the Movies grid.
        movies.model()->flagObjects(three, true);
        QCOMPARE(repainted.count(), 1);
        QVERIFY(library.movie(0)->flagged() && library.movie(2)->flagged() && library.movie(3)->flagged());
        // The Flagged grid appends movies 0, 2 and 3 after its loaded rows, in the order given,
        // through three separate insertions.
        QCOMPARE(Library::rowNumbers(flagged.model()), (QList<int>{1, 4, 12, 21, 0, 2, 3}));
        QCOMPARE(added.count(), 3);
        // The four fixture flags plus the three new ones make 7.
        QCOMPARE(movies.model()->flaggedCount(), 7);

        // Unflagging from the Flagged grid takes the rows out there too.
        flagged.model()->flagObjects({flagged.model()->index(0), flagged.model()->index(4)}, false);
        QCOMPARE(Library::rowNumbers(flagged.model()), (QList<int>{4, 12, 21, 2, 3}));
    }

    void selectionStaysOnItsObject()
    {
        Library library;
        // The scope provides the recording window whose log and lastObjects are read below.
        MainWindowScope scope;
        Grid movies(library, MainViewMovies);
        Grid other(library, MainViewLast12Months);
        // opened() loads the rows here, in place of a call to load.
        movies.grid.opened();
        other.grid.opened();

        // Movie 5 is row 5; trashing movie 2 elsewhere moves it to row 4.
        movies.grid.selectionModel()->select(movies.model()->index(5), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(movies.grid.selectedObject(), library.movie(5));
        const int row2 = other.model()->rowOf(library.movie(2));
        // Cutting movie 2 from the other grid marks it deleted, which shifts the Movies grid's
        // rows.
        other.model()->cutCopyObjects({other.model()->index(row2)}, true);
        QVERIFY(library.movie(2)->isDeleted());
        QCOMPARE(movies.model()->rowOf(library.movie(5)), 4);
        QCOMPARE(movies.grid.selectedObject(), library.movie(5));

        // The slot is called by name, so it has to stay invokable through the meta-object system.
        QMetaObject::invokeMethod(&movies.grid, "onDeleteSelectedObject");
        QCOMPARE(scope.window.log()->last(), QStringLiteral("handleObjects 7 1"));
        // The delete request carries the still-selected movie 5, not whatever now sits at row 5.
        QCOMPARE(scope.window.lastObjects, QList<VObject*>{library.movie(5)});

        // A selected object that leaves the rows leaves the selection.
        scope.window.log()->clear();
        library.movies.markObjectDeleted(library.movie(5), false, true);
        // Trashing a selected movie removes it from the selection and makes the window log a new
        // selection report.
        QVERIFY(movies.grid.selectedObjects().isEmpty());
        QVERIFY(scope.window.log()->contains(QStringLiteral("selection 0 0 0 4")));
    }

    void addedObjectsBecomeRowsOnce_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("fresh");
        QTest::newRow("one copy") << 1 << 0;
        QTest::newRow("one new") << 0 << 1;
        QTest::newRow("one copy, one new") << 1 << 1;
        QTest::newRow("ten copies, two new") << 10 << 2;
    }

    // Movies added to the list become rows at the end, once; an object with
    // the identifier of a row (another copy of it) does not.
    void addedObjectsBecomeRowsOnce()
    {
        QFETCH(int, copies);
        QFETCH(int, fresh);
        Library library;
        Grid grid(library, MainViewMovies);
        grid.model()->load();
        const QList<int> before = Library::rowNumbers(grid.model());
        QList<int> expected = before;
        for (int i = 0; i < copies; ++i) {
            auto* copy = new VMovie;
            copy->setUid(QStringLiteral("uid-%1").arg(before.at(i)));
            copy->setPath(library.dir.filePath(QStringLiteral("copy%1.mp4").arg(i)), false);
            library.movies.append(copy, false);
        }
        // The copies are in the list, so the list grows by their number, yet they must not become
        // rows.
        QCOMPARE(library.movies.objects().size(), 30 + copies);
        for (int i = 0; i < fresh; ++i) {
            auto* movie = new VMovie;
            movie->setUid(QStringLiteral("uid-%1").arg(100 + i));
            movie->setPath(library.dir.filePath(QStringLiteral("new%1.mp4").arg(i)), false);
            library.movies.append(movie, false);
            expected << 100 + i;
        }
        // The contents announcement is what makes the model pick up the appended movies, at the
        // end and in append order.
        library.movies.updated(kObjectType_Movie, kObjectListUpdate_Contents);
        QCOMPARE(Library::rowNumbers(grid.model()), expected);
        // A second announcement changes nothing.
        library.movies.updated(kObjectType_Movie, kObjectListUpdate_Contents);
        QCOMPARE(Library::rowNumbers(grid.model()), expected);
    }

    void appendObjects()
    {
        Library library;
        // MainViewNone is not loaded; its rows come only from appendObjects.
        Grid grid(library, MainViewNone);
        VObjectListModel* model = grid.model();
        // With false as the second argument, trashed movie 7 is left out.
        model->appendObjects({library.movie(0), library.movie(7), library.movie(3)}, false, false);
        QCOMPARE(Library::rowNumbers(model), (QList<int>{0, 3}));
        // With true as the second argument, movie 7 is appended after the existing rows.
        model->appendObjects({library.movie(7)}, true, false);
        QCOMPARE(Library::rowNumbers(model), (QList<int>{0, 3, 7}));

        // The same uid under another pointer is already a row.
        VMovie twin;
        twin.setUid(QStringLiteral("uid-3"));
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        model->appendObjects({&twin}, false, false);
        QCOMPARE(inserted.count(), 0);
        // The row keeps the original object rather than being replaced by the twin.
        QCOMPARE(model->objectAt(1), library.movie(3));

        // Remove-missing keeps only the given ones.
        model->appendObjects({library.movie(7), library.movie(9)}, true, true);
        QCOMPARE(Library::rowNumbers(model), (QList<int>{7, 9}));
        QCOMPARE(model->trashedObjectsCount(), 2);
        // Rows outside the list give nothing.
        QVERIFY(!model->selectedObject(model->index(5)));
        QVERIFY(!model->isFlagged(QModelIndex()));
    }

    void cutAndCopyGivePathsInOrder()
    {
        Library library;
        Grid grid(library, MainViewMovies);
        grid.model()->load();
        VObjectListModel* model = grid.model();
        const QList<QModelIndex> indexes{model->index(3), model->index(0)};
        // Paths come back in the order of the given indexes (3, then 0), not in row order. A copy
        // neither removes rows nor marks movies deleted.
        const QStringList copied = model->cutCopyObjects(indexes, false);
        QCOMPARE(copied, (QStringList{library.movie(3)->path(), library.movie(0)->path()}));
        QCOMPARE(model->rowCount(), 27);
        QVERIFY(!library.movie(3)->isDeleted());

        const QStringList cut = model->cutCopyObjects(indexes, true);
        QCOMPARE(cut, copied);
        // A cut returns the same paths but also marks both movies deleted, so they leave the view:
        // 27 rows become 25. The movies stay in the list.
        QCOMPARE(model->rowCount(), 25);
        QVERIFY(library.movie(3)->isDeleted() && library.movie(0)->isDeleted());
        QVERIFY(library.movies.contains(library.movie(0)));
    }
};

MW_TEST_MAIN(TestObjectListModel)
#include "tst_objectlistmodel.moc"
