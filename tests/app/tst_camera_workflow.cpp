// The main window with the program's application object and library store,
// from a camera on the fake volume backend: the camera's view and its scan,
// importing from the card and deleting the originals, a clip exported into
// the movie's folder while the queue imports, quitting while work runs, and
// the window title with a signed-in user.

#include "AppTestMain.h"
#include "CardFixtures.h"
#include "CardPictures.h"

#include <ApplicationWindow.h>
#include <ExportTask.h>
#include <FileCopyWithProgress.h>
#include <FakeMassStorageWatcher.h>
#include <Camera.h>
#include <CameraList.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <DevicesModel.h>
#include <DevicesTask.h>
#include <DuplicateMovieWindow.h>
#include <ImportCompleteWindow.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LeftMenuWidget.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <MovieInterface.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VLibraryTypes.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>
#include <VUser.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QXmlStreamReader>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace
{
const char* const kModuleTypes[] = {VObjectStoreModule::kModuleType, UploadModule::kModuleType};

// Why a movie changed on the card since the listing is not imported.
const QString kChangedOnCard = QStringLiteral(
    ": the file on the camera changed after the camera's movies were listed; they are listed again, import it once "
    "more");

const QString kImportingText = QStringLiteral(
    "<b>Movies are being imported to the Travlen library.</b><br><br>Please wait for import to complete.");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Clicks the source-list row as a user would.
void clickItem(LeftMenuWidget* menu, QTreeWidgetItem* item)
{
    menu->scrollToItem(item);
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, Qt::NoModifier, menu->visualItemRect(item).center());
}
} // namespace

