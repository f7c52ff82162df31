/*
 * Checks the duplicate-movie and import-complete dialogs, and the deletion of a camera's original
 * movies, with Qt Test's data-driven slots. Each *_data slot fills a table, and the slot of the
 * same name runs once for each row it fetches. The tests build the dialogs directly and drive them
 * by finding buttons by their text and labels by their object name. They then check the status,
 * the titles, the wrapped failure lists and the paths carried by deleteOriginals. The deletion
 * tests lay out a card in a temporary directory and record the imported movies. They then rename,
 * replace, delete or remount that card before pressing Delete Originals, and compare the files
 * left and the messages in boxes.asked with the expected ones.
 */
#include "CardFixtures.h"
#include <DeviceMovie.h>
#include <DeviceMovieDeletion.h>
#include <DuplicateMovieWindow.h>
#include <ImportCompleteWindow.h>
#include <MwTestSupport.h>
#include <VModalResponder.h>
#include <VObjectMetadata.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

using namespace CardFixtures;

namespace
{
// Searches every descendant of parent and returns the first push button whose text matches
// exactly, or null when none does. Most callers click the result directly, so each one depends on
// the dialog having a button with exactly that text.
QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* candidate : parent->findChildren<QPushButton*>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}
} // namespace

class TestImportDialogs : public QObject
{
    Q_OBJECT

private:
    // Set only when initTestCase both unshared the mount namespace and made its mounts private;
    // the read-only card test skips without it.
    bool mPrivateMounts = false;

private slots:
    // The && short-circuits, so if unshare fails nothing is remounted and the flag stays false.
    // The recursive private remount of / keeps the tmpfs that is mounted later out of every other
    // mount namespace.
    void initTestCase()
    {
        // A mount namespace of this process's own, for a read-only card.
        mPrivateMounts =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    void duplicateAnswers_data()
    {
        // how is either "close" or the exact text of a dialog button; status is the status the
        // dialog must end with.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<bool>("status");
        // Closing the window gives a false status, whether the apply-to-all box is checked or not.
        QTest::newRow("close button, checked") << "close" << true << false;
        QTest::newRow("close button, unchecked") << "close" << false << false;
        QTest::newRow("import, checked") << "+ Import" << true << true;
        QTest::newRow("don't import, unchecked") << "+ Don't Import" << false << false;
    }

    void duplicateAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, applyToAll);
        QFETCH(bool, status);
        QPointer<DuplicateMovieWindow> dialog = new DuplicateMovieWindow;
        // For button rows the status is first set to the opposite of the expected value, so the
        // final comparison proves that the click set it. The close rows keep the dialog's initial
        // status.
        if (how != "close")
            dialog->setStatus(!status);
        dialog->show();
        // The box is set after show and before the dialog ends, so isApplyToAll must report this
        // value however the dialog is dismissed.
        dialog->findChild<QCheckBox*>("mImportApplyToAll")->setChecked(applyToAll);
        if (how == "close") {
            // The window's close button.
            QVERIFY(dialog->close());
        } else {
            QPushButton* clicked = button(dialog, how);
            QVERIFY(clicked);
            clicked->click();
        }
        // The QPointer is still live here: the dialog is hidden but not yet deleted, so its
        // answers can still be read.
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->status(), status);
        QCOMPARE(dialog->isApplyToAll(), applyToAll);
        // Deleted once control is back in the event loop.
        QTRY_VERIFY(!dialog);
    }

    void duplicateCaptionAndPictures_data()
    {
        QTest::addColumn<bool>("fromCamera");
        QTest::addColumn<QString>("caption");
        QTest::newRow("camera") << true << "On Camera";
        QTest::newRow("disk") << false << "On Disk";
    }

    // Each row gives the thumbnails one 120x80 picture and checks that the caption follows the
    // fromCamera flag.
    void duplicateCaptionAndPictures()
    {
        QFETCH(bool, fromCamera);
        QFETCH(QString, caption);
        DuplicateMovieWindow dialog;
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::red);
        dialog.setThumbnailImages(picture, fromCamera);
        QCOMPARE(dialog.findChild<QLabel*>("ONCAMERA")->text(), caption);
        for (const char* name : {"CAMERAMOVIE", "EXISTINGMOVIE"}) {
            const QLabel* label = dialog.findChild<QLabel*>(name);
            // Both thumbnail labels keep a fixed 180x110 size, while their pixmaps keep the
            // picture's own 120x80, so the picture is shown unscaled.
            QCOMPARE(label->size(), QSize(180, 110));
            QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), picture.size());
        }
        // Setting pictures alone leaves the status false.
        QVERIFY(!dialog.status());
    }

    void completeTitles_data()
    {
        QTest::addColumn<bool>("allImported");
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<QString>("title");
        // listed is the exact text the failures label must hold; an empty string means the label
        // must not exist.
        QTest::addColumn<QString>("listed");
        QTest::newRow("all") << true << QStringList() << "Import Complete" << QString();
        QTest::newRow("some") << false << QStringList() << "Import Incomplete" << QString();
        const QString broken = QStringLiteral("FILE0002.MOV: the movie is damaged or incomplete");
        QTest::newRow("a file failed") << false << QStringList{broken} << "Import Incomplete" << broken;
        // allImported is true here, yet any failure turns the title to Import Incomplete.
        QTest::newRow("failures make it incomplete")
            << true << QStringList{broken, "FILE0005.MOV: the file is empty"} << "Import Incomplete"
            << broken + "\nFILE0005.MOV: the file is empty";
        QStringList many;
        // Fourteen failures: the first twelve are listed whole and the other 14 - 12 = 2 are
        // counted in a closing "and 2 more" line.
        for (int i = 0; i < 14; ++i)
            many << QStringLiteral("F%1.MOV: the file could not be read from the camera; was the camera "
                                   "disconnected?")
                        .arg(i);
        QTest::newRow("a long list is cut")
            << false << many << "Import Incomplete" << QStringList(many.mid(0, 12)).join('\n') + "\nand 2 more";
        // Longer than the dialog's lines: it goes on, whole, on the next.
        const QString longName = QStringLiteral("holiday-on-the-coast-road-with-the-new-camera-FILE0003.MOV: the file "
                                                "could not be read from the camera; was the camera disconnected?");
        // A single reason too wide for one line must wrap between words rather than be elided.
        QTest::newRow("a reason wider than a line") << false << QStringList{longName} << "Import Incomplete"
                                                    << longName;
    }

    void completeTitles()
    {
        QFETCH(bool, allImported);
        QFETCH(QStringList, failures);
        QFETCH(QString, title);
        QFETCH(QString, listed);
        // The arguments are the parent, an empty movie list, allImported and the failure texts.
        ImportCompleteWindow dialog(nullptr, {}, allImported, failures);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.findChild<QLabel*>("heading")->text(), title);
        auto* list = dialog.findChild<QLabel*>("failures");
        // The failures label must exist exactly when the row expects listed text.
        QCOMPARE(list != nullptr, !listed.isEmpty());
        if (!list)
            return;
        // Every reason whole: nothing is shortened; a line wider than the
        // dialog's goes on, between words, on the next.
        QCOMPARE(list->text().replace('\n', ' '), QString(listed).replace('\n', ' '));
        const QStringList shown = list->text().split('\n');
        // Each shown line must fit within 560 pixels in the label's own font; the offending line
        // is printed on failure.
        for (const QString& line : shown)
            QVERIFY2(list->fontMetrics().horizontalAdvance(line) <= 560, qPrintable(line));
        // For the long reason, the 560-pixel limit forces at least one break.
        if (QByteArray(QTest::currentDataTag()) == "a reason wider than a line")
            QVERIFY(shown.size() > 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // After layout, the label must get at least its size hint and lie inside the dialog, so
        // that no text is clipped.
        QVERIFY(list->width() >= list->sizeHint().width());
        QVERIFY(list->height() >= list->sizeHint().height());
        QVERIFY(dialog.rect().contains(list->geometry()));
        // When MW_UI_SCREENSHOT is set, it is a file pattern with %1, filled with the data tag
        // with spaces turned into hyphens, e.g. "a long list is cut" gives "a-long-list-is-cut".
        const QString screenshot = qEnvironmentVariable("MW_UI_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            // Looked at by a person under a real X server.
            QCoreApplication::processEvents();
            QVERIFY(dialog.screen()->grabWindow(0).save(
                screenshot.arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))));
        }
    }

    // Imported movies that cannot be shown whole (a GPS track that cannot be
    // read) are named under a heading of their own: the import is complete.
    void completeNamesMoviesNotShownWhole()
    {
        const QString note = QStringLiteral("RIDE.MOV: its GPS track cannot be shown: The GPS track holds more than "
                                            "250000 data points; a movie holds at most 250000. The movie file keeps "
                                            "it.");
        // The fifth argument holds notes; there are no failures, so the import still counts as
        // complete.
        ImportCompleteWindow dialog(nullptr, {}, true, {}, {note});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Complete"));
        // Notes never create the failures label; they go to a label of their own, named notes.
        QVERIFY(!dialog.findChild<QLabel*>("failures"));
        auto* list = dialog.findChild<QLabel*>("notes");
        QVERIFY(list);
        QCOMPARE(list->text().replace('\n', ' '), note);
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        // The heading is found among the texts of all labels, so its object name does not matter.
        QVERIFY(texts.contains(QStringLiteral("These movies were imported, but not all of their data can be shown:")));
        const QString screenshot = qEnvironmentVariable("MW_UI_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCoreApplication::processEvents();
            // The pattern's %1 is filled with "notes" instead of a data tag.
            QVERIFY(dialog.screen()->grabWindow(0).save(screenshot.arg(QStringLiteral("notes"))));
        }
    }

    void keepOriginalsDeletesNothing()
    {
        QTemporaryDir card;
        const QString movie = card.filePath("DCIM/100MEDIA/FILE0001.MOV");
        QVERIFY(QDir().mkpath(card.filePath("DCIM/100MEDIA")));
        // makeCardMovie returns the side-car paths it made for the movie; each one is checked
        // below.
        const QStringList sideCars = makeCardMovie(movie);
        // The list comes from seen() while every file is still on the card.
        QPointer<ImportCompleteWindow> dialog = new ImportCompleteWindow(nullptr, seen({movie}), true);
        QSignalSpy deleted(dialog.data(), &ImportCompleteWindow::deleteOriginals);
        dialog->show();
        button(dialog, "Keep Originals")->click();
        // Keep Originals must not emit deleteOriginals at all, and every file must remain.
        QVERIFY(deleted.isEmpty());
        QVERIFY(QFile::exists(movie));
        QVERIFY(QFile::exists(card.filePath("DCIM/100MEDIA/FILE0001.THM")));
        for (const QString& file : sideCars)
            QVERIFY(QFile::exists(file));
        // The dialog deletes itself once the event loop runs.
        QTRY_VERIFY(!dialog);
    }

    // Same-named movies in two folders of the card: each deletion takes
    // its own movie's side-cars, never the other's.
    void deleteOriginalsTakesEachMoviesOwnFiles_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::newRow("101 only") << QStringList{"DCIM/101MEDIA/FILE0001.MOV"};
        QTest::newRow("100 then 101") << QStringList{"DCIM/100MEDIA/FILE0001.MOV", "DCIM/101MEDIA/FILE0001.MOV"};
    }

    // Both folders hold a FILE0001.MOV with its own THM and side-cars, so a deletion matched by
    // name alone would reach the wrong folder.
    void deleteOriginalsTakesEachMoviesOwnFiles()
    {
        QFETCH(QStringList, chosen);
        QTemporaryDir card;
        const QStringList folders{"DCIM/100MEDIA", "DCIM/101MEDIA"};
        QMap<QString, QStringList> sideCars;
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(card.filePath(folder)));
            sideCars.insert(folder, makeCardMovie(card.filePath(folder + "/FILE0001.MOV")));
            // Ensures the movie has side-cars; otherwise the per-folder existence checks below
            // would pass with nothing to check.
            QVERIFY(!sideCars.value(folder).isEmpty());
        }
        QStringList paths;
        for (const QString& relative : chosen)
            paths << card.filePath(relative);

        // Boxes is created before the click; its asked list must stay empty for a clean deletion.
        Boxes boxes;
        auto* dialog = new ImportCompleteWindow(nullptr, seen(paths), true);
        QSignalSpy deleted(dialog, &ImportCompleteWindow::deleteOriginals);
        button(dialog, "Delete Originals")->click();
        QCOMPARE(deleted.size(), 1);
        // The signal's first argument is the list of handled paths, in the order the movies were
        // given.
        QCOMPARE(deleted.first().first().toStringList(), paths);
        QVERIFY(boxes.asked.isEmpty());

        for (const QString& folder : folders) {
            // For the row "101 only", every file in 100MEDIA must stay and every file in 101MEDIA
            // must go.
            const bool gone = chosen.contains(folder + "/FILE0001.MOV");
            QCOMPARE(QFile::exists(card.filePath(folder + "/FILE0001.MOV")), !gone);
            QCOMPARE(QFile::exists(card.filePath(folder + "/FILE0001.THM")), !gone);
            for (const QString& file : sideCars.value(folder))
                QCOMPARE(QFile::exists(file), !gone);
        }
    }

    // The card left after the import: nothing is made or removed at its
    // path, whatever is there now, and the user is told why.
    void deleteOriginalsAfterTheCameraWent_data()
    {
        QTest::addColumn<bool>("mountPointStays");
        QTest::newRow("volume folder gone") << false;
        QTest::newRow("empty mount point left") << true;
    }

    void deleteOriginalsAfterTheCameraWent()
    {
        QFETCH(bool, mountPointStays);
        QTemporaryDir base;
        const QString card = base.filePath("CAM");
        const QStringList paths{card + "/DCIM/100MEDIA/FILE0001.MOV", card + "/DCIM/100MEDIA/FILE0002.MOV"};
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        for (const QString& path : paths)
            makeCardMovie(path);
        // Recorded while the card is present, before it is pulled.
        const QList<DeviceMovieFile> imported = seen(paths);
        // Pulled out: the card's files go with it.
        QVERIFY(QDir().rename(card, base.filePath("pulled")));
        // An empty folder left at the card's old path stands for a mount point that outlives the
        // card.
        if (mountPointStays)
            QVERIFY(QDir().mkpath(card));

        Boxes boxes;
        auto* dialog = new ImportCompleteWindow(nullptr, imported, true);
        QSignalSpy deleted(dialog, &ImportCompleteWindow::deleteOriginals);
        button(dialog, "Delete Originals")->click();
        // Exactly one message, which explains that nothing was deleted.
        QCOMPARE(boxes.asked, QStringList{"Camera not connected | The camera is no longer connected, so its movies "
                                          "were not deleted. Connect the camera again to delete them."});
        QCOMPARE(deleted.size(), 1);
        // deleteOriginals is still emitted once, with an empty list of handled paths.
        QVERIFY(deleted.first().first().toStringList().isEmpty());
        if (mountPointStays)
            QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        else
            QVERIFY(!QFileInfo::exists(card));
        // The pulled card keeps both movies.
        for (const QString& path : paths)
            QVERIFY(QFile::exists(base.filePath("pulled/DCIM/100MEDIA/") + QFileInfo(path).fileName()));
    }

    // A movie removed from the card by other means: its remaining files go,
    // and the missing one is no error.
    void deleteOriginalsOfAMovieAlreadyGone()
    {
        QTemporaryDir card;
        const QString movie = card.filePath("DCIM/100MEDIA/FILE0001.MOV");
        QVERIFY(QDir().mkpath(card.filePath("DCIM/100MEDIA")));
        const QStringList sideCars = makeCardMovie(movie);
        const QList<DeviceMovieFile> imported = seen({movie});
        // The movie is removed after it was recorded as imported and before deletion, so only its
        // THM and side-cars remain.
        QVERIFY(QFile::remove(movie));

        Boxes boxes;
        auto* dialog = new ImportCompleteWindow(nullptr, imported, true);
        QSignalSpy deleted(dialog, &ImportCompleteWindow::deleteOriginals);
        button(dialog, "Delete Originals")->click();
        // A missing movie raises no message; any collected messages are printed on failure.
        QVERIFY2(boxes.asked.isEmpty(), qPrintable(boxes.asked.join('\n')));
        // The movie that was already gone still counts as handled.
        QCOMPARE(deleted.first().first().toStringList(), QStringList{movie});
        QVERIFY(!QFile::exists(card.filePath("DCIM/100MEDIA/FILE0001.THM")));
        for (const QString& file : sideCars)
            QVERIFY(!QFile::exists(file));
    }

    // Another card of the same camera model put in while the dialog was
    // open: the same mount path and the same names, but other recordings.
    // Nothing on it is deleted, made or touched, and the user is told.
    void deleteOriginalsOfAnotherCardKeepsEveryByte_data()
    {
        // otherBytes is card B's content; otherTime gives B's movies a fixed modification time;
        // dataFolder chooses whether B's movies get side-cars; handled lists the paths that must
        // be reported.
        QTest::addColumn<QByteArray>("otherBytes");
        QTest::addColumn<bool>("otherTime");
        QTest::addColumn<bool>("dataFolder");
        QTest::addColumn<QStringList>("handled");
        QTest::newRow("other recordings, with side-cars") << QByteArray("another recording") << false << true
                                                           << QStringList();
        // Named for a size like card A's, so the differing modification time is what must tell the
        // cards apart.
        QTest::newRow("same size, other time") << QByteArray("MOVIE") << true << true << QStringList();
        // FILE0002 is not on the other card: it is gone already, and no data
        // folder is made to look for its side-cars.
        QTest::newRow("fewer movies, no data folder")
            << QByteArray("another recording") << false << false << QStringList{"DCIM/100MEDIA/FILE0002.MOV"};
    }

    void deleteOriginalsOfAnotherCardKeepsEveryByte()
    {
        QFETCH(QByteArray, otherBytes);
        QFETCH(bool, otherTime);
        QFETCH(bool, dataFolder);
        QFETCH(QStringList, handled);
        QTemporaryDir base;
        const QString card = base.filePath("CAM");
        const QString folder = card + "/DCIM/100MEDIA";
        const QStringList paths{folder + "/FILE0001.MOV", folder + "/FILE0002.MOV"};
        QVERIFY(QDir().mkpath(folder));
        for (const QString& path : paths)
            makeCardMovie(path);
        const QList<DeviceMovieFile> imported = seen(paths);

        // Card A out, card B in at the same mount path.
        QVERIFY(QDir().rename(card, base.filePath("card-A")));
        QVERIFY(QDir().mkpath(folder));
        // With a non-empty handled list, only FILE0001 is written on card B, so FILE0002 counts as
        // already gone and is the one path reported.
        const QStringList onB = handled.isEmpty() ? paths : QStringList{paths.first()};
        for (const QString& path : onB) {
            // With dataFolder set, makeCardMovie writes the movie and its side-cars; without it,
            // only the movie and a hand-written THM exist, so no data folder is present.
            if (dataFolder) {
                makeCardMovie(path, otherBytes);
            } else {
                QVERIFY(writeBytes(path, otherBytes));
                QVERIFY(writeBytes(QString(path).replace(".MOV", ".THM"), "thm of B"));
            }
            if (otherTime) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Moves B's movie to a fixed modification time, unlike the time the import
                // recorded.
                QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC),
                                         QFileDevice::FileModificationTime));
            }
        }
        // Snapshots of both cards, compared after the click, prove that not a byte was deleted,
        // made or touched on either card.
        const QStringList before = snapshot(card);
        const QStringList cardA = snapshot(base.filePath("card-A"));

        Boxes boxes;
        auto* dialog = new ImportCompleteWindow(nullptr, imported, true);
        QSignalSpy deleted(dialog, &ImportCompleteWindow::deleteOriginals);
        // Shown and exposed first, so the deletion runs from a visible dialog.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        button(dialog, "Delete Originals")->click();
        QCOMPARE(boxes.asked, QStringList{"Other movies on the camera | The movies on the camera are not the ones "
                                          "that were imported, so they were not deleted. Was another memory card "
                                          "put in the camera?"});
        QCOMPARE(snapshot(card), before);
        QCOMPARE(snapshot(base.filePath("card-A")), cardA);
        QCOMPARE(deleted.size(), 1);
        QStringList handledPaths;
        for (const QString& relative : handled)
            handledPaths << card + "/" + relative;
        // The handled paths are the row's relative paths placed under the card's mount path.
        QCOMPARE(deleted.first().first().toStringList(), handledPaths);
    }

    // The card changed under the dialog: a movie the same as the one
    // imported (the same bytes, size and time) is deleted, another is left.
    // The message says what was deleted and what was left.
    void deletionTellsWhatWasDeletedAndWhatWasLeft_data()
    {
        // states gives each movie's fate on card B: "same", "other" or "gone". origin is the
        // deletion origin cast to int for the table. asked holds the expected messages, and
        // deletedNames the file names that must be reported as deleted.
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("origin");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("deletedNames");
        const QString swapped = "Other movies on the camera | The movies on the camera are not the ones that were "
                                "imported, so they were not deleted. Was another memory card put in the camera?";
        QTest::newRow("none deleted") << QStringList{"other", "other"} << int(DeletingImportedOriginals)
                                      << QStringList{swapped} << QStringList();
        QTest::newRow("some deleted")
            << QStringList{"same", "other"} << int(DeletingImportedOriginals)
            << QStringList{"Other movies on the camera | Some of the movies on the camera are not the ones that were "
                           "imported, so they were not deleted. Was another memory card put in the camera?\n\n"
                           "Deleted from the camera:\nFILE0001.MOV\n\nLeft on the camera:\nFILE0002.MOV"}
            << QStringList{"FILE0001.MOV"};
        QTest::newRow("all deleted") << QStringList{"same", "same"} << int(DeletingImportedOriginals) << QStringList()
                                     << QStringList{"FILE0001.MOV", "FILE0002.MOV"};
        // Three movies with DeletingShownMovies: the message speaks of the movies shown rather
        // than those imported.
        QTest::newRow("some deleted, from the camera's view")
            << QStringList{"other", "same", "other"} << int(DeletingShownMovies)
            << QStringList{"Other movies on the camera | Some of the movies on the camera are not the ones shown, so "
                           "they were not deleted. Was another memory card put in the camera?\n\n"
                           "Deleted from the camera:\nFILE0002.MOV\n\nLeft on the camera:\nFILE0001.MOV\nFILE0003.MOV"}
            << QStringList{"FILE0002.MOV"};
        // A gone movie beside a matching one gives the camera-not-connected message, which lists
        // both what was deleted and what was not.
        QTest::newRow("some deleted, then the camera went")
            << QStringList{"same", "gone"} << int(DeletingImportedOriginals)
            << QStringList{"Camera not connected | The camera is no longer connected, so not all of its movies were "
                           "deleted. Connect the camera again to delete the others.\n\nDeleted from the camera:\n"
                           "FILE0001.MOV\n\nNot deleted:\nFILE0002.MOV"}
            << QStringList{"FILE0001.MOV"};
    }

    void deletionTellsWhatWasDeletedAndWhatWasLeft()
    {
        QFETCH(QStringList, states);
        QFETCH(int, origin);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, deletedNames);
        QTemporaryDir base;
        const QString card = base.filePath("CAM");
        // Each movie in a folder of its own, as the card's folders go one by one.
        QStringList paths;
        for (int i = 1; i <= states.size(); ++i) {
            // The same %1 fills the folder and the file name, e.g. i = 2 gives
            // /DCIM/102MEDIA/FILE0002.MOV.
            paths << card + QStringLiteral("/DCIM/10%1MEDIA/FILE000%1.MOV").arg(i);
            QVERIFY(QDir().mkpath(QFileInfo(paths.last()).absolutePath()));
            // Each recording has distinct bytes, e.g. "recording 2" for the second.
            makeCardMovie(paths.last(), "recording " + QByteArray::number(i));
        }
        const QList<DeviceMovieFile> imported = seen(paths);

        // Card A out, card B in at the same mount path.
        QVERIFY(QDir().rename(card, base.filePath("card-A")));
        // states is indexed from 0, so the matching recording is numbered i + 1.
        for (int i = 0; i < states.size(); ++i) {
            const QString& path = paths.at(i);
            // A gone movie is not recreated, nor is its folder.
            if (states.at(i) == "gone")
                continue;
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            const bool same = states.at(i) == "same";
            makeCardMovie(path, same ? "recording " + QByteArray::number(i + 1) : "another recording");
            // A "same" movie gets the recorded bytes back and the modification time the import
            // recorded, in milliseconds since the epoch, so its bytes, size and time all match.
            if (same) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(imported.at(i).modified),
                                         QFileDevice::FileModificationTime));
            }
        }

        Boxes boxes;
        // The deletion is called directly, with no dialog and no parent, and returns the handled
        // paths.
        const QStringList handled =
            deleteDeviceMoviesWithMessage(imported, DeviceMovieDeletionOrigin_t(origin), nullptr);
        QCOMPARE(boxes.asked, asked);
        QStringList handledNames;
        for (const QString& path : handled)
            handledNames << QFileInfo(path).fileName();
        QCOMPARE(handledNames, deletedNames);
        for (int i = 0; i < paths.size(); ++i) {
            const QString name = QFileInfo(paths.at(i)).fileName();
            // Only "other" movies keep their MOV and THM: "same" ones are deleted, and "gone" ones
            // never existed on card B.
            QCOMPARE(QFileInfo::exists(paths.at(i)), states.at(i) == "other");
            QCOMPARE(QFileInfo::exists(QString(paths.at(i)).replace(".MOV", ".THM")), states.at(i) == "other");
            // Card A keeps every movie.
            QVERIFY(QFileInfo::exists(QString(paths.at(i)).replace("/CAM/", "/card-A/")));
            // A name is reported as deleted exactly when its movie was the same as the imported
            // one.
            QCOMPARE(deletedNames.contains(name), states.at(i) == "same");
        }
    }

    void deleteOriginalsOnReadOnlyCardTellsOnce()
    {
        if (!mPrivateMounts)
            QSKIP("no private mount namespace here for a read-only card");
        QTemporaryDir base;
        const QString card = base.filePath("card");
        QVERIFY(QDir().mkpath(card));
        // A 1 MiB tmpfs is mounted over the card folder, writable while the movies are made.
        QVERIFY(::mount("tmpfs", card.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") == 0);
        QVERIFY(QDir().mkpath(card + "/DCIM/100MEDIA"));
        const QStringList paths{card + "/DCIM/100MEDIA/FILE0001.MOV", card + "/DCIM/100MEDIA/FILE0002.MOV"};
        for (const QString& path : paths)
            makeCardMovie(path);
        // The tmpfs is remounted read-only only after the movies exist, so each deletion fails.
        QVERIFY(::mount("tmpfs", card.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0);

        Boxes boxes;
        auto* dialog = new ImportCompleteWindow(nullptr, seen(paths), true);
        QSignalSpy deleted(dialog, &ImportCompleteWindow::deleteOriginals);
        button(dialog, "Delete Originals")->click();
        QCOMPARE(boxes.asked,
                 QStringList{"Error deleting file(s) | Cannot delete the file(s). Is the memory card write-protected?"});
        QCOMPARE(deleted.size(), 1);
        // Both paths are still reported as handled, though neither file was deleted.
        QCOMPARE(deleted.first().first().toStringList(), paths);
        for (const QString& path : paths)
            QVERIFY(QFile::exists(path));
        // Unmounting leaves the card folder empty, so the temporary directory can remove it.
        QVERIFY(::umount(card.toLocal8Bit().constData()) == 0);
    }
};

MW_TEST_MAIN(TestImportDialogs)
#include "tst_importdialogs.moc"
