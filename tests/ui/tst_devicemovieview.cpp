/*
 * Tests the view that lists a camera card's movies: its grid and buttons, the model behind it, how
 * a cell is drawn, the wait message, and the trash. Each test feeds DeviceMovie objects to a
 * DeviceMovieView through addDeviceMovie, the way a scan would, and ends the scan with
 * hideProgressIndicator; the buttons are found by object name. Import requests go to an
 * ImportRecordingWindow, which MainWindowScope makes the process-wide main window, and the window
 * records each import's file list. The trash tests build card folders in temporary directories and
 * answer message boxes through Boxes. The read-only card test remounts a tmpfs inside the private
 * mount namespace that initTestCase tries to set up.
 */
#include "CardFixtures.h"
#include "RecordingWindow.h"

#include <DeviceMovie.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <DevicesModel.h>
#include <DevicesViewDelegate.h>
#include <MwTestSupport.h>
#include <VApplication.h>
#include <VObjectMetadataImage.h>

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

using namespace CardFixtures;

namespace
{
// A main window that records the import requests it gets.
class ImportRecordingWindow : public RecordingWindow
{
    Q_OBJECT

public:
    // The movies of each import from the camera.
    QList<QList<DeviceMovieFile>> imports;

    // imports.value returns an empty list for an index out of range, so paths then returns an
    // empty list too.
    QStringList paths(int import) const
    {
        QStringList list;
        for (const DeviceMovieFile& file : imports.value(import))
            list << file.path;
        return list;
    }

public slots:
    // Each call appends one entry, so imports.size() counts the import requests that reached the
    // window.
    void importCameraMovies(const QList<DeviceMovieFile>& movies) { imports.append(movies); }
};

// Makes the window the process-wide main window while it lives.
struct MainWindowScope
{
    // The earlier main widget is kept so the destructor can put it back when the test ends.
    QWidget* previous;
    explicit MainWindowScope(QWidget* window) : previous(mainWidget) { mainWidget = window; }
    ~MainWindowScope() { mainWidget = previous; }
};

// A solid fill lets the drawing test find the picture by its colour alone.
QImage filled(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The picture is stored as the movie's frame metadata. If that metadata is not a
// VObjectMetadataImage, the movie is returned without a picture.
DeviceMovie* movieWithPicture(const QString& path, const QImage& picture)
{
    auto* movie = new DeviceMovie(path);
    auto* item = qobject_cast<VObjectMetadataImage*>(movie->metadata(kMetadataType_MovieFrame, true, true));
    if (item)
        item->setImage(picture);
    return movie;
}

struct Buttons
{
    QToolButton* trash;
    QPushButton* importSelected;
    QPushButton* importAll;
};

Buttons buttons(DeviceMovieView& view)
{
    return {view.findChild<QToolButton*>("myTrashButton"), view.findChild<QPushButton*>("mImportSelectedButton"),
            view.findChild<QPushButton*>("mImportAllButton")};
}

// Each button's enabled state becomes 1 or 0, in the order trash, Import Selected, Import All. For
// example, trash and Import Selected on with Import All off gives "110".
QString state(const Buttons& b)
{
    return QStringLiteral("%1%2%3").arg(b.trash->isEnabled()).arg(b.importSelected->isEnabled()).arg(
        b.importAll->isEnabled());
}
} // namespace

class TestDeviceMovieView : public QObject
{
    Q_OBJECT

private:
    // True only when both the new mount namespace and the private remount succeeded; the read-only
    // card test skips otherwise.
    bool mPrivateMounts = false;

private slots:
    void initTestCase()
    {
        // unshare gives this process its own mount namespace, and remounting / recursively private
        // keeps later tmpfs mounts out of other processes' view. Either call can fail without
        // privileges, which only leaves the flag false.
        mPrivateMounts =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    void buttonsFollowTheScan_data()
    {
        QTest::addColumn<int>("movies");
        QTest::addColumn<QString>("whileScanning");  // trash, import selected, import all
        QTest::addColumn<QString>("afterScan");
        QTest::newRow("empty card") << 0 << "000" << "000";
        QTest::newRow("one movie") << 1 << "110" << "111";
        QTest::newRow("three movies") << 3 << "110" << "111";
    }

    void buttonsFollowTheScan()
    {
        QFETCH(int, movies);
        QFETCH(QString, whileScanning);
        QFETCH(QString, afterScan);
        DeviceMovieView view;
        const Buttons b = buttons(view);
        QCOMPARE(state(b), QStringLiteral("000"));
        // The grid's wait animation shows from construction until hideProgressIndicator.
        QVERIFY(view.grid()->animationVisible());
        for (int i = 0; i < movies; ++i)
            view.addDeviceMovie(new DeviceMovie(QStringLiteral("/media/u/CAM/DCIM/100MEDIA/M%1.MOV").arg(i)));
        // While the scan runs, Import All stays off even when there are movies.
        QCOMPARE(state(b), whileScanning);
        if (movies > 0) {
            // The first movie arrives selected, and only that one.
            QCOMPARE(view.grid()->selectedUriList(false), QStringList{"/media/u/CAM/DCIM/100MEDIA/M0.MOV"});
        }
        view.hideProgressIndicator();
        QVERIFY(!view.grid()->animationVisible());
        QCOMPARE(state(b), afterScan);
        // No cell selected: Import All stays as it was.
        view.selectAll(false);
        // With no selection the first two flags drop: "111" becomes "101" and "000" stays "000".
        QCOMPARE(state(b), afterScan.replace(0, 2, "00"));
        // The movies belong to the grid's model.
        QCOMPARE(view.grid()->model()->findChildren<DeviceMovie*>().size(), movies);
    }

    void importButtonsHandPathsInGridOrder()
    {
        ImportRecordingWindow window;
        MainWindowScope scope(&window);
        DeviceMovieView view;
        const QStringList paths{"/media/u/CAM/a.MOV", "/media/u/CAM/b.MOV", "/media/u/CAM/c.MOV"};
        for (int i = 0; i < paths.size(); ++i) {
            auto* movie = new DeviceMovie(paths.at(i));
            // As the scan saw it.
            movie->setScannedFile({paths.at(i), 1000 + i, 1700000000000 + i});
            view.addDeviceMovie(movie);
        }
        view.hideProgressIndicator();
        QItemSelectionModel* selection = view.grid()->selectionModel();
        // Row 2 is selected before row 0, yet the import below lists row 0 first: paths are handed
        // over in grid order, not in the order they were selected.
        selection->select(view.grid()->model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
        selection->select(view.grid()->model()->index(0, 0), QItemSelectionModel::Select);
        buttons(view).importSelected->click();
        buttons(view).importAll->click();
        QCOMPARE(window.imports.size(), 2);
        QCOMPARE(window.paths(0), (QStringList{paths.at(0), paths.at(2)}));
        QCOMPARE(window.paths(1), paths);
        // Each with what the scan saw, which the import compares with the
        // card's file before it copies.
        for (const QList<DeviceMovieFile>& import : qAsConst(window.imports)) {
            for (const DeviceMovieFile& file : import) {
                const int i = paths.indexOf(file.path);
                QCOMPARE(file.size, qint64(1000 + i));
                QCOMPARE(file.modified, qint64(1700000000000 + i));
            }
        }
    }

    // The card listed anew (a movie changed on it): the movies the user had
    // chosen are chosen again as the new scan lists them, and no other, not
    // the first movie either; a choice made while the scan runs stands;
    // Import Selected then hands over only what was chosen.
    void listedAnewKeepsTheUsersChoice_data()
    {
        QTest::addColumn<QList<int>>("chosen");
        QTest::addColumn<int>("chosenDuringTheScan");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("the second and the third") << QList<int>{1, 2} << -1 << QList<int>{1, 2};
        QTest::newRow("nothing") << QList<int>{} << -1 << QList<int>{};
        QTest::newRow("chosen anew during the scan") << QList<int>{2} << 0 << QList<int>{0};
    }
    void listedAnewKeepsTheUsersChoice()
    {
        QFETCH(QList<int>, chosen);
        QFETCH(int, chosenDuringTheScan);
        QFETCH(QList<int>, expected);
        ImportRecordingWindow window;
        MainWindowScope scope(&window);
        DeviceMovieView view;
        const QStringList paths{"/media/u/CAM/a.MOV", "/media/u/CAM/b.MOV", "/media/u/CAM/c.MOV"};
        // As the scan reports them, from the movie at first up to last.
        auto list = [&](int first, int last) {
            for (int i = first; i <= last; ++i)
                view.addDeviceMovie(new DeviceMovie(paths.at(i)));
        };
        list(0, 2);
        view.hideProgressIndicator();
        view.selectAll(false);
        for (int row : chosen)
            view.grid()->selectionModel()->select(view.grid()->model()->index(row, 0), QItemSelectionModel::Select);

        // Starting a new listing clears the selection at once; the choice comes back only when the
        // scan ends.
        view.startListing();
        QVERIFY(view.grid()->selectedUriList(false).isEmpty());
        // Unlike a first scan, where the first movie arrives selected (see buttonsFollowTheScan),
        // the relisted first movie is not selected unless the user had chosen it.
        list(0, 0);
        // Come back to the view while the scan runs.
        view.selectDeviceMovie();
        // ClearAndSelect replaces the earlier choice, so the last row expects row 0 alone rather
        // than row 2.
        if (chosenDuringTheScan >= 0)
            view.grid()->selectionModel()->select(view.grid()->model()->index(chosenDuringTheScan, 0),
                                                  QItemSelectionModel::ClearAndSelect);
        list(1, 2);
        view.hideProgressIndicator();
        QStringList expectedPaths;
        for (int row : expected)
            expectedPaths << paths.at(row);
        QCOMPARE(view.grid()->selectedUriList(false), expectedPaths);
        // A disabled QPushButton ignores click(), so with nothing chosen no import reaches the
        // window.
        QCOMPARE(buttons(view).importSelected->isEnabled(), !expected.isEmpty());
        buttons(view).importSelected->click();
        QCOMPARE(window.imports.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(window.paths(0), expectedPaths);
    }

    void modelRemovesByExactPath()
    {
        DevicesModel model;
        // Duplicate paths are kept as separate entries, and paths that differ only in case are
        // different paths.
        for (const char* path : {"/c/A.MOV", "/c/a.MOV", "/c/A.MOV", "/c/B.MOV"})
            model.appendDeviceMovies(new DeviceMovie(QLatin1String(path)));
        model.removeDeviceMovies({"/c/none.MOV"});
        QCOMPARE(model.deviceMoviesCount(), 4);
        // An unknown path changes nothing. Asking for "/c/A.MOV" removes every entry with that
        // exact path, and "/c/a.MOV" stays.
        model.removeDeviceMovies({"/c/A.MOV", "/c/A.MOV"});
        QCOMPARE(model.selectedUriList({}, true), (QStringList{"/c/a.MOV", "/c/B.MOV"}));
        // An index past the last row gives an invalid QVariant.
        QVERIFY(!model.data(model.index(5, 0), Qt::DisplayRole).isValid());
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).typeName(), "DeviceMovie*");
        // Removed movies stay the model's until it goes.
        QCOMPARE(model.findChildren<DeviceMovie*>().size(), 4);
    }

    void cellDrawsThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("drawn");  // relative to the cell
        // The rects are relative to the cell's top left. 156x117 keeps the 4:3 ratio of 320x240,
        // while the 160x90 picture is drawn at its own size.
        QTest::newRow("320x240 scaled") << QSize(320, 240) << QRect(35, 10, 156, 117);
        QTest::newRow("160x90 unscaled") << QSize(160, 90) << QRect(33, 23, 160, 90);
    }

