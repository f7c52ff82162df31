// The main window with the program's application object and library store:
// the exports that write where the user says (Export Movie..., Export
// Vivazov..., Export GPS Data...) never write over a file that the library
// holds, however the path reaches it, also when the file comes there only
// after the export was queued; a free path outside the library is still
// written.

#include "AppTestMain.h"

#include <ApplicationWindow.h>
#include <ExportGpsDialog.h>
#include <ExportTask.h>
#include <FileCopyWithProgress.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LibraryLists.h>
#include <MainStackedWidget.h>
#include <MediaFixtures.h>
#include <MovieInterface.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <UiStrings.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectListModel.h>
#include <VObjectStoreModule.h>

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>

#include <unistd.h>

namespace
{
const char* const kModuleTypes[] = {VObjectStoreModule::kModuleType, UploadModule::kModuleType};

const QString kLibraryReason = QStringLiteral("it is a file of the movie library, which was left as it was");

// The box that refuses an export of a movie onto path, a file the library holds.
QString libraryRefusal(const QString& path)
{
    return QStringLiteral("\"%1\" is a file of the movie library. Exporting there would replace it; please choose "
                          "another name or folder.")
        .arg(QDir::toNativeSeparators(path));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Twelve fixes a second apart from the latitude given.
QVector<MediaFixtures::Sample> fixes(double latitude)
{
    const QDateTime first(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < 12; ++i)
        samples.append({MediaFixtures::rmc(first.addSecs(i), latitude + 0.001 * i, 8.5), 1000});
    return samples;
}

// The rows of gpsbabel's reading of a GPX file; empty when it failed.
QList<QByteArray> gpsbabelRows(const QString& path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable("gpsbabel"),
                  {"-t", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "-"});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed().split('\n');
}
} // namespace