class TestCameraWorkflow : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    QString mCardPath;
    QStringList mCardMovies;
    ApplicationWindow* mWindow = nullptr;
    // Every box asked, as its text; the import-complete window deletes the
    // originals.
    QStringList mAsked;
    int mCompleteWindows = 0;
    // Runs before the import-complete window deletes the originals.
    std::function<void(ImportCompleteWindow*)> mBeforeDelete;
    // Whether the duplicate question is answered with "+ Import".
    bool mImportDuplicates = false;
    // Runs while the duplicate question is open, before it is answered.
    std::function<void()> mOnDuplicate;

    QString path(const QString& relative) const { return mDir.filePath(relative); }

    // Imports the files as from a camera, through the queue, to the end the
    // queue records; the boxes asked meanwhile are in mAsked.
    void importFromCameraToEnd(const QStringList& paths)
    {
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        mAsked.clear();
        mWindow->importMovies(paths, true);
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        mBeforeDelete = nullptr;
    }

    // The camera's row in the source list once its card is mounted; null
    // when it did not come within 10 s.
    QTreeWidgetItem* cameraItemFor(const QString& card)
    {
        LeftMenuWidget* menu = mWindow->menuWidget();
        QTreeWidgetItem* found = nullptr;
        QTest::qWaitFor(
            [&] {
                for (int i = 0; i < menu->devicesItem()->childCount(); ++i) {
                    if (QDir::cleanPath(menu->devicesItem()->child(i)->statusTip(0)) == card)
                        found = menu->devicesItem()->child(i);
                }
                return found != nullptr;
            },
            10000);
        return found;
    }

    // The scans of a camera's card, the last one last.
    QList<DevicesTask*> scansOf(const QString& viewName) const
    {
        QList<DevicesTask*> found;
        for (DevicesTask* scan : mWindow->findChildren<DevicesTask*>()) {
            if (scan->devicePath() == viewName)
                found << scan;
        }
        return found;
    }

    // Mounts the card laid out at a path of the fake volumes, opens its
    // view from the source list as a user does and waits until its scan
    // has listed count movies and ended; null when that did not happen.
    DeviceMovieView* openCameraView(const QString& card, int count, QTreeWidgetItem** item)
    {
        qobject_cast<FakeMassStorageWatcher*>(CameraList::getCameraList()->watcher())->rescan();
        QTreeWidgetItem* cameraItem = cameraItemFor(card);
        if (!cameraItem)
            return nullptr;
        if (item)
            *item = cameraItem;
        const QString viewName = cameraItem->statusTip(0);
        clickItem(mWindow->menuWidget(), cameraItem);
        auto* view = qobject_cast<DeviceMovieView*>(
            mWindow->mainStackedWidget()->view(MainViewDevices, viewName, false));
        auto* model = view ? qobject_cast<DevicesModel*>(view->grid()->model()) : nullptr;
        if (!model || !QTest::qWaitFor([&] { return model->deviceMoviesCount() == count; }, 30000)
            || !QTest::qWaitFor([&] { return scansOf(viewName).size() == 1 && scansOf(viewName).first()->isFinished(); },
                                30000))
            return nullptr;
        return view;
    }

    // Waits until a new scan (not previous) has listed the camera's card
    // anew with count movies and ended.
    void waitForNewListing(DeviceMovieView* view, const DevicesTask* previous, int count)
    {
        const QString viewName = view->objectName();
        QTRY_VERIFY_WITH_TIMEOUT(scansOf(viewName).size() == 1 && scansOf(viewName).first() != previous, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(scansOf(viewName).first()->isFinished(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<DevicesModel*>(view->grid()->model())->deviceMoviesCount(), count,
                                  30000);
    }

    // The file as the view lists it; unseen when it lists none at that path.
    static DeviceMovieFile listedFile(DeviceMovieView* view, const QString& file)
    {
        for (const DeviceMovieFile& seen : view->grid()->selectedMovieFiles(true)) {
            if (seen.path == file)
                return seen;
        }
        return DeviceMovieFile();
    }

    // Selects the movies of the files as a user does and presses Import
    // Selected; returns when the queue has recorded the import's end.
    void importSelected(DeviceMovieView* view, const QStringList& files)
    {
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
        const QStringList paths = model->selectedUriList({}, true);
        view->grid()->clearSelection();
        for (const QString& file : files) {
            QVERIFY2(paths.contains(file), qPrintable(file));
            view->grid()->selectionModel()->select(model->index(paths.indexOf(file), 0), QItemSelectionModel::Select);
        }
        QCOMPARE(view->grid()->selectedUriList(false), files);
        auto* button = view->findChild<QPushButton*>(QStringLiteral("mImportSelectedButton"));
        QVERIFY(button && button->isEnabled());
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
    }

    // The MD5 of the file's first 10,000,000 bytes as lower-case hex.
    static QString signatureOfFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(QCryptographicHash::hash(file.read(10000000), QCryptographicHash::Md5).toHex());
    }

    // The signature the movie's side-car records.
    QString sideCarSignature(const VObject* movie) const
    {
        QDirIterator it(path("library/Mirrowscape-Data/XMP"), {QStringLiteral("*.xmp")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader xml(&file);
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement
                    && xml.attributes().value(QStringLiteral("uid")) == movie->uid())
                    return xml.attributes().value(QStringLiteral("md5")).toString();
            }
        }
        return QStringLiteral("(no side-car)");
    }

    // Other bytes at the end of the movie's media data (its last frame),
    // with the file's size and modification time kept: it still opens as
    // the same movie, but its signature is another.
    static bool changeBytesKeepingSizeAndTime(const QString& path)
    {
        const QDateTime modified = QFileInfo(path).lastModified();
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        const QByteArray bytes = file.readAll();
        qint64 at = 0;
        qint64 mediaEnd = -1;
        while (at + 8 <= bytes.size()) {
            qint64 size = qFromBigEndian<quint32>(bytes.constData() + at);
            if (size == 1 && at + 16 <= bytes.size())
                size = qint64(qFromBigEndian<quint64>(bytes.constData() + at + 8));
            else if (size == 0)
                size = bytes.size() - at;
            if (size < 8)
                return false;
            if (bytes.mid(at + 4, 4) == "mdat") {
                mediaEnd = at + size;
                break;
            }
            at += size;
        }
        if (mediaEnd < at + 20 || mediaEnd > bytes.size())
            return false;
        QByteArray tail = bytes.mid(mediaEnd - 4, 4);
        for (char& c : tail)
            c = char(~c);
        return file.seek(mediaEnd - 4) && file.write(tail) == tail.size() && file.flush()
            && file.setFileTime(modified, QFileDevice::FileModificationTime);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        // Clips are written by the engine.
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(writeFile(path("app.ini"), "[General]\nTravlenHostname=host.example\n"));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path("app.ini"), qApp);

        // A camera whose mount path lies deeper than three components.
        const QString volumes = path("media/user");
        mCardPath = volumes + QStringLiteral("/CAM");
        QVERIFY(writeFile(mCardPath + "/volume.ini", "label=CAM\nvid=0D64\npid=1900\n"));
        QVERIFY(writeFile(mCardPath + "/FW_RTC.txt", "FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:1111\r\n"));
        for (int i = 0; i < 3; ++i) {
            mCardMovies << mCardPath + QStringLiteral("/DCIM/100MEDIA/MOV%1.MOV").arg(i);
            QDir().mkpath(QFileInfo(mCardMovies.last()).absolutePath());
            QVERIFY(MediaFixtures::makeVideo(mCardMovies.last(), 40 + i));
        }
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(volumes));
        CameraList::getCameraList()->init();
        qunsetenv("MIRROWSCAPE_FAKE_VOLUMES");
        QCOMPARE(CameraList::getCameraList()->count(), 1);
        QCOMPARE(QDir::cleanPath(CameraList::getCameraList()->cameraAtIndex(0)->mRootPath), mCardPath);

        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            if (auto* complete = qobject_cast<ImportCompleteWindow*>(request.dialog)) {
                ++mCompleteWindows;
                if (mBeforeDelete)
                    mBeforeDelete(complete);
                complete->onDeleteOriginalClicked();
                return int(QDialog::Accepted);
            }
            if (auto* duplicate = qobject_cast<DuplicateMovieWindow*>(request.dialog)) {
                if (mOnDuplicate)
                    mOnDuplicate();
                if (mImportDuplicates)
                    duplicate->onImportClicked();
                return int(QDialog::Accepted);
            }
            mAsked << request.text;
            return int(QMessageBox::Ok);
        });
        mWindow = new ApplicationWindow();
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                                      QStringLiteral(":StyleSheets/stylesheet.qss"), kModuleTypes,
                                                      2));
        QVERIFY(QDir().mkpath(path("library")));
        QVERIFY(app->openObjectStore(path("library")));
        mainWidget = mWindow;
        mWindow->init();
        QVERIFY(LibraryLists::movies());
    }

    void cleanupTestCase()
    {
        // The window's tasks end before it goes.
        QTRY_VERIFY_WITH_TIMEOUT(!mWindow->isImporting(), 60000);
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        delete mWindow;
        mainWidget = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cameraViewImportAndDeletedOriginals()
    {
        LeftMenuWidget* menu = mWindow->menuWidget();
        MainStackedWidget* stack = mWindow->mainStackedWidget();
        QCOMPARE(menu->devicesItem()->childCount(), 1);
        QTreeWidgetItem* cameraItem = menu->devicesItem()->child(0);
        QCOMPARE(QDir::cleanPath(cameraItem->statusTip(0)), mCardPath);

        // Selecting the camera opens its view, and the scan fills it.
        clickItem(menu, cameraItem);
        QCOMPARE(QDir::cleanPath(mWindow->currentCameraPath()), mCardPath);
        auto* view = qobject_cast<DeviceMovieView*>(stack->view(MainViewDevices, cameraItem->statusTip(0), false));
        QVERIFY(view);
        QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(view));
        auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
        QVERIFY(model);
        QTRY_COMPARE_WITH_TIMEOUT(model->deviceMoviesCount(), 3, 30000);
        const QList<DevicesTask*> scans = mWindow->findChildren<DevicesTask*>();
        QCOMPARE(scans.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(scans.first()->isFinished(), 30000);

        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();

        // Another card put in at the same place after the scan, with another
        // recording under the name of the movie shown selected: Import
        // Selected imports nothing of it and says why.
        const QString otherCard = path("other card");
        QVERIFY(QDir().mkpath(otherCard + "/DCIM/100MEDIA"));
        QVERIFY(MediaFixtures::makeVideo(otherCard + "/DCIM/100MEDIA/MOV0.MOV", 55));
        QVERIFY(CardFixtures::swapCard(mCardPath, otherCard));
        QCOMPARE(view->grid()->selectedUriList(false), QStringList{mCardMovies.at(0)});
        auto* importSelected = view->findChild<QPushButton*>(QStringLiteral("mImportSelectedButton"));
        QVERIFY(importSelected && importSelected->isEnabled());
        mAsked.clear();
        importSelected->click();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QCOMPARE(queue->model()->tasks().last()->progressText(), QStringLiteral("Import failed"));
        QCOMPARE(queue->model()->tasks().last()->failureTexts(),
                 QStringList{"MOV0.MOV: the file on the camera is not the one that was chosen; was another memory "
                             "card put in?"});
        QCOMPARE(movies->objects().size(), before);
        QCOMPARE(mCompleteWindows, 0);
        queue->close();
        // The first card back in.
        QVERIFY(CardFixtures::swapCard(mCardPath, otherCard));
        mAsked.clear();

        // Import All imports the card; the completion's "Delete Originals"
        // removes the files from the card and their cells from the view.
        view->onImportAllClicked();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), 2, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QCOMPARE(movies->objects().size(), before + 3);
        QCOMPARE(mCompleteWindows, 1);
        for (const QString& file : mCardMovies)
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QCOMPARE(model->deviceMoviesCount(), 0);
        QVERIFY2(mAsked.isEmpty(), qPrintable(mAsked.join('\n')));

        // Away and back: the same view, no second scan.
        clickItem(menu, menu->moviesItem());
        QCOMPARE(int(stack->currentViewType()), int(MainViewMovies));
        QVERIFY(mWindow->currentCameraPath().isEmpty());
        clickItem(menu, cameraItem);
        QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(view));
        QCOMPARE(stack->view(MainViewDevices, cameraItem->statusTip(0), false), static_cast<VMainView*>(view));
        QCOMPARE(mWindow->findChildren<DevicesTask*>(), scans);
    }

    // A card of [good, cut short, good, good]: the good movies are imported,
    // the row and the completion name the broken file; the card is pulled
    // before "Delete Originals", which then writes nothing at its path.
    void brokenMovieOnACardPulledBeforeDeleting()
    {
        const QString card = path("card2");
        const QString folder = card + "/DCIM/100MEDIA";
        QVERIFY(QDir().mkpath(folder));
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            paths << folder + QStringLiteral("/GO%1.MOV").arg(i);
            QVERIFY(MediaFixtures::makeVideo(paths.last(), 30 + i));
        }
        QVERIFY(QFile::resize(paths.at(1), QFileInfo(paths.at(1)).size() / 2));

        QString heading;
        QString listed;
        mBeforeDelete = [&](ImportCompleteWindow* complete) {
            heading = complete->windowTitle();
            if (auto* list = complete->findChild<QLabel*>(QStringLiteral("failures")))
                listed = list->text();
            QVERIFY(QDir().rename(card, path("card2-pulled")));
        };
        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        const int windows = mCompleteWindows;
        importFromCameraToEnd(paths);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(movies->objects().size(), before + 3);
        QCOMPARE(mCompleteWindows, windows + 1);
        QCOMPARE(heading, QStringLiteral("Import Incomplete"));
        QCOMPARE(listed, QStringLiteral("GO1.MOV: the movie is damaged or incomplete"));
        Task* task = queue->model()->tasks().last();
        QCOMPARE(task->progressText(), QStringLiteral("Import incomplete: not all movies were imported."));
        QCOMPARE(task->failureTexts(), QStringList{listed});
        // The row stays in sight.
        QVERIFY(queue->isVisible());
        QCOMPARE(mAsked, QStringList{"The camera is no longer connected, so its movies were not deleted. Connect "
                                     "the camera again to delete them."});
        QVERIFY(!QFileInfo::exists(card));
        for (const QString& file : paths)
            QVERIFY(QFile::exists(path("card2-pulled/DCIM/100MEDIA/") + QFileInfo(file).fileName()));
        queue->close();
    }

    // The card is swapped for another of the same camera model while
    // "Import Complete" is open: the same path, the same file names, other
    // recordings. "Delete Originals" deletes, makes and touches nothing on
    // it and tells the user; the first card keeps its movies too.
    void anotherCardAtTheSamePathKeepsItsMovies()
    {
        const QString card = path("card3");
        const QString folder = card + "/DCIM/100MEDIA";
        QVERIFY(QDir().mkpath(folder));
        QStringList paths;
        for (int i = 1; i <= 2; ++i) {
            paths << folder + QStringLiteral("/FILE000%1.MOV").arg(i);
            // Lengths no other movie of these tests has: no duplicates.
            QVERIFY(MediaFixtures::makeVideo(paths.last(), 60 + i));
        }
        QStringList cardB;
        QStringList cardA;
        mBeforeDelete = [&](ImportCompleteWindow*) {
            QVERIFY(QDir().rename(card, path("card3-A")));
            QVERIFY(QDir().mkpath(folder));
            for (int i = 0; i < paths.size(); ++i)
                QVERIFY(MediaFixtures::makeVideo(paths.at(i), 70 + i));
            QVERIFY(writeFile(folder + "/FILE0001.THM", "thm of card B"));
            cardB = CardFixtures::snapshot(card);
            cardA = CardFixtures::snapshot(path("card3-A"));
        };
        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        const int windows = mCompleteWindows;
        importFromCameraToEnd(paths);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(movies->objects().size(), before + 2);
        QCOMPARE(mCompleteWindows, windows + 1);
        QVERIFY(!cardB.isEmpty());
        QCOMPARE(CardFixtures::snapshot(card), cardB);
        QCOMPARE(CardFixtures::snapshot(path("card3-A")), cardA);
        QCOMPARE(mAsked, QStringList{"The movies on the camera are not the ones that were imported, so they were not "
                                     "deleted. Was another memory card put in the camera?"});
    }

    // Import Selected (FILE0001), then Import All while it copies, and
    // "Delete Originals" at the first completion: the queued import passes
    // by FILE0001, whose movie is in the library, imports FILE0002 from the
    // card that is still there, and offers its original for deletion.
    void queuedImportGoesOnAfterDeleteOriginals()
    {
        const QString folder = mCardPath + "/DCIM/102MEDIA";
        QVERIFY(QDir().mkpath(folder));
        const QStringList paths{folder + "/FILE0001.MOV", folder + "/FILE0002.MOV"};
        // Lengths no other movie of these tests has: no duplicates.
        QVERIFY(MediaFixtures::makeVideo(paths.at(0), 90));
        QVERIFY(MediaFixtures::makeVideo(paths.at(1), 91));
        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        const int windows = mCompleteWindows;
        QStringList titles;
        struct Forget
        {
            std::function<void(ImportCompleteWindow*)>& hook;
            ~Forget() { hook = nullptr; }
        } forget{mBeforeDelete};
        mBeforeDelete = [&titles](ImportCompleteWindow* complete) { titles << complete->windowTitle(); };
        mAsked.clear();

        mWindow->importMovies({paths.at(0)}, true);
        // Queued behind the first, which is copying.
        mWindow->importMovies(paths, true);
        QCOMPARE(queue->model()->tasks().size() - queue->model()->finishedTaskCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 2, 60000);
        QTRY_VERIFY(!mWindow->isImporting());

        Task* second = queue->model()->tasks().last();
        QCOMPARE(second->progressText(), QStringLiteral("Import completed."));
        QCOMPARE(second->failureTexts(), QStringList());
        QCOMPARE(movies->objects().size(), before + 2);
        QCOMPARE(mCompleteWindows, windows + 2);
        QCOMPARE(titles, (QStringList{"Import Complete", "Import Complete"}));
        QVERIFY2(mAsked.isEmpty(), qPrintable(mAsked.join('\n')));
        for (const QString& path : paths)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        queue->close();
    }

    // An export to a drive that was removed: the queue's row says so and
    // why, and the window stays; a clip exported there tells the user.
    void failedExportsAreReported()
    {
        VMovieList* movies = LibraryLists::movies();
        auto* movie = qobject_cast<VMovie*>(movies->objects().first());
        QVERIFY(movie);
        const QString stick = path("stick");
        QVERIFY(QDir().mkpath(stick));
        QVERIFY(QDir(stick).removeRecursively());
        const QString reason = QStringLiteral("the folder %1 is no longer there; was the drive removed?")
                                   .arg(QDir::toNativeSeparators(stick));

        ImportTaskView* queue = mWindow->importTaskView();
        queue->close();
        const int finished = queue->model()->finishedTaskCount();
        mWindow->exportMovies({movie}, stick + "/export.mov", QString());
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        Task* task = queue->model()->tasks().last();
        QVERIFY(qobject_cast<ExportTask*>(task));
        QCOMPARE(task->progressText(), QStringLiteral("Export failed"));
        QCOMPARE(task->failureTexts(), QStringList{"export.mov: " + reason});
        QVERIFY(queue->isVisible());
        queue->close();

        // The clip, to a file in the removed folder.
        movie->setStartTimeOffset(1.0f);
        movie->setStopTimeOffset(2.0f);
        mWindow->menuWidget()->setCurrentItem(QStringLiteral("Movies"));
        mWindow->onSelectAll();
        VModalResponder::setFileResponder(
            [&](const VModalResponder::FileRequest&) { return QStringList{stick + "/clip.mov"}; });
        mAsked.clear();
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();
        QCOMPARE(mAsked.size(), 1);
        QVERIFY2(mAsked.first().startsWith(QStringLiteral("The clip could not be exported:\n")),
                 qPrintable(mAsked.first()));
        QVERIFY2(mAsked.first().contains(reason), qPrintable(mAsked.first()));
        QVERIFY(!QFileInfo::exists(stick));
    }

    // A camera movie with PCM sound and its GPS track, imported from the
    // card; its clip 0:02 to 0:08 exported with "Export Movie...": the row
    // says "Export completed." and the clip has the six fixes of its range,
    // timed from its start, for ffprobe and for the program's reader.
    void clipOfACameraMovieKeepsItsGpsTrack()
    {
        const QDateTime firstFix(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
        const QString original = path("card5/DCIM/100MEDIA/FILE0005.MOV");
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        QVERIFY(MediaFixtures::makeSoundVideo(original, 12, "pcm_s16le"));
        QVector<MediaFixtures::Sample> fixes;
        for (int i = 0; i < 12; ++i)
            fixes.append({MediaFixtures::rmc(firstFix.addSecs(i), 47.0 + 0.001 * i, 8.5), 1000});
        QVERIFY(MediaFixtures::addTextTrack(original, fixes, 1000));
        importFromCameraToEnd({original});
        if (QTest::currentTestFailed())
            return;
        auto* movie = qobject_cast<VMovie*>(LibraryLists::movies()->objectByPath(path("library/FILE0005.MOV")));
        QVERIFY(movie);

        // The import shows "Latest Import", which holds this movie alone.
        movie->setStartTimeOffset(2.0f);
        movie->setStopTimeOffset(8.0f);
        mWindow->onSelectAll();
        QList<VObject*> selected;
        mWindow->mainStackedWidget()->selectedObjects(selected, kObjectType_Movie);
        QCOMPARE(selected, QList<VObject*>{movie});
        const QString clip = path("exported/FILE0005.MOV");
        QVERIFY(QDir().mkpath(QFileInfo(clip).absolutePath()));
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) { return QStringList{clip}; });
        ImportTaskView* queue = mWindow->importTaskView();
        queue->close();
        const int finished = queue->model()->finishedTaskCount();
        QVERIFY(mWindow->ui().actionExportMovie->isEnabled());
        mWindow->ui().actionExportMovie->trigger();
        VModalResponder::clearFileResponder();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        movie->setStartTimeOffset(0.0f);
        movie->setStopTimeOffset(0.0f);

        Task* task = queue->model()->tasks().last();
        QVERIFY(qobject_cast<ExportTask*>(task));
        QCOMPARE(task->failureTexts(), QStringList());
        QCOMPARE(task->progressText(), QStringLiteral("Export completed."));
        QCOMPARE(MediaFixtures::probeStreams(clip),
                 (QStringList{"video h264", "audio pcm_s16le", "subtitle mov_text"}));
        const QVector<MediaFixtures::ProbedPacket> packets = MediaFixtures::probePackets(clip, "subtitle");
        QCOMPARE(packets.size(), 6);
        for (int i = 0; i < packets.size(); ++i)
            QVERIFY2(qAbs(packets.at(i).start - i) < 0.001 && qAbs(packets.at(i).duration - 1.0) < 0.001,
                     qPrintable(QStringLiteral("%1 %2").arg(packets.at(i).start).arg(packets.at(i).duration)));
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(clip));
        QVERIFY(media->open(clip, false));
        VGpsTrack track;
        QVERIFY(media->loadGpsTrack(&track));
        QVERIFY(media->close());
        QCOMPARE(track.count(), 6);
        for (int i = 0; i < track.count(); ++i) {
            QCOMPARE(track.at(i).dateTime(), firstFix.addSecs(2 + i));
            QCOMPARE(track.at(i).mediaTime().timeInMilliSeconds(), qint64(1000 * i));
        }
        queue->close();
    }

    // "Export Movie..." of a camera movie with a clip marked, onto its own
    // library file, "Replace" answered in the dialog, the path as stored,
    // through a link to the library folder and with "..": a box says why it
    // is refused and the dialog asks again; the clip then goes elsewhere.
    // The same target queued directly (as sharing or a session would) is
    // refused by the task. The movie's file stays byte for byte, in the
    // library and out of the trash, also after the folder is looked at.
    void exportOntoTheMoviesOwnFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("frames");
        int frames = 101;
        for (const char* name : {"OWN.MOV", "OWN.MP4"}) {
            for (const char* how : {"as stored", "through a link", "with .."})
                QTest::addRow("%s, %s", name, how) << QString::fromLatin1(name) << QString::fromLatin1(how)
                                                   << frames++;
        }
    }
    void exportOntoTheMoviesOwnFileIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, how);
        QFETCH(int, frames);
        const QString tag = QString::number(frames);
        const QString original = path("card-own" + tag + "/DCIM/100MEDIA/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        QVERIFY(MediaFixtures::makeVideo(original, frames));
        importFromCameraToEnd({original});
        if (QTest::currentTestFailed())
            return;
        VMovieList* movies = LibraryLists::movies();
        auto* movie = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(movie);
        QCOMPARE(QFileInfo(movie->path()).completeBaseName().left(3), QStringLiteral("OWN"));
        const QByteArray bytes = MediaFixtures::fileBytes(movie->path());
        const QString fileName = QFileInfo(movie->path()).fileName();

        QString own = movie->path();
        if (how == "through a link") {
            const QString link = path("library-link");
            QVERIFY(QFileInfo(link).isSymLink() || QFile::link(path("library"), link));
            own = link + "/" + fileName;
        } else if (how == "with ..") {
            QVERIFY(QDir().mkpath(path("library/sub")));
            own = path("library/sub/../") + fileName;
        }
        const QString elsewhere = path("exported-own" + tag + "/" + fileName);
        QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));

        movie->setStartTimeOffset(1.0f);
        movie->setStopTimeOffset(4.0f);
        mWindow->onSelectAll();
        QList<VObject*> selected;
        mWindow->mainStackedWidget()->selectedObjects(selected, kObjectType_Movie);
        QCOMPARE(selected, QList<VObject*>{movie});
        QStringList answers{own, elsewhere};
        int dialogs = 0;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) {
            ++dialogs;
            return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
        });
        ImportTaskView* queue = mWindow->importTaskView();
        queue->close();
        int finished = queue->model()->finishedTaskCount();
        mAsked.clear();
        mWindow->ui().actionExportMovie->trigger();
        VModalResponder::clearFileResponder();
        QCOMPARE(dialogs, 2);
        QCOMPARE(mAsked.size(), 1);
        QCOMPARE(mAsked.first(), QStringLiteral("\"%1\" is the movie's own file in the library. A movie cannot be "
                                                "exported onto itself; please choose another name or folder.")
                                     .arg(QDir::toNativeSeparators(own)));
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        Task* task = queue->model()->tasks().last();
        QVERIFY(qobject_cast<ExportTask*>(task));
        QCOMPARE(task->progressText(), QStringLiteral("Export completed."));
        QCOMPARE(MediaFixtures::probeStreams(elsewhere), QStringList{"video h264"});

        // Straight into the queue.
        finished = queue->model()->finishedTaskCount();
        mWindow->exportMovies({movie}, own, QString());
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        task = queue->model()->tasks().last();
        QCOMPARE(task->progressText(), QStringLiteral("Export failed"));
        QCOMPARE(task->failureTexts(),
                 QStringList{fileName + ": it is the movie's own file, which was left as it was"});
        queue->close();
        movie->setStartTimeOffset(0.0f);
        movie->setStopTimeOffset(0.0f);

        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
        movies->syncWithDirectory(path("library"));
        QCOMPARE(movies->objectByPath(movie->path()), static_cast<VObject*>(movie));
        QVERIFY(!movie->isDeleted());
        QCOMPARE(MediaFixtures::fileBytes(movie->path()), bytes);
    }

    // A camera movie whose library file is deleted outside the program goes
    // to the trash with its details. The same movie imported again from the
    // card ("+ Import" at the duplicate question), or another movie of the
    // same file name, becomes a movie of its own under the next free name:
    // in the movie list, not the trash, with its own name and length and no
    // clip. The trashed movie keeps its details.
    void importAfterTheLibraryFileWentMissing_data()
    {
        QTest::addColumn<bool>("sameMovie");
        QTest::addColumn<int>("frames");
        QTest::newRow("the same movie") << true << 111;
        QTest::newRow("another movie of the same name") << false << 113;
    }
    void importAfterTheLibraryFileWentMissing()
    {
        QFETCH(bool, sameMovie);
        QFETCH(int, frames);
        const QString base = "GONE" + QString::number(frames);
        const QString original = path("card-" + base + "/DCIM/100MEDIA/" + base + ".MOV");
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        QVERIFY(MediaFixtures::makeVideo(original, frames));
        const QByteArray recorded = MediaFixtures::fileBytes(original);
        importFromCameraToEnd({original});
        if (QTest::currentTestFailed())
            return;
        VMovieList* movies = LibraryLists::movies();
        auto* old = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(old);
        QCOMPARE(old->path(), path("library/" + base + ".MOV"));
        old->setName(QStringLiteral("Old caption"));
        old->setStartTimeOffset(1.0f);
        old->setStopTimeOffset(2.0f);
        old->setLength(98765, false);
        QVERIFY(old->save());

        QVERIFY(QFile::remove(old->path()));
        movies->syncWithDirectory(path("library"));
        QVERIFY(old->isDeleted());

        // The card again, with the same recording or another one.
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        if (sameMovie) {
            QFile card(original);
            QVERIFY(card.open(QIODevice::WriteOnly) && card.write(recorded) == recorded.size());
        } else {
            QVERIFY(MediaFixtures::makeVideo(original, frames + 1));
        }
        mImportDuplicates = true;
        importFromCameraToEnd({original});
        mImportDuplicates = false;
        if (QTest::currentTestFailed())
            return;
        Task* task = mWindow->importTaskView()->model()->tasks().last();
        QCOMPARE(task->progressText(), QStringLiteral("Import completed."));
        auto* fresh = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(fresh && fresh != old);
        QCOMPARE(fresh->path(), path("library/" + base + "-1.MOV"));
        QVERIFY(!fresh->isDeleted());
        QCOMPARE(fresh->name(), base + "-1");
        QVERIFY(!fresh->hasOffsetSegment());
        const qint64 length = qint64(sameMovie ? frames : frames + 1) * 100;
        QVERIFY2(qAbs(fresh->lengthInMilliSeconds() - length) <= 100,
                 qPrintable(QString::number(fresh->lengthInMilliSeconds())));
        QVERIFY(movies->filter(QStringLiteral("deleted"), QString()).contains(old));
        QVERIFY(!movies->filter(QStringLiteral("deleted"), QString()).contains(fresh));
        QCOMPARE(old->name(), QStringLiteral("Old caption"));
        QVERIFY(old->isDeleted());

        // The folder looked at again: nothing changes hands.
        movies->syncWithDirectory(path("library"));
        QVERIFY(!fresh->isDeleted());
        QVERIFY(old->isDeleted());
        mWindow->importTaskView()->close();
    }

    // "Export Vivazov..." of a clip that is whole, out of the library: a
    // clip of a movie recorded indoors (its GPS track holds void samples
    // only) carries no GPS track, and the last second of a movie with one fix
    // a second carries that second's fix; neither says it was not whole.
    void vivazovOfAWholeClipSaysNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("fix"); // second of the fix carried; -1 indoors
        QTest::newRow("recorded indoors") << "FILE0011.MOV" << 2.0f << -1;
        QTest::newRow("the last second") << "FILE0012.MOV" << 11.0f << 11;
    }
    void vivazovOfAWholeClipSaysNothing()
    {
        QFETCH(QString, name);
        QFETCH(float, start);
        QFETCH(int, fix);
        // Not the fixes of the earlier camera movie: the same bytes would be
        // taken for the same movie.
        const QDateTime firstFix(QDate(2024, 5, 18), QTime(9, 0, 0), Qt::UTC);
        const QString original = path("card-" + QFileInfo(name).completeBaseName() + "/DCIM/100MEDIA/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        QVERIFY(MediaFixtures::makeSoundVideo(original, 12, "pcm_s16le"));
        QVector<MediaFixtures::Sample> samples;
        for (int i = 0; i < 12; ++i) {
            samples.append({fix < 0 ? MediaFixtures::withChecksum("GPRMC,,V,,,,,,,,,,N")
                                    : MediaFixtures::rmc(firstFix.addSecs(i), 47.0 + 0.001 * i, 8.5),
                            1000});
        }
        QVERIFY(MediaFixtures::addTextTrack(original, samples, 1000));
        importFromCameraToEnd({original});
        if (QTest::currentTestFailed())
            return;
        auto* movie = qobject_cast<VMovie*>(LibraryLists::movies()->objectByPath(path("library/" + name)));
        QVERIFY(movie);
        movie->setStartTimeOffset(start);
        movie->setStopTimeOffset(fix < 0 ? 8.0f : 12.0f);
        mWindow->onSelectAll();
        const QString clip = path("vivazov/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(clip).absolutePath()));
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) { return QStringList{clip}; });
        mAsked.clear();
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();
        movie->setStartTimeOffset(0.0f);
        movie->setStopTimeOffset(0.0f);

        QVERIFY2(mAsked.isEmpty(), qPrintable(mAsked.join('\n')));
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(clip));
        QVERIFY(media->open(clip, false));
        VGpsTrack track;
        const bool loaded = media->loadGpsTrack(&track);
        QVERIFY(media->close());
        if (fix < 0) {
            QCOMPARE(MediaFixtures::probeStreams(clip), (QStringList{"video h264", "audio pcm_s16le"}));
            QVERIFY(!loaded);
            return;
        }
        QCOMPARE(MediaFixtures::probeStreams(clip),
                 (QStringList{"video h264", "audio pcm_s16le", "subtitle mov_text"}));
        QCOMPARE(MediaFixtures::probePackets(clip, "subtitle").size(), 1);
        QVERIFY(loaded);
        QCOMPARE(track.count(), 1);
        QCOMPARE(track.at(0).dateTime(), firstFix.addSecs(fix));
        QCOMPARE(track.at(0).mediaTime().timeInMilliSeconds(), qint64(0));
    }

    // An export that failed, queued before an import that goes well: the
    // queue window stays once both are done, with the failed row in it.
    void aFailedTaskKeepsTheQueueWindowAfterLaterOnes()
    {
        VMovieList* movies = LibraryLists::movies();
        auto* movie = qobject_cast<VMovie*>(movies->objects().first());
        QVERIFY(movie);
        movie->setStartTimeOffset(0.0f);
        movie->setStopTimeOffset(0.0f);
        const QString stick = path("gone-stick");
        QVERIFY(!QFileInfo::exists(stick));
        const QString file = path("extra/after-the-failure.mov");
        QDir().mkpath(path("extra"));
        QVERIFY(MediaFixtures::makeVideo(file, 12));

        ImportTaskView* queue = mWindow->importTaskView();
        queue->close();
        const int finished = queue->model()->finishedTaskCount();
        mWindow->exportMovies({movie}, stick + "/export.mov", QString());
        mWindow->importMovies({file}, false);
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 2, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        const QList<Task*> tasks = queue->model()->tasks();
        QVERIFY(tasks.at(tasks.size() - 2)->hasFailures());
        QVERIFY(!tasks.last()->hasFailures());
        QVERIFY(queue->isVisible());
        queue->close();
    }

    // A clip written into the library folder whose details the library then
    // cannot save (a folder stands where its side-car goes): the user is
    // told so, with the file that was written.
    void clipTheLibraryCannotSaveIsReported()
    {
        VMovieList* movies = LibraryLists::movies();
        auto* movie = qobject_cast<VMovie*>(movies->objects().first());
        QVERIFY(movie);
        movie->setStartTimeOffset(1.0f);
        movie->setStopTimeOffset(2.0f);
        const QString clip = QFileInfo(movie->path()).absolutePath() + "/unsaved clip.mov";
        VMovie probe;
        probe.setPath(clip, false);
        probe.setMetadataDir(movie->metadataDir());
        const QString sideCar = probe.metadataPath(kMetadataType_Xmp, QString());
        QVERIFY(!sideCar.isEmpty());
        QVERIFY(QDir().mkpath(sideCar));

        mWindow->menuWidget()->setCurrentItem(QStringLiteral("Movies"));
        mWindow->onSelectAll();
        VModalResponder::setFileResponder(
            [&](const VModalResponder::FileRequest&) { return QStringList{clip}; });
        mAsked.clear();
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();
        QDir(sideCar).removeRecursively();

        QVERIFY(QFileInfo(clip).size() > 0);
        QCOMPARE(mAsked.size(), 1);
        QVERIFY2(mAsked.first().startsWith(QStringLiteral("The clip was written to %1, but the library could not "
                                                          "save its details:\n")
                                               .arg(QDir::toNativeSeparators(clip))),
                 qPrintable(mAsked.first()));
        QVERIFY2(mAsked.first().contains(QStringLiteral("the library could not save it")), qPrintable(mAsked.first()));
        // The folder's own sync lists the file it finds; the list settles
        // before the next test counts it.
        QTRY_VERIFY(movies->objectByPath(clip));
    }

    void quitDuringAnImportKeepsTheWindow()
    {
        const QString file = path("extra/quit.mov");
        QDir().mkpath(path("extra"));
        QVERIFY(MediaFixtures::makeVideo(file, 15));
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        mAsked.clear();
        mWindow->importMovies({file}, false);
        QVERIFY(mWindow->isImporting());
        QVERIFY(!mWindow->close());
        QVERIFY(mWindow->isVisible());
        QCOMPARE(mAsked, QStringList{kImportingText});
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
    }

    void clipIntoTheMoviesFolderWhileTheQueueImports()
    {
        VMovieList* movies = LibraryLists::movies();
        MainStackedWidget* stack = mWindow->mainStackedWidget();
        mWindow->menuWidget()->setCurrentItem(QStringLiteral("Movies"));
        QCOMPARE(int(stack->currentViewType()), int(MainViewMovies));
        // Whichever movie comes first has a clip.
        for (VObject* object : movies->objects()) {
            auto* movie = qobject_cast<VMovie*>(object);
            movie->setStartTimeOffset(1.0f);
            movie->setStopTimeOffset(3.0f);
        }
        mWindow->onSelectAll();

        QStringList queued;
        QDir().mkpath(path("extra"));
        for (int i = 0; i < 2; ++i) {
            queued << path(QStringLiteral("extra/queued%1.mov").arg(i));
            QVERIFY(MediaFixtures::makeVideo(queued.last(), 20 + i));
        }
        QString clipPath;
        int fileDialogs = 0;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            // The proposal, a free name in the movie's own folder, taken at
            // once; a second question is cancelled.
            if (fileDialogs++ > 0)
                return QStringList();
            clipPath = request.directory;
            return QStringList{request.directory};
        });
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        const int before = movies->objects().size();
        mAsked.clear();

        mWindow->importMovies({queued.at(0)}, false);
        mWindow->importMovies({queued.at(1)}, false);
        const QList<Task*> tasks = queue->model()->tasks();
        // A quit asked while the clip is written and imported is refused.
        bool quitAnswer = true;
        bool importingThen = false;
        QTimer::singleShot(0, mWindow, [&]() {
            importingThen = mWindow->isImporting();
            quitAnswer = mWindow->close();
        });
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();

        QCOMPARE(fileDialogs, 1);
        QVERIFY(importingThen);
        QVERIFY(!quitAnswer);
        QVERIFY(mWindow->isVisible());
        QCOMPARE(mAsked, QStringList{kImportingText});
        QVERIFY(!clipPath.isEmpty());
        QVERIFY2(QFile::exists(clipPath), qPrintable(clipPath));

        // Each queued task is recorded once, the clip beside the queue.
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 2, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QTRY_VERIFY(!queue->isVisible());
        for (Task* task : tasks)
            QVERIFY(task->isFinished());
        QCOMPARE(movies->objects().size(), before + 3);
        bool clipListed = false;
        for (VObject* object : movies->objects())
            clipListed = clipListed || QFileInfo(object->path()).fileName() == QFileInfo(clipPath).fileName();
        QVERIFY(clipListed);
    }

    // A movie that changed on the card after the camera's view listed it
    // (64 KiB more of it, written in place) is not taken as it was listed:
    // the row says it changed since, and the view lists the card again at
    // once, so the next Import Selected takes the file as it is now. Another
    // card put in at the same mount path is still refused as another card.
    // A file grown while the user was away is listed anew when the view is
    // shown again.
    void changedMovieIsImportedOnTheNextTry()
    {
        const QString card = path("media/user/CAM2");
        const QString folder = card + "/DCIM/100MEDIA";
        QVERIFY(writeFile(card + "/volume.ini", "label=CAM2\nvid=0D64\npid=1900\n"));
        QVERIFY(writeFile(card + "/FW_RTC.txt", "FW version:1900 V3.00\r\nCAMERA NAME:Beta\r\nCUID:2222\r\n"));
        QVERIFY(QDir().mkpath(folder));
        const QString grown = folder + "/GROW.MOV";
        const QString swapped = folder + "/SWAP.MOV";
        // Lengths no other movie of these tests has: no duplicates.
        QVERIFY(MediaFixtures::makeVideo(grown, 83));
        QVERIFY(MediaFixtures::makeVideo(swapped, 84));
        QTreeWidgetItem* cameraItem = nullptr;
        DeviceMovieView* view = openCameraView(card, 2, &cameraItem);
        QVERIFY(view);
        const QString viewName = cameraItem->statusTip(0);
        LeftMenuWidget* menu = mWindow->menuWidget();
        MainStackedWidget* stack = mWindow->mainStackedWidget();
        auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
        DevicesTask* firstScan = scansOf(viewName).first();

        const qint64 listedSize = QFileInfo(grown).size();
        QVERIFY(growInPlace(grown));
        QCOMPARE(QFileInfo(grown).size(), listedSize + 65536);
        QCOMPARE(listedFile(view, grown).size, listedSize);

        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        importSelected(view, {grown});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(queue->model()->tasks().last()->failureTexts(), QStringList{"GROW.MOV" + kChangedOnCard});
        QCOMPARE(movies->objects().size(), before);
        // Listed again at once, by a new scan: the file as it is now.
        waitForNewListing(view, firstScan, 2);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(listedFile(view, grown).size, listedSize + 65536);
        queue->close();

        // The next try imports it as it is now; "Delete Originals" takes it
        // from the card.
        const int windows = mCompleteWindows;
        importSelected(view, {grown});
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(queue->model()->tasks().last()->failureTexts().isEmpty(),
                 qPrintable(queue->model()->tasks().last()->failureTexts().join('\n')));
        QCOMPARE(movies->objects().size(), before + 1);
        QCOMPARE(mCompleteWindows, windows + 1);
        QVERIFY(!QFile::exists(grown));
        QCOMPARE(model->deviceMoviesCount(), 1);
        DevicesTask* secondScan = scansOf(viewName).first();

        // Another card put in at the same mount path, a movie of the same
        // name: refused as another card, and the list stays as it was.
        const QString otherCard = path("CAM2 other card");
        QVERIFY(QDir().mkpath(otherCard + "/DCIM/100MEDIA"));
        QVERIFY(MediaFixtures::makeVideo(otherCard + "/DCIM/100MEDIA/SWAP.MOV", 85));
        QVERIFY(CardFixtures::swapCard(card, otherCard));
        importSelected(view, {swapped});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(queue->model()->tasks().last()->failureTexts(),
                 QStringList{"SWAP.MOV: the file on the camera is not the one that was chosen; was another memory "
                             "card put in?"});
        QCOMPARE(movies->objects().size(), before + 1);
        QCOMPARE(scansOf(viewName), QList<DevicesTask*>{secondScan});
        queue->close();
        QVERIFY(CardFixtures::swapCard(card, otherCard));

        // Grown while the user was away: listed anew on coming back.
        const qint64 swappedSize = QFileInfo(swapped).size();
        clickItem(menu, menu->moviesItem());
        QVERIFY(growInPlace(swapped));
        clickItem(menu, cameraItem);
        QCOMPARE(stack->currentWidget(), static_cast<QWidget*>(view));
        waitForNewListing(view, secondScan, 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(listedFile(view, swapped).size, swappedSize + 65536);
    }

    // A movie of the card written anew after the listing (another
    // recording written elsewhere and renamed over it: a new file on the
    // same card). Import Selected of the second movie says it changed, the
    // view lists the card again with the user's choice still selected (not
    // the first movie), and the next Import Selected takes only that movie,
    // byte for byte as it is now. Such a file used to be refused as
    // "another memory card" on every try, and the list selected the first
    // movie once listed again.
    void rewrittenMovieIsImportedAsItIsNow()
    {
        const QString card = path("media/user/CAM4");
        const QString folder = card + "/DCIM/100MEDIA";
        QVERIFY(writeFile(card + "/volume.ini", "label=CAM4\nvid=0D64\npid=1900\n"));
        QVERIFY(writeFile(card + "/FW_RTC.txt", "FW version:1900 V3.00\r\nCAMERA NAME:Delta\r\nCUID:4444\r\n"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList files{folder + "/REW1.MOV", folder + "/REW2.MOV", folder + "/REW3.MOV"};
        // Lengths no other movie of these tests has: no duplicates.
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(MediaFixtures::makeVideo(files.at(i), 121 + i));
        QTreeWidgetItem* cameraItem = nullptr;
        DeviceMovieView* view = openCameraView(card, files.size(), &cameraItem);
        QVERIFY(view);
        const QString viewName = cameraItem->statusTip(0);
        auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
        DevicesTask* firstScan = scansOf(viewName).first();
        const QString chosen = files.at(1);
        view->grid()->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
        QCOMPARE(view->grid()->selectedUriList(false), QStringList{chosen});

        const QString written = path("REW2 written anew.MOV");
        QVERIFY(MediaFixtures::makeVideo(written, 131));
        const quint64 listedInode = listedFile(view, chosen).inode;
        QVERIFY(QFile::remove(chosen) && QFile::rename(written, chosen));
        QVERIFY(DeviceMovieFile::of(chosen).inode != listedInode);
        const QByteArray current = MediaFixtures::fileBytes(chosen);

        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        importSelected(view, {chosen});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(queue->model()->tasks().last()->failureTexts(), QStringList{"REW2.MOV" + kChangedOnCard});
        QCOMPARE(movies->objects().size(), before);
        waitForNewListing(view, firstScan, files.size());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(view->grid()->selectedUriList(false), QStringList{chosen});
        queue->close();

        // Import Selected as the view shows it after the new listing.
        auto* button = view->findChild<QPushButton*>(QStringLiteral("mImportSelectedButton"));
        QVERIFY(button && button->isEnabled());
        const int finished = queue->model()->finishedTaskCount();
        button->click();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QVERIFY2(queue->model()->tasks().last()->failureTexts().isEmpty(),
                 qPrintable(queue->model()->tasks().last()->failureTexts().join('\n')));
        QCOMPARE(movies->objects().size(), before + 1);
        auto* imported = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(imported);
        QCOMPARE(imported->originalPath(), chosen);
        QVERIFY(MediaFixtures::fileBytes(imported->path()) == current);
        QCOMPARE(imported->md5(), signatureOfFile(imported->path()));
        for (const QString& other : {files.at(0), files.at(2)})
            QVERIFY2(QFile::exists(other), qPrintable(other));
        queue->close();
    }

    // Import All of a card whose movie is already in the library: while
    // the "Duplicate Video" question is open the file is replaced by other
    // bytes under the same name. "+ Import" does not take them as the movie
    // asked about: a new file on the card is a changed file, and the same
    // file with other bytes of the same size and time changed while it was
    // imported. The next Import All takes the file as it is now, and every
    // library movie records the signature of its own file (the MD5 of its
    // first 10,000,000 bytes). The same for a file imported from disk.
    // Such files used to be copied with the signature of the file asked about.
    void duplicateReplacedWhileAskedIsNotTakenForIt_data()
    {
        QTest::addColumn<bool>("fromCard");
        QTest::addColumn<bool>("sameSizeAndTime");
        QTest::addColumn<QString>("failure");
        QTest::newRow("card, written anew") << true << false << "DUP.MOV" + kChangedOnCard;
        QTest::newRow("card, other bytes of the same size and time")
            << true << true << "DUP.MOV: the file changed while it was being imported; import it once more";
        QTest::newRow("disk, written anew")
            << false << false << "DUP.MOV: the file changed while it was being imported; import it once more";
    }
    void duplicateReplacedWhileAskedIsNotTakenForIt()
    {
        QFETCH(bool, fromCard);
        QFETCH(bool, sameSizeAndTime);
        QFETCH(QString, failure);
        static int round = 0;
        ++round;
        // The movie the library holds, from disk.
        const QString kept = path(QStringLiteral("dup%1/kept/DUP.MOV").arg(round));
        QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
        QVERIFY(MediaFixtures::makeVideo(kept, 140 + round));
        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        int finished = queue->model()->finishedTaskCount();
        mWindow->importMovies({kept}, false);
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QCOMPARE(movies->objects().size(), before + 1);

        // The same recording again, on a card or on disk.
        const QString card = path(QStringLiteral("media/user/DUP%1").arg(round));
        const QString original = fromCard ? card + "/DCIM/100MEDIA/DUP.MOV" : path(QStringLiteral("dup%1/DUP.MOV").arg(round));
        QVERIFY(QDir().mkpath(QFileInfo(original).absolutePath()));
        QVERIFY(QFile::copy(kept, original));
        DeviceMovieView* view = nullptr;
        if (fromCard) {
            QVERIFY(writeFile(card + "/volume.ini", "label=DUP\nvid=0D64\npid=1900\n"));
            QVERIFY(writeFile(card + "/FW_RTC.txt", "FW version:1900 V3.00\r\nCAMERA NAME:Dup\r\nCUID:5555\r\n"));
            view = openCameraView(card, 1, nullptr);
            QVERIFY(view);
        }

        // Replaced while the question is open.
        int asked = 0;
        mImportDuplicates = true;
        mOnDuplicate = [&] {
            ++asked;
            if (sameSizeAndTime) {
                QVERIFY(changeBytesKeepingSizeAndTime(original));
            } else {
                const QString written = original + ".new.MOV";
                QVERIFY(MediaFixtures::makeVideo(written, 150 + round));
                QVERIFY(QFile::remove(original) && QFile::rename(written, original));
            }
        };
        struct Forget
        {
            TestCameraWorkflow* test;
            ~Forget()
            {
                test->mImportDuplicates = false;
                test->mOnDuplicate = nullptr;
            }
        } forget{this};
        auto importOnce = [&] {
            const int done = queue->model()->finishedTaskCount();
            if (view)
                view->onImportAllClicked();
            else
                mWindow->importMovies({original}, false);
            QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), done + 1, 60000);
            QTRY_VERIFY(!mWindow->isImporting());
        };
        importOnce();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(asked, 1);
        QCOMPARE(queue->model()->tasks().last()->failureTexts(), QStringList{failure});
        QCOMPARE(movies->objects().size(), before + 1);
        const QByteArray current = MediaFixtures::fileBytes(original);

        // Taken as it is now on the next try: no longer a duplicate.
        if (view) {
            auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
            QTRY_VERIFY_WITH_TIMEOUT(!view->listsChangedFiles() && model->deviceMoviesCount() == 1, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(scansOf(view->objectName()).first()->isFinished(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QPushButton*>(QStringLiteral("mImportAllButton"))->isEnabled(),
                                     30000);
        }
        importOnce();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(asked, 1);
        QVERIFY2(queue->model()->tasks().last()->failureTexts().isEmpty(),
                 qPrintable(queue->model()->tasks().last()->failureTexts().join('\n')));
        QCOMPARE(movies->objects().size(), before + 2);
        auto* imported = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(imported);
        QVERIFY(MediaFixtures::fileBytes(imported->path()) == current);
        // Every movie of the recording's name, as listed and in its side-car.
        int checked = 0;
        for (VObject* object : movies->objects()) {
            if (!object->fileName().startsWith(QLatin1String("DUP")))
                continue;
            const QString signature = signatureOfFile(object->path());
            QVERIFY2(object->md5() == signature, qPrintable(object->path()));
            QVERIFY2(sideCarSignature(object) == signature, qPrintable(object->path()));
            ++checked;
        }
        QVERIFY(checked >= 2);
        queue->close();
    }

    // Import All of a card of two movies; the card is pulled, or another
    // card put in at its place, right after the first movie's bytes were
    // all copied. That copy was read whole from the file chosen: it is
    // imported, byte for byte, with the signature of its bytes. The second
    // movie is not, and its row says why: the camera went, or the file is
    // another card's. "Delete Originals" deletes nothing on either card.
    // Such a copy used to be deleted, and the user told that another memory
    // card was put in.
    void cardGoneRightAfterACopyKeepsIt_data()
    {
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("deleteAnswer");
        QTest::newRow("card pulled") << false
                                     << "the file could not be read from the camera; was the camera disconnected?"
                                     << "The camera is no longer connected, so its movies were not deleted. Connect "
                                        "the camera again to delete them.";
        QTest::newRow("another card put in")
            << true << "the file on the camera is not the one that was chosen; was another memory card put in?"
            << "The movies on the camera are not the ones that were imported, so they were not deleted. Was another "
               "memory card put in the camera?";
    }
    void cardGoneRightAfterACopyKeepsIt()
    {
        QFETCH(bool, swapped);
        QFETCH(QString, failure);
        QFETCH(QString, deleteAnswer);
        static int round = 0;
        ++round;
        const QString card = path(QStringLiteral("media/user/GONE%1").arg(round));
        const QString folder = card + "/DCIM/100MEDIA";
        QVERIFY(writeFile(card + "/volume.ini", "label=GONE\nvid=0D64\npid=1900\n"));
        QVERIFY(writeFile(card + "/FW_RTC.txt", "FW version:1900 V3.00\r\nCAMERA NAME:Gone\r\nCUID:6666\r\n"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList names{"GONE1.MOV", "GONE2.MOV"};
        QSet<qint64> sizes;
        for (int i = 0; i < names.size(); ++i) {
            // Lengths no other movie of these tests has: no duplicates.
            QVERIFY(MediaFixtures::makeVideo(folder + "/" + names.at(i), 160 + 10 * round + i));
            sizes << QFileInfo(folder + "/" + names.at(i)).size();
        }
        QCOMPARE(sizes.size(), names.size());
        DeviceMovieView* view = openCameraView(card, names.size(), nullptr);
        QVERIFY(view);
        // Where the card chosen is once it went; the other card's movies
        // have the same names and other recordings.
        const QString away = path(QStringLiteral("GONE%1 away").arg(round));
        if (swapped) {
            QVERIFY(QDir().mkpath(away + "/DCIM/100MEDIA"));
            for (int i = 0; i < names.size(); ++i)
                QVERIFY(MediaFixtures::makeVideo(away + "/DCIM/100MEDIA/" + names.at(i), 180 + 10 * round + i));
            for (const char* name : {"volume.ini", "FW_RTC.txt"})
                QVERIFY(QFile::copy(card + "/" + name, away + "/" + name));
        }
        const QStringList otherCard = swapped ? CardFixtures::snapshot(away) : QStringList();

        std::atomic<bool> gone{false};
        std::atomic<bool> moved{false};
        FileCopyWithProgress::setBlockWrittenHookForTesting([&](qint64 written) {
            if (sizes.contains(written) && !gone.exchange(true))
                moved = swapped ? CardFixtures::swapCard(card, away) : QDir().rename(card, away);
        });
        struct Unhook
        {
            ~Unhook() { FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr); }
        } unhook;
        VMovieList* movies = LibraryLists::movies();
        const int before = movies->objects().size();
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        const int windows = mCompleteWindows;
        mAsked.clear();
        view->onImportAllClicked();
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 1, 60000);
        QTRY_VERIFY(!mWindow->isImporting());
        QVERIFY(gone.load() && moved.load());

        QCOMPARE(movies->objects().size(), before + 1);
        auto* imported = qobject_cast<VMovie*>(movies->objects().last());
        QVERIFY(imported);
        const int first = names.indexOf(QFileInfo(imported->originalPath()).fileName());
        QVERIFY2(first >= 0, qPrintable(imported->originalPath()));
        const QString chosen = away + "/DCIM/100MEDIA/" + names.at(first);
        QVERIFY(MediaFixtures::fileBytes(imported->path()) == MediaFixtures::fileBytes(chosen));
        QCOMPARE(imported->md5(), signatureOfFile(imported->path()));
        QCOMPARE(sideCarSignature(imported), imported->md5());
        Task* task = queue->model()->tasks().last();
        QCOMPARE(task->progressText(), QStringLiteral("Import incomplete: not all movies were imported."));
        QCOMPARE(task->failureTexts(), QStringList{names.at(1 - first) + ": " + failure});
        QCOMPARE(mCompleteWindows, windows + 1);
        QCOMPARE(mAsked, QStringList{deleteAnswer});
        for (const QString& name : names)
            QVERIFY2(QFile::exists(away + "/DCIM/100MEDIA/" + name), qPrintable(name));
        if (swapped)
            QCOMPARE(CardFixtures::snapshot(card), otherCard);
        queue->close();
    }

    void titleNamesHostAndSignedInUser()
    {
        VUser* user = mirrowscapeApp->user();
        user->setCredentials(QStringLiteral("u1"), QStringLiteral("me"), QStringLiteral("me@host.example"),
                             QStringLiteral("pw"), QString());
        mWindow->setAppWindowTitle();
        const QString title = QStringLiteral("Travlen Mirrowscape - host.example (me@host.example)");
        QCOMPARE(mWindow->windowTitle(), title);
        mWindow->setAppWindowTitle();
        QCOMPARE(mWindow->windowTitle(), title);
        user->signOut(QString());
        mWindow->setAppWindowTitle();
        QCOMPARE(mWindow->windowTitle(), QStringLiteral("Travlen Mirrowscape - host.example"));
    }
};

MW_APP_TEST_MAIN(TestCameraWorkflow)

#include "tst_camera_workflow.moc"