    void cellDrawsThePicture()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, drawn);
        DevicesModel model;
        model.appendDeviceMovies(movieWithPicture("/c/A.MOV", filled(size, Qt::red)));
        DevicesViewDelegate delegate;
        const QPoint c(5, 7);
        // The delegate's size hint does not depend on the option or the index; the cell is offset
        // by (5, 7) to show the drawing follows option.rect.
        const QRect cell(c, delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()));
        QCOMPARE(cell.size(), QSize(237, 147));

        // The first pass paints before the model has been told the movie was updated; the second
        // paints after updateDeviceMovies.
        for (bool ready : {false, true}) {
            if (ready)
                model.updateDeviceMovies(model.data(model.index(0, 0), Qt::DisplayRole).value<DeviceMovie*>());
            // The canvas is larger than the cell so the pixels just outside the target rect can be
            // read too.
            QImage canvas(260, 170, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            QStyleOptionViewItem option;
            option.rect = cell;
            delegate.paint(&painter, option, model.index(0, 0));
            painter.end();
            const QRect target = drawn.translated(c);
            const bool redInside = QColor(canvas.pixel(target.center())) == QColor(Qt::red)
                                   && QColor(canvas.pixel(target.topLeft() + QPoint(1, 1))) == QColor(Qt::red)
                                   && QColor(canvas.pixel(target.bottomRight() - QPoint(1, 1))) == QColor(Qt::red);
            // Until the scan has reported the picture, the placeholder.
            QCOMPARE(redInside, ready);
            // One pixel outside the left, right and bottom edges is not red, so the picture fills
            // exactly the target rect.
            if (ready) {
                QVERIFY(QColor(canvas.pixel(target.topLeft() - QPoint(1, 0))) != QColor(Qt::red));
                QVERIFY(QColor(canvas.pixel(target.topRight() + QPoint(1, 0))) != QColor(Qt::red));
                QVERIFY(QColor(canvas.pixel(target.bottomLeft() + QPoint(0, 1))) != QColor(Qt::red));
            }
        }
    }

    void waitMessageSitsUnderTheAnimation()
    {
        DeviceMovieListView grid;
        grid.resize(600, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The viewport is grabbed alone, so coordinates are relative to it; the near-black pixels
        // are merged into one bounding rect.
        QWidget* host = grid.viewport();
        const QImage shot = host->grab().toImage();
        // The message is the only black on the grid.
        QRect text;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 20)
                    text |= QRect(x, y, 1, 1);
        QVERIFY(!text.isEmpty());
        // Top of a 64-pixel animation centred in the viewport. For example, in a viewport 400 high
        // this is 199 - 31 = 168.
        const int animationTop = (host->height() - 1) / 2 - (64 - 1) / 2;
        QVERIFY2(qAbs(text.center().x() - host->width() / 2) <= 3, qPrintable(QString::number(text.center().x())));
        // The capitals stand on the baseline, 60 below the animation's
        // centred top; the comma hangs a little below.
        QVERIFY2(text.bottom() >= animationTop + 57 && text.bottom() <= animationTop + 66,
                 qPrintable(QString::number(text.bottom())));
        // The animation itself is drawn 30 higher than centred.
        bool greyAbove = false;
        // Looks for any pixel darker than 230 on the row 6 below the animation's raised top, that
        // is, at animationTop - 24.
        for (int x = 0; x < shot.width() && !greyAbove; ++x)
            greyAbove = qGray(shot.pixel(x, animationTop - 30 + 6)) < 230;
        QVERIFY(greyAbove);
        grid.hideProgressIndicator();
        const QImage hidden = host->grab().toImage();
        // After hideProgressIndicator, the row through the text's centre is light across the whole
        // width.
        for (int x = 0; x < hidden.width(); ++x)
            QVERIFY(qGray(hidden.pixel(x, text.center().y())) > 200);
    }

    // FILE0001.MOV in two folders: the trash takes only the chosen one's
    // files and side-cars.
    void trashDeletesOnlyTheChosenMovie()
    {
        QTemporaryDir card;
        QMap<QString, QStringList> sideCars;
        // makeCardMovie returns the side-car files it created; they are stored per folder so each
        // folder's files can be checked after the delete.
        for (const QString folder : {"DCIM/100MEDIA", "DCIM/101MEDIA"}) {
            QVERIFY(QDir().mkpath(card.filePath(folder)));
            sideCars.insert(folder, makeCardMovie(card.filePath(folder + "/FILE0001.MOV")));
        }
        DeviceMovieView view;
        view.addDeviceMovie(scannedMovie(card.filePath("DCIM/100MEDIA/FILE0001.MOV")));
        view.addDeviceMovie(scannedMovie(card.filePath("DCIM/101MEDIA/FILE0001.MOV")));
        view.hideProgressIndicator();
        view.grid()->selectionModel()->select(view.grid()->model()->index(1, 0),
                                              QItemSelectionModel::ClearAndSelect);
        {
            // Boxes answers Yes to every box; a single box means the delete went through without
            // an error message.
            Boxes boxes(QMessageBox::Yes);
            buttons(view).trash->click();
            QCOMPARE(boxes.asked.size(), 1);  // the confirmation only
        }
        // The grid keeps only the movie that was not chosen.
        QCOMPARE(view.grid()->selectedUriList(true), QStringList{card.filePath("DCIM/100MEDIA/FILE0001.MOV")});
        QVERIFY(!QFile::exists(card.filePath("DCIM/101MEDIA/FILE0001.MOV")));
        QVERIFY(!QFile::exists(card.filePath("DCIM/101MEDIA/FILE0001.THM")));
        for (const QString& file : sideCars.value("DCIM/101MEDIA"))
            QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(card.filePath("DCIM/100MEDIA/FILE0001.MOV")));
        QVERIFY(QFile::exists(card.filePath("DCIM/100MEDIA/FILE0001.THM")));
        for (const QString& file : sideCars.value("DCIM/100MEDIA"))
            QVERIFY(QFile::exists(file));
        QVERIFY(buttons(view).importAll->isEnabled());

        // Declining the confirmation deletes nothing.
        view.selectAll(true);
        {
            Boxes boxes(QMessageBox::No);
            buttons(view).trash->click();
        }
        // Both movies were chosen before, but only one was left; answering No keeps it and its
        // file.
        QCOMPARE(view.grid()->deviceMoviesCount(), 1);
        QVERIFY(QFile::exists(card.filePath("DCIM/100MEDIA/FILE0001.MOV")));
    }

    // The card was swapped for another of the same camera model after the
    // scan: the same path and names, other recordings. Delete removes, makes
    // and touches nothing on it, tells the user, and the view keeps the
    // movies it shows.
    void trashOnAnotherCardKeepsEveryByte()
    {
        QTemporaryDir base;
        const QString card = base.filePath("CAM");
        const QStringList paths{card + "/DCIM/100MEDIA/FILE0001.MOV", card + "/DCIM/100MEDIA/FILE0002.MOV"};
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        DeviceMovieView view;
        for (const QString& path : paths) {
            makeCardMovie(path);
            view.addDeviceMovie(scannedMovie(path));
        }
        view.hideProgressIndicator();
        // The scanned card is moved aside to card-A, and a new one is built at the same path with
        // the same names but other contents.
        QVERIFY(QDir().rename(card, base.filePath("card-A")));
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        for (const QString& path : paths)
            makeCardMovie(path, "another recording");
        // A snapshot of the new card, compared after the delete to show nothing on it was removed,
        // created or changed.
        const QStringList before = snapshot(card);

        view.selectAll(true);
        {
            Boxes boxes(QMessageBox::Yes);
            buttons(view).trash->click();
            // The first box is the confirmation and the second tells the user the movies differ.
            QCOMPARE(boxes.asked.size(), 2);
            QCOMPARE(boxes.asked.at(1),
                     QString("Other movies on the camera | The movies on the camera are not the ones shown, so they "
                             "were not deleted. Was another memory card put in the camera?"));
        }
        QCOMPARE(snapshot(card), before);
        QCOMPARE(view.grid()->deviceMoviesCount(), 2);
        for (const QString& path : paths)
            QVERIFY(QFile::exists(QString(path).replace("/CAM/", "/card-A/")));
    }

    void trashOnReadOnlyCardTellsOnceAndDropsTheMovies()
    {
        if (!mPrivateMounts)
            QSKIP("no private mount namespace here for a read-only card");
        QTemporaryDir base;
        const QString card = base.filePath("card");
        QVERIFY(QDir().mkpath(card));
        // A 1 MB tmpfs stands for the card, so it can be remounted read-only after the files are
        // written.
        QVERIFY(::mount("tmpfs", card.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0);
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        const QStringList paths{card + "/DCIM/100MEDIA/FILE0001.MOV", card + "/DCIM/100MEDIA/FILE0002.MOV"};
        DeviceMovieView view;
        for (const QString& path : paths) {
            makeCardMovie(path);
            view.addDeviceMovie(scannedMovie(path));
        }
        view.hideProgressIndicator();
        // Remounted read-only only after the scan, so the delete is the first write that fails.
        QVERIFY(::mount("tmpfs", card.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        view.selectAll(true);
        {
            Boxes boxes(QMessageBox::Yes);
            buttons(view).trash->click();
            // Two boxes: the confirmation, then a single error for both files rather than one per
            // file.
            QCOMPARE(boxes.asked.size(), 2);
            QCOMPARE(boxes.asked.at(1),
                     QString("Error deleting file(s) | Cannot delete the file(s). Is the memory card write-protected?"));
        }
        // Although both files are still on the card, the view drops the movies and Import All
        // turns off.
        QCOMPARE(view.grid()->deviceMoviesCount(), 0);
        QVERIFY(!buttons(view).importAll->isEnabled());
        for (const QString& path : paths)
            QVERIFY(QFile::exists(path));
        // Unmounts the tmpfs, so the temporary directory can be removed.
        QVERIFY(::umount(card.toLocal8Bit().constData()) == 0);
    }
};

MW_TEST_MAIN(TestDeviceMovieView)
#include "tst_devicemovieview.moc"