class TestExportTargets : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    ApplicationWindow* mWindow = nullptr;
    // Every box asked, as its text.
    QStringList mAsked;
    // What the GPS export dialog is made to do when it opens.
    std::function<void(ExportGpsDialog*)> mGpsDialog;

    QString path(const QString& relative) const { return mDir.filePath(relative); }
    QString library(const QString& relative) const { return mDir.filePath("library/" + relative); }

    VMovie* libraryMovie(const QString& name) const
    {
        return qobject_cast<VMovie*>(LibraryLists::movies()->objectByPath(library(name)));
    }

    // Every file of the library folder with a digest of its bytes, and every
    // movie listed with whether it is in the trash.
    QStringList librarySnapshot() const
    {
        QStringList lines;
        QDirIterator it(library(QString()), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            lines << QDir(library(QString())).relativeFilePath(file) + " "
                         + QCryptographicHash::hash(MediaFixtures::fileBytes(file), QCryptographicHash::Md5).toHex();
        }
        for (const VObject* object : LibraryLists::movies()->objects())
            lines << "listed " + object->path() + (object->isDeleted() ? " in the trash" : "");
        lines.sort();
        return lines;
    }

    // Selects exactly the movie in the Movies view.
    void select(VMovie* movie)
    {
        mWindow->openMainView(MainViewMovies, nullptr, nullptr);
        auto* view = qobject_cast<MovieView*>(mWindow->mainStackedWidget()->currentView());
        QVERIFY(view);
        VObjectListModel* model = view->grid()->objectModel();
        QItemSelectionModel* selection = view->grid()->selectionModel();
        selection->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->objectAt(row) == movie)
                selection->select(model->index(row, 0), QItemSelectionModel::Select);
        }
        QList<VObject*> selected;
        mWindow->mainStackedWidget()->selectedObjects(selected, kObjectType_Movie);
        QCOMPARE(selected, QList<VObject*>{movie});
    }

    // The last task of the queue once the queue has finished one more.
    Task* runQueuedToEnd(int finished)
    {
        ImportTaskView* queue = mWindow->importTaskView();
        if (!QTest::qWaitFor([&] { return queue->model()->finishedTaskCount() >= finished + 1; }, 60000))
            return nullptr;
        if (!QTest::qWaitFor([&] { return !mWindow->isImporting(); }, 60000))
            return nullptr;
        return queue->model()->tasks().last();
    }

    // Makes the target named by how; the path as the user gives it.
    QString target(const QString& how)
    {
        const QString links = path("links");
        QDir().mkpath(links);
        if (how == "another movie")
            return library("FILE0002.MOV");
        if (how == "another movie, through a link to it") {
            const QString link = links + "/FILE0002-link.MOV";
            QFile::remove(link);
            return QFile::link(library("FILE0002.MOV"), link) ? link : QString();
        }
        if (how == "another movie, through a link to the library") {
            const QString link = links + "/library";
            if (!QFileInfo(link).isSymLink() && !QFile::link(library(QString()), link))
                return QString();
            return link + "/FILE0002.MOV";
        }
        if (how == "another movie, through a link to a folder and ..") {
            // The system follows the link before it takes the "..": the
            // library folder, not the folder of the links.
            const QString link = links + "/datalink";
            if (!QFileInfo(link).isSymLink() && !QFile::link(library("Mirrowscape-Data"), link))
                return QString();
            return link + "/../FILE0002.MOV";
        }
        if (how == "another movie, with ..") {
            QDir().mkpath(library("sub"));
            return library("sub/../FILE0002.MOV");
        }
        if (how == "another movie, as a hard link") {
            const QString link = links + "/hard.MOV";
            QFile::remove(link);
            return ::link(QFile::encodeName(library("FILE0002.MOV")).constData(), QFile::encodeName(link).constData())
                           == 0
                       ? link
                       : QString();
        }
        if (how == "its side-car")
            return library("Mirrowscape-Data/XMP/FILE0002.xmp");
        if (how == "its GPS track")
            return library("Mirrowscape-Data/GPS/FILE0002.nmea");
        if (how == "a new name in the data folder")
            return library("Mirrowscape-Data/new.MOV");
        if (how == "a trashed movie whose file went missing")
            return library("GONE.MOV");
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        QVERIFY(writeFile(path("app.ini"), "[General]\nTravlenHostname=host.example\n"));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path("app.ini"), qApp);

        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            if (auto* dialog = qobject_cast<ExportGpsDialog*>(request.dialog)) {
                if (mGpsDialog)
                    mGpsDialog(dialog);
                return dialog->result();
            }
            mAsked << request.text;
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            return int(box && (box->standardButtons() & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        });
        mWindow = new ApplicationWindow();
        QVERIFY(mirrowscapeApp->initializeApplication(QStringLiteral("Travlen Mirrowscape"), mWindow,
                                                      QStringLiteral(":StyleSheets/stylesheet.qss"), kModuleTypes,
                                                      2));
        QVERIFY(QDir().mkpath(library(QString())));
        QVERIFY(app->openObjectStore(library(QString())));
        mainWidget = mWindow;
        mWindow->init();
        QVERIFY(LibraryLists::movies());

        // Two camera movies with sound and GPS tracks of their own, and one
        // whose file goes missing.
        QStringList sources;
        for (const auto& [name, latitude] : {std::make_pair("FILE0001.MOV", 47.0), std::make_pair("FILE0002.MOV", 30.0)}) {
            sources << path(QStringLiteral("sources/") + name);
            QVERIFY(QDir().mkpath(path("sources")));
            QVERIFY(MediaFixtures::makeSoundVideo(sources.last(), 12, "pcm_s16le"));
            QVERIFY(MediaFixtures::addTextTrack(sources.last(), fixes(latitude), 1000));
        }
        sources << path("sources/GONE.MOV");
        QVERIFY(MediaFixtures::makeVideo(sources.last(), 33));
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        QVERIFY(mWindow->importMovies(sources, false));
        Task* task = runQueuedToEnd(finished);
        QVERIFY(task);
        QCOMPARE(task->progressText(), QStringLiteral("Import completed."));
        queue->close();
        for (const char* name : {"FILE0001.MOV", "FILE0002.MOV", "GONE.MOV"})
            QVERIFY2(libraryMovie(QLatin1String(name)), name);
        QVERIFY(QFileInfo(library("Mirrowscape-Data/XMP/FILE0002.xmp")).isFile());
        QVERIFY(QFileInfo(library("Mirrowscape-Data/GPS/FILE0002.nmea")).isFile());

        // The file of GONE.MOV deleted outside the program: in the trash.
        QVERIFY(QFile::remove(library("GONE.MOV")));
        LibraryLists::movies()->syncWithDirectory(library(QString()));
        QVERIFY(libraryMovie("GONE.MOV")->isDeleted());
    }

    void cleanupTestCase()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!mWindow->isImporting(), 60000);
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
        delete mWindow;
        mainWidget = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanup()
    {
        FileCopyWithProgress::setBlockWrittenHookForTesting(nullptr);
        VModalResponder::clearFileResponder();
        mGpsDialog = nullptr;
        if (VMovie* movie = libraryMovie("FILE0001.MOV")) {
            movie->setStartTimeOffset(0.0f);
            movie->setStopTimeOffset(0.0f);
        }
    }

    // "Export Movie..." of FILE0001 (whole, or its clip 0:02 to 0:06) with
    // "Replace" answered onto a file the library holds: another movie's file
    // (as typed, through a link to it or to the library folder, with "..",
    // through a link to its data folder and "..", as another hard link of
    // it), its side-car or GPS track, a new name in the data folder, the
    // name of a movie in the trash whose file went missing. A box says why and the dialog asks again; the movie then goes
    // to a free path outside the library, which reads as a movie. The same
    // target queued directly (as sharing or a session would) fails with the
    // reason. Every file of the library keeps its bytes, every movie stays
    // listed as it was, also after the folder is looked at again.
    void exportMovieOntoALibraryFileIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("clip");
        for (const char* how :
             {"another movie", "another movie, through a link to it", "another movie, through a link to the library",
              "another movie, through a link to a folder and ..", "another movie, with ..", "another movie, as a hard link", "its side-car", "its GPS track",
              "a new name in the data folder", "a trashed movie whose file went missing"}) {
            for (bool clip : {false, true})
                QTest::addRow("%s, %s", how, clip ? "clip" : "whole") << QString::fromLatin1(how) << clip;
        }
    }
    void exportMovieOntoALibraryFileIsRefused()
    {
        QFETCH(QString, how);
        QFETCH(bool, clip);
        VMovie* movie = libraryMovie("FILE0001.MOV");
        QVERIFY(movie);
        if (clip) {
            movie->setStartTimeOffset(2.0f);
            movie->setStopTimeOffset(6.0f);
        }
        const QString held = target(how);
        QVERIFY(!held.isEmpty());
        const QStringList before = librarySnapshot();
        static int row = 0;
        const QString free = path(QStringLiteral("exported/%1.MOV").arg(++row));
        QVERIFY(QDir().mkpath(QFileInfo(free).absolutePath()));
        select(movie);
        if (QTest::currentTestFailed())
            return;

        QStringList answers{held, free};
        int dialogs = 0;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) {
            ++dialogs;
            return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
        });
        ImportTaskView* queue = mWindow->importTaskView();
        queue->close();
        int finished = queue->model()->finishedTaskCount();
        mAsked.clear();
        QVERIFY(mWindow->ui().actionExportMovie->isEnabled());
        mWindow->ui().actionExportMovie->trigger();
        QCOMPARE(dialogs, 2);
        QCOMPARE(mAsked, QStringList{libraryRefusal(held)});
        Task* task = runQueuedToEnd(finished);
        QVERIFY(task);
        QCOMPARE(task->failureTexts(), QStringList());
        QCOMPARE(task->progressText(), QStringLiteral("Export completed."));
        QCOMPARE(MediaFixtures::probeStreams(free), (QStringList{"video h264", "audio pcm_s16le", "subtitle mov_text"}));
        const double length = MediaFixtures::probeDuration(free);
        QVERIFY2(clip ? length < 6.0 : length > 11.0, qPrintable(QString::number(length)));

        // Straight into the queue.
        finished = queue->model()->finishedTaskCount();
        mWindow->exportMovies({movie}, held, QString());
        task = runQueuedToEnd(finished);
        QVERIFY(task);
        QCOMPARE(task->progressText(), QStringLiteral("Export failed"));
        QCOMPARE(task->failureTexts(), QStringList{QFileInfo(held).fileName() + ": " + kLibraryReason});
        queue->close();

        QCOMPARE(librarySnapshot(), before);
        LibraryLists::movies()->syncWithDirectory(library(QString()));
        QCOMPARE(librarySnapshot(), before);
        QVERIFY(libraryMovie("GONE.MOV")->isDeleted());
        QVERIFY(!libraryMovie("FILE0002.MOV")->isDeleted());
    }

    // An export to <library>/XCLIP.MOV queued while an import that
    // publishes XCLIP.MOV still copies: no question is asked (the name is
    // free then), and when the export's turn comes the imported movie is
    // the library's: the export fails with the reason, and the movie keeps
    // the bytes it was imported with.
    void exportQueuedBeforeAnImportPublishesItsName_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::newRow("whole") << false;
        QTest::newRow("clip") << true;
    }
    void exportQueuedBeforeAnImportPublishesItsName()
    {
        QFETCH(bool, clip);
        const QString name = clip ? "XCLIP.MOV" : "XWHOLE.MOV";
        const QString source = path("sources/pending/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(source).absolutePath()));
        // Lengths no other movie of these tests has: no duplicates.
        QVERIFY(MediaFixtures::makeVideo(source, clip ? 47 : 48));
        VMovie* movie = libraryMovie("FILE0001.MOV");
        QVERIFY(movie);
        if (clip) {
            movie->setStartTimeOffset(2.0f);
            movie->setStopTimeOffset(6.0f);
        }
        select(movie);
        if (QTest::currentTestFailed())
            return;

        // The import's copy waits after its first block until the export is queued.
        QSemaphore queued;
        std::atomic<bool> held{false};
        FileCopyWithProgress::setBlockWrittenHookForTesting([&](qint64) {
            if (!held.exchange(true))
                queued.acquire();
        });
        ImportTaskView* queue = mWindow->importTaskView();
        const int finished = queue->model()->finishedTaskCount();
        QVERIFY(mWindow->importMovies({source}, false));
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), 30000);
        QVERIFY(!QFileInfo::exists(library(name)));

        VModalResponder::setFileResponder(
            [&](const VModalResponder::FileRequest&) { return QStringList{library(name)}; });
        mAsked.clear();
        QVERIFY(mWindow->ui().actionExportMovie->isEnabled());
        mWindow->ui().actionExportMovie->trigger();
        QCOMPARE(mAsked, QStringList());
        QCOMPARE(queue->model()->tasks().size() - finished, 2);
        queued.release();

        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), finished + 2, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!mWindow->isImporting(), 60000);
        const QList<Task*> tasks = queue->model()->tasks();
        QCOMPARE(tasks.at(tasks.size() - 2)->progressText(), QStringLiteral("Import completed."));
        QVERIFY(qobject_cast<ExportTask*>(tasks.last()));
        QCOMPARE(tasks.last()->progressText(), QStringLiteral("Export failed"));
        QCOMPARE(tasks.last()->failureTexts(), QStringList{name + ": " + kLibraryReason});
        QCOMPARE(MediaFixtures::fileBytes(library(name)), MediaFixtures::fileBytes(source));
        VMovie* imported = libraryMovie(name);
        QVERIFY(imported);
        QVERIFY(!imported->isDeleted());
        queue->close();
    }

    // "Export GPS Data..." of FILE0001 into a file the library holds for
    // FILE0002 ("Replace" answered where asked): its GPS track (as typed,
    // through a link to the library folder, and named through a link to the
    // data folder and ".." that the system follows before the ".."), another
    // hard link of it, a link named as a GPX file to its side-car or to its
    // movie file. A box says
    // why and the dialog stays open; the track then goes to a free file,
    // which gpsbabel reads. FILE0002 keeps its track and every file of the
    // library its bytes.
    void gpsExportOntoALibraryFileIsRefused_data()
    {
        QTest::addColumn<QString>("folder"); // below the test's folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("link"); // below the library; empty: none
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("its GPS track") << "library/Mirrowscape-Data/GPS" << "FILE0002" << 2 << "" << false;
        QTest::newRow("its GPS track, through a link to the library")
            << "links/library/Mirrowscape-Data/GPS" << "FILE0002" << 2 << "" << false;
        QTest::newRow("its GPS track, with ..") << "library/Mirrowscape-Data/XMP/../GPS" << "FILE0002" << 2 << ""
                                                << false;
        QTest::newRow("its GPS track, named through a link to the data folder and ..")
            << "links" << "datalink/../Mirrowscape-Data/GPS/FILE0002" << 2 << "" << false;
        QTest::newRow("a hard link of its GPS track") << "links" << "track" << 2
                                                      << "Mirrowscape-Data/GPS/FILE0002.nmea" << true;
        QTest::newRow("a link to its side-car") << "links" << "sidecar" << 0 << "Mirrowscape-Data/XMP/FILE0002.xmp"
                                                << false;
        QTest::newRow("a link to its movie, as GPX") << "links" << "movie" << 0 << "FILE0002.MOV" << false;
    }
    void gpsExportOntoALibraryFileIsRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, link);
        QFETCH(bool, hardLink);
        QVERIFY(!target("another movie, through a link to the library").isEmpty());
        QVERIFY(!target("another movie, through a link to a folder and ..").isEmpty());
        const QString extension = format == 2 ? ".nmea" : ".gpx";
        const QString held = QDir(path(folder)).absoluteFilePath(name) + extension;
        if (!link.isEmpty()) {
            QFile::remove(held);
            if (hardLink)
                QCOMPARE(::link(QFile::encodeName(library(link)).constData(), QFile::encodeName(held).constData()), 0);
            else
                QVERIFY(QFile::link(library(link), held));
        }
        VMovie* movie = libraryMovie("FILE0001.MOV");
        QVERIFY(movie);
        select(movie);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = librarySnapshot();
        const QString free = path(QStringLiteral("gps-out/%1.gpx").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(path("gps-out")));

        QStringList refusals;
        mGpsDialog = [&](ExportGpsDialog* dialog) {
            dialog->findChild<QComboBox*>("mFormatComboBox")->setCurrentIndex(format);
            dialog->findChild<QLineEdit*>("mFileNameEdit")->setText(name);
            dialog->findChild<QLineEdit*>("mPathEdit")->setText(path(folder));
            emit dialog->findChild<QPushButton*>("mExportButton")->released();
            refusals = mAsked;
            if (dialog->result() == QDialog::Accepted)
                return;
            dialog->findChild<QComboBox*>("mFormatComboBox")->setCurrentIndex(0);
            dialog->findChild<QLineEdit*>("mFileNameEdit")->setText(QFileInfo(free).completeBaseName());
            dialog->findChild<QLineEdit*>("mPathEdit")->setText(path("gps-out"));
            emit dialog->findChild<QPushButton*>("mExportButton")->released();
        };
        mAsked.clear();
        mWindow->onExportMovieGPS();

        QCOMPARE(refusals, QStringList{ExportGpsDialog::libraryFileMessage(held)});
        QCOMPARE(mAsked.size(), 2);
        QCOMPARE(mAsked.last(), TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded));
        QCOMPARE(librarySnapshot(), before);
        if (QStandardPaths::findExecutable("gpsbabel").isEmpty())
            QSKIP("gpsbabel is not installed");
        const QList<QByteArray> rows = gpsbabelRows(free);
        QCOMPARE(rows.size(), 13);
        QVERIFY2(rows.at(1).contains("47.000"), rows.at(1).constData());
    }

    // "Export Vivazov..." of FILE0001's clip 0:02 to 0:06 onto a new name
    // the library holds (in its data folder, through a link to the library
    // folder, or a link left dangling at a movie in the trash whose file went
    // missing): a box says why and the dialog asks again; the clip then goes
    // to a free path outside the library. Every file of the library keeps
    // its bytes and every movie stays listed as it was.
    void vivazovOntoALibraryFileIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a new name in the data folder") << "a new name in the data folder";
        QTest::newRow("through a link to the library") << "through a link to the library";
        QTest::newRow("a link to a trashed movie whose file went missing") << "a link to a trashed movie";
    }
    void vivazovOntoALibraryFileIsRefused()
    {
        QFETCH(QString, how);
        QString held = target(how == "a new name in the data folder" ? how : "another movie, through a link to the library");
        QVERIFY(!held.isEmpty());
        if (how == "through a link to the library") {
            held = QFileInfo(held).absolutePath() + "/Mirrowscape-Data/GPS/clip.MOV";
        } else if (how == "a link to a trashed movie") {
            held = path("links/gone-link.MOV");
            QFile::remove(held);
            QVERIFY(QFile::link(library("GONE.MOV"), held));
        }
        VMovie* movie = libraryMovie("FILE0001.MOV");
        QVERIFY(movie);
        movie->setStartTimeOffset(2.0f);
        movie->setStopTimeOffset(6.0f);
        select(movie);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = librarySnapshot();
        const QString free = path(QStringLiteral("vivazov/%1.MOV").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(path("vivazov")));

        QStringList answers{held, free};
        int dialogs = 0;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest&) {
            ++dialogs;
            return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
        });
        mAsked.clear();
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();

        QCOMPARE(dialogs, 2);
        QCOMPARE(mAsked, QStringList{libraryRefusal(held)});
        QVERIFY(!QFileInfo(held).isFile());
        const double length = MediaFixtures::probeDuration(free);
        QVERIFY2(length > 0.0 && length < 6.0, qPrintable(QString::number(length)));
        QCOMPARE(librarySnapshot(), before);
        QVERIFY(libraryMovie("GONE.MOV")->isDeleted());
    }

    // "Export Vivazov..." of a clip that cannot be written (its movie's
    // file moved aside, a clip shorter than the engine writes), taking the
    // offered name in the library folder: the box says it could not be
    // exported, and the offered name leaves no file behind.
    void failedVivazovLeavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("stop");
        QTest::newRow("the movie's file moved aside") << "moved aside" << 2.0f << 6.0f;
        QTest::newRow("shorter than the engine writes") << "short" << 2.2f << 2.6f;
    }
    void failedVivazovLeavesNoFile()
    {
        QFETCH(QString, how);
        QFETCH(float, start);
        QFETCH(float, stop);
        VMovie* movie = libraryMovie("FILE0002.MOV");
        QVERIFY(movie);
        movie->setStartTimeOffset(start);
        movie->setStopTimeOffset(stop);
        select(movie);
        if (QTest::currentTestFailed())
            return;
        const QStringList files = QDir(library(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString aside = path("aside/FILE0002.MOV");
        QVERIFY(QDir().mkpath(path("aside")));

        QString offered;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            offered = request.directory;
            if (how == "moved aside")
                QDir().rename(movie->path(), aside);
            return QStringList{offered};
        });
        mAsked.clear();
        mWindow->onExportVivazov();
        VModalResponder::clearFileResponder();
        if (how == "moved aside") {
            QVERIFY(QDir().rename(aside, library("FILE0002.MOV")));
            LibraryLists::movies()->syncWithDirectory(library(QString()));
        }
        movie->setStartTimeOffset(0.0f);
        movie->setStopTimeOffset(0.0f);

        QCOMPARE(offered, library("FILE0002-1.MOV"));
        QCOMPARE(mAsked.size(), 1);
        QVERIFY2(mAsked.first().startsWith(QStringLiteral("The clip could not be exported:\n")),
                 qPrintable(mAsked.first()));
        QVERIFY(!QFileInfo::exists(offered));
        QCOMPARE(QDir(library(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), files);
        QVERIFY(!libraryMovie("FILE0002-1.MOV"));
        QVERIFY(!libraryMovie("FILE0002.MOV")->isDeleted());
    }
};

MW_APP_TEST_MAIN(TestExportTargets)
#include "tst_export_targets.moc"
