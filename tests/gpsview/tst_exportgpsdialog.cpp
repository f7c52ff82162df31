/*
 * Tests the GPS export dialog by finding its widgets by object name, filling them in, and emitting
 * the buttons' released signal in place of a click. Every message box and file chooser the dialog
 * opens is answered through VModalResponder: init records each message's text and icon and answers
 * with mAnswer, which a test sets before pressing Export, and cleanup removes both responders. The
 * checks look at the files written into temporary folders, the dialog's result, the recorded
 * messages and the event tracker's GpsExportSaved_ and GpsExportCanceled counters, always as a
 * difference from the value read before. Tests that change user preferences, the current folder or
 * the application's style sheet set them again before they end.
 */
#include "GpsViewFixtures.h"
#include "MwTestSupport.h"

#include <ExportGpsDialog.h>
#include <MwContrast.h>
#include <UploadModule.h>
#include <UiStrings.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VGpsTrack.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VObjectMetadata.h>
#include <VStringUtils.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// A fix at one fixed time, speed and altitude, so that the written files depend only on the
// position and the status flag.
VGpsData fixAt(double latitude, double longitude, bool valid)
{
    VGpsData fix;
    fix.setDateTime(QDateTime(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC));
    fix.setLatitude(latitude);
    fix.setLongitude(longitude);
    fix.setSpeed(7.5);
    fix.setAltitude(410);
    fix.setStatusValid(valid);
    return fix;
}

// Three fixes with the middle one marked invalid, so an export of only the valid data writes two
// of them.
void fillTrack(VGpsTrack* track)
{
    track->append(fixAt(47.0, 8.0, true));
    track->append(fixAt(47.0003, 8.0002, false));
    track->append(fixAt(47.0006, 8.0004, true));
}

// An empty array when the file cannot be opened, so a missing file reads like an empty one.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops the whole run with the missing name when a widget is renamed, in place of a crash on a
// null pointer further on.
template <typename T>
T* child(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}
} // namespace

class TestExportGpsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each of its data rows, so messages and icons seen hold
    // only that row's boxes.
    void init()
    {
        mMessages.clear();
        mIcons.clear();
        mAnswer = QMessageBox::Ok;
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            mMessages << request.text;
            // The standard icon, or the stop picture (50 by 50, no icon).
            auto* box = qobject_cast<QMessageBox*>(request.dialog);
            // Records "stop" for a box with no standard icon and a 50 by 50 picture, the number of
            // the standard icon otherwise, and "no box" when the request carries no QMessageBox.
            mIcons << (!box ? QStringLiteral("no box")
                            : box->iconPixmap().size() == QSize(50, 50) && box->icon() == QMessageBox::NoIcon
                                ? QStringLiteral("stop")
                                : QString::number(box->icon()));
            // Every box gets the same answer: Ok by default, or what the test put into mAnswer.
            return mAnswer;
        });
        // mDir lives as long as the test object and holds the movie paths of all tests.
        QVERIFY(mDir.isValid());
    }

    // Removes the responders so no box outside these tests is answered by a closure over this
    // object.
    void cleanup()
    {
        VModalResponder::clearResponder();
        VModalResponder::clearFileResponder();
    }

    // Format indices 0 to 3 are GPX, CSV, NMEA and text. The CSV name cuts at the first dot:
    // "a.b.mov" gives "a.csv", while GPX gives "a.b-GPS-Data.gpx".
    void suggestedNames_data()
    {
        QTest::addColumn<QString>("movieFile");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("gpx") << "FILE0001.MOV" << 0 << "FILE0001-GPS-Data.gpx";
        QTest::newRow("csv") << "FILE0001.MOV" << 1 << "FILE0001-GPS-Data.csv";
        QTest::newRow("nmea") << "FILE0001.MOV" << 2 << "FILE0001-GPS-Data.nmea";
        QTest::newRow("txt") << "FILE0001.MOV" << 3 << "FILE0001-GPS-Data.txt";
        QTest::newRow("two dots, gpx") << "a.b.mov" << 0 << "a.b-GPS-Data.gpx";
        QTest::newRow("two dots, csv cuts at the first dot") << "a.b.mov" << 1 << "a.csv";
    }

    void suggestedNames()
    {
        QFETCH(QString, movieFile);
        QFETCH(int, format);
        QFETCH(QString, name);
        VMovie movie;
        movie.setPath(mDir.filePath(movieFile), false);
        ExportGpsDialog dialog("Travlen", &movie);
        auto* combo = child<QComboBox>(dialog, "mFormatComboBox");
        QCOMPARE(combo->count(), 4);
        // Changing the format alone renames the suggested file, with no other input.
        combo->setCurrentIndex(format);
        QCOMPARE(child<QLineEdit>(dialog, "mFileNameEdit")->text(), name);
        QCOMPARE(child<QLineEdit>(dialog, "mPathEdit")->text(), dialog.suggestTargetPath());
        QCOMPARE(dialog.windowTitle(), QString("Travlen - Exporting GPS Data"));
    }

    void writtenFiles_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("formatName");
        // The typed name gets the format's extension unless it already ends in it with the same
        // case: "track.GPX" becomes "track.GPX.gpx", "track.csv" stays. formatName is the writer's
        // name for the format and the suffix of the saved counter; index 2 is "nmea-raw".
        QTest::newRow("gpx") << 0 << "track" << "track.gpx" << "gpx";
        QTest::newRow("extension in capitals") << 0 << "track.GPX" << "track.GPX.gpx" << "gpx";
        QTest::newRow("nmea") << 2 << "track" << "track.nmea" << "nmea-raw";
        QTest::newRow("csv kept") << 1 << "track.csv" << "track.csv" << "csv";
    }

    // The file written equals the track writer's own output for the same choices.
    void writtenFiles()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, formatName);
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        fillTrack(movie.gpsTrack(true));
        // Both the dialog's file and the reference are written in metric units; the preference is
        // set back to false at the end.
        VAppSettings::setUserPreferenceValue("metricUnits", true);

        ExportGpsDialog dialog("Travlen", &movie);
        child<QComboBox>(dialog, "mFormatComboBox")->setCurrentIndex(format);
        child<QLineEdit>(dialog, "mFileNameEdit")->setText(typed);
        QTemporaryDir out;
        child<QLineEdit>(dialog, "mPathEdit")->setText(out.path());
        // With only valid fixes wanted, the invalid middle fix of fillTrack is left out.
        child<QCheckBox>(dialog, "mOnlyExportValidGpsDataCheckBox")->setChecked(true);
        const quint32 before = VEventTracker::instance()->counter("GpsExportSaved_" + formatName);
        // The released signal runs the export at once, so every check below sees its result.
        emit child<QPushButton>(dialog, "mExportButton")->released();

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Exactly one file, named as the row says, and no other file beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(mMessages, QStringList{TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded)});
        // A success with the information picture, not the stop picture.
        QCOMPARE(mIcons, QStringList{QString::number(QMessageBox::Information)});
        QCOMPARE(VEventTracker::instance()->counter("GpsExportSaved_" + formatName), before + 1);

        const QString reference = mDir.filePath("reference");
        // The reference is written by the track itself with these arguments; the dialog's file
        // must match it byte for byte.
        QVERIFY(movie.gpsTrack()->save(reference, movie.baseName(), formatName, true, true, true, 1.0, true, true,
                                       true, true, true, "png"));
        QCOMPARE(readBytes(out.filePath(written)), readBytes(reference));
        // Guards against a pass where both files are empty or both unreadable.
        QVERIFY(!readBytes(reference).isEmpty());
        VAppSettings::setUserPreferenceValue("metricUnits", false);
    }

    // The answer to the replace question: No keeps the file and the dialog open, Yes writes over
    // it.
    void existingFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("cancel") << int(QMessageBox::No) << false;
        QTest::newRow("replace") << int(QMessageBox::Yes) << true;
    }

    void existingFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        fillTrack(movie.gpsTrack(true));
        QTemporaryDir out;
        const QString target = out.filePath("track.gpx");
        // A file at the target before the export, whose bytes show whether it was replaced.
        QVERIFY(VStringUtils::writeStringToFile(target, "keep me"));

        ExportGpsDialog dialog("Travlen", &movie);
        child<QLineEdit>(dialog, "mFileNameEdit")->setText("track");
        child<QLineEdit>(dialog, "mPathEdit")->setText(out.path());
        const quint32 before = VEventTracker::instance()->counter("GpsExportSaved_gpx");
        mAnswer = answer;
        emit child<QPushButton>(dialog, "mExportButton")->released();

        // Only an export that wrote its file counts as saved.
        QCOMPARE(VEventTracker::instance()->counter("GpsExportSaved_gpx"), before + (replaced ? 1 : 0));
        QVERIFY(!mMessages.isEmpty());
        // The replace question always comes first; a replace then adds the success message as the
        // second one.
        QCOMPARE(mMessages.first(), QString("\"track.gpx\" already exists. Do you want to replace it?"));
        QCOMPARE(mIcons.first(), QString::number(QMessageBox::Question));
        if (replaced) {
            QVERIFY(readBytes(target).startsWith("<?xml"));
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(mMessages.size(), 2);
        } else {
            QCOMPARE(readBytes(target), QByteArray("keep me"));
            // A result of 0 means neither accepted nor rejected: the dialog was not closed.
            QCOMPARE(dialog.result(), 0); // still open
            QCOMPARE(mMessages.size(), 1);
        }
    }

    // The movie's own file (through a link named as a GPS file) or its GPS
    // track in the library (as the path reaches it, and with ".."): refused
    // with a message before any replace question, the dialog stays open and
    // the file keeps its bytes.
    void movieFilesAreRefused_data()
    {
        QTest::addColumn<QString>("target"); // "link", "track" or "track with .."
        QTest::newRow("the movie file through a link") << "link";
        QTest::newRow("its GPS track") << "track";
        QTest::newRow("its GPS track, with ..") << "track with ..";
    }

    // The movie's file and its track side-car get known bytes, and each target must leave them as
    // they are.
    void movieFilesAreRefused()
    {
        QFETCH(QString, target);
        QTemporaryDir library;
        const QString movieFile = library.filePath("FILE0001.MOV");
        QVERIFY(VStringUtils::writeStringToFile(movieFile, "movie bytes"));
        VMovie movie;
        movie.setPath(movieFile, false);
        // With the metadata folder here, the track side-car lies at
        // Mirrowscape-Data/GPS/FILE0001.nmea below the library.
        movie.setMetadataDir(library.filePath("Mirrowscape-Data"));
        fillTrack(movie.gpsTrack(true));
        VObjectMetadata* gps = movie.metadata(kMetadataType_Gps);
        QVERIFY(gps);
        const QString trackFile = gps->path(kMetadataPathType_Resource);
        QCOMPARE(trackFile, library.filePath("Mirrowscape-Data/GPS/FILE0001.nmea"));
        // The item makes no folder before a save: the track side-car's is
        // made here.
        QVERIFY(QDir().mkpath(QFileInfo(trackFile).absolutePath()));
        QVERIFY(VStringUtils::writeStringToFile(trackFile, "track bytes"));

        QTemporaryDir out;
        ExportGpsDialog dialog("Travlen", &movie);
        QString written;
        if (target == "link") {
            // A link named track.gpx that points at the movie file; the export would write through
            // it.
            QVERIFY(QFile::link(movieFile, out.filePath("track.gpx")));
            child<QLineEdit>(dialog, "mFileNameEdit")->setText("track");
            child<QLineEdit>(dialog, "mPathEdit")->setText(out.path());
            // The expected message names the path as typed, with the extension added, not the file
            // the link resolves to.
            written = QDir(out.path()).absoluteFilePath("track") + ".gpx";
        } else {
            // NMEA (index 2) with the movie's base name gives FILE0001.nmea, the side-car's own
            // name.
            child<QComboBox>(dialog, "mFormatComboBox")->setCurrentIndex(2);
            child<QLineEdit>(dialog, "mFileNameEdit")->setText("FILE0001");
            const QString folder = target == "track" ? library.filePath("Mirrowscape-Data/GPS")
                                                     : library.filePath("Mirrowscape-Data/XMP/../GPS");
            QVERIFY(QDir().mkpath(library.filePath("Mirrowscape-Data/XMP")));
            child<QLineEdit>(dialog, "mPathEdit")->setText(folder);
            written = QDir(folder).absoluteFilePath("FILE0001") + ".nmea";
        }
        // Yes would accept a replace question, so the single refusal message shows that the check
        // comes before any such question.
        mAnswer = QMessageBox::Yes;
        emit child<QPushButton>(dialog, "mExportButton")->released();

        QCOMPARE(mMessages, QStringList{ExportGpsDialog::movieFileMessage(written)});
        QCOMPARE(dialog.result(), 0); // still open
        QCOMPARE(readBytes(movieFile), QByteArray("movie bytes"));
        QCOMPARE(readBytes(trackFile), QByteArray("track bytes"));
    }

    // A movie without a track fails the export, but the check box state is kept.
    void onlyValidRememberedOnFailure()
    {
        // Set to true so the box starts checked and the test's unchecking is a change.
        VAppSettings::setUserPreferenceValue("gpsExportOnlyIncludeValid", true);
        VMovie movie;
        // No track is made for this movie, so the export fails.
        movie.setPath(mDir.filePath("FILE0002.MOV"), false);
        QTemporaryDir out;
        {
            ExportGpsDialog dialog("Travlen", &movie);
            QVERIFY(child<QCheckBox>(dialog, "mOnlyExportValidGpsDataCheckBox")->isChecked());
            child<QCheckBox>(dialog, "mOnlyExportValidGpsDataCheckBox")->setChecked(false);
            child<QLineEdit>(dialog, "mPathEdit")->setText(out.path());
            emit child<QPushButton>(dialog, "mExportButton")->released();
            QCOMPARE(mMessages, QStringList{failure(QStringLiteral("The movie has no GPS data."))});
            // The dialog closes as accepted after a failed export, not left open.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // Read with true as the default, so a value never stored would also fail here: the
        // unchecked box was stored though the export failed.
        QCOMPARE(VAppSettings::userPreferenceValue("gpsExportOnlyIncludeValid", true).toBool(), false);
        ExportGpsDialog again("Travlen", &movie);
        QVERIFY(!child<QCheckBox>(again, "mOnlyExportValidGpsDataCheckBox")->isChecked());
        // Sets the preference back for the tests that follow.
        VAppSettings::setUserPreferenceValue("gpsExportOnlyIncludeValid", true);
    }

    // The suggested folder is one that exists: the desktop folder, or the
    // home folder where there is no desktop folder. An export to it as
    // suggested succeeds.
    void suggestedFolderExists_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop folder") << true;
        QTest::newRow("no desktop folder") << false;
    }

    void suggestedFolderExists()
    {
        QFETCH(bool, desktop);
        // HOME and XDG_CONFIG_HOME point at a temporary folder while this test runs and are given
        // back when it ends.
        const GpsViewFixtures::TemporaryHome home(desktop);
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        fillTrack(movie.gpsTrack(true));
        QString suggested;
        {
            ExportGpsDialog dialog("Travlen", &movie);
            // The suggestion is read before the export, which then uses it unchanged.
            suggested = child<QLineEdit>(dialog, "mPathEdit")->text();
            emit child<QPushButton>(dialog, "mExportButton")->released();
        }
        QCOMPARE(suggested, home.folderThatIsThere());
        QCOMPARE(suggested.endsWith(QStringLiteral("/Desktop")), desktop);
        QCOMPARE(mMessages, QStringList{TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded)});
        QVERIFY(readBytes(QDir(suggested).filePath("FILE0001-GPS-Data.gpx")).startsWith("<?xml"));
    }

    // A failed export says what went wrong.
    void failureNamesItsCause_data()
    {
        QTest::addColumn<bool>("track");
        QTest::addColumn<QString>("folder"); // below the test's folder
        QTest::addColumn<QString>("cause"); // %1: the test's folder
        QTest::addColumn<bool>("timed"); // the track's fixes have a time
        // The missing folder is two levels deep; the test later checks that not even its first
        // level was made.
        QTest::newRow("missing folder") << true << "gone/deeper" << "The folder \"%1/gone/deeper\" does not exist."
                                        << true;
        QTest::newRow("a file, not a folder")
            << true << "plain.txt" << "The folder \"%1/plain.txt\" does not exist." << true;
        QTest::newRow("no track") << false << "" << "The movie has no GPS data." << true;
        QTest::newRow("file not writable")
            << true << ""
            << "The file \"%1/track.gpx\" could not be written. Please check that you may write into its folder "
               "and that the disk is not full."
            << true;
        // GPX holds no point without a time: an empty file is no export.
        QTest::newRow("no fix with a time")
            << true << "fresh" << "No point of the movie's GPS track has both a time and a position, which GPX needs."
            << false;
    }

    void failureNamesItsCause()
    {
        QFETCH(bool, track);
        QFETCH(QString, folder);
        QFETCH(QString, cause);
        QFETCH(bool, timed);
        QTemporaryDir out;
        // An empty folder for the row whose track has no times, checked empty at the end so that
        // the failed export leaves no empty file behind.
        QVERIFY(QDir(out.path()).mkdir("fresh"));
        QVERIFY(VStringUtils::writeStringToFile(out.filePath("plain.txt"), "text"));
        // A folder where the file should go: the write cannot replace it.
        QVERIFY(QDir(out.path()).mkdir("track.gpx"));
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        if (track)
            fillTrack(movie.gpsTrack(true));
        // Clears the time of every fix; only rows with a track reach this.
        if (!timed) {
            for (VGpsData& fix : movie.gpsTrack(true)->dataList())
                fix.setDateTime(QDateTime());
        }
        ExportGpsDialog dialog("Travlen", &movie);
        child<QLineEdit>(dialog, "mFileNameEdit")->setText("track");
        child<QLineEdit>(dialog, "mPathEdit")->setText(folder.isEmpty() ? out.path() : out.filePath(folder));
        mAnswer = QMessageBox::Yes; // replace what is there
        emit child<QPushButton>(dialog, "mExportButton")->released();
        QVERIFY(!mMessages.isEmpty());
        // The last message, since a replace question can come before the failure.
        QCOMPARE(mMessages.last(), failure(cause.arg(out.path())));
        QCOMPARE(mIcons.last(), QStringLiteral("stop"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // A failed export makes no folder: neither "gone" nor a file in "fresh".
        QVERIFY(!QFileInfo::exists(out.filePath("gone")));
        QVERIFY(QDir(out.filePath("fresh")).isEmpty());
    }

    // An export without a folder, or with one not named from the root, is
    // refused with a word and writes nothing: it used to write into the
    // folder the program runs in.
    void folderWithoutFullPathIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  ";
        QTest::newRow("relative") << "Desktop";
    }
    void folderWithoutFullPathIsRefused()
    {
        QFETCH(QString, typed);
        // The current folder becomes a temporary one with a Desktop folder, so a relative
        // "Desktop" would have somewhere to resolve to.
        QTemporaryDir cwd;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        QVERIFY(QDir(cwd.path()).mkdir("Desktop"));
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        fillTrack(movie.gpsTrack(true));
        ExportGpsDialog dialog("Travlen", &movie);
        // Shown so that isVisible can tell the dialog stayed open.
        dialog.show();
        child<QLineEdit>(dialog, "mFileNameEdit")->setText("track");
        child<QLineEdit>(dialog, "mPathEdit")->setText(typed);
        const quint32 counted = VEventTracker::instance()->counter("GpsExportSaved_gpx");
        emit child<QPushButton>(dialog, "mExportButton")->released();
        // The old folder is set back before the checks, so a failing check does not leave it
        // changed.
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(mMessages, QStringList{ExportGpsDialog::noFolderMessage()});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(VEventTracker::instance()->counter("GpsExportSaved_gpx"), counted);
        // Neither the current folder nor the Desktop folder under it got a file.
        QCOMPARE(QDir(cwd.path()).entryList(QDir::Files), QStringList());
        QVERIFY(QDir(cwd.filePath("Desktop")).isEmpty());
    }

    // The movie's title as the dialog draws it with the program's style
    // sheets (the upload window's white title shares its name): readable on
    // the dialog's background.
    void movieTitleIsReadable()
    {
        // Loads the program's resources, so that the style sheet can be read from its resource
        // path.
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss"))
                            + UploadModule(nullptr, nullptr).styleSheet());
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        movie.setName(QStringLiteral("Morning ride"));
        auto* dialog = new ExportGpsDialog("Travlen", &movie);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* title = child<QLabel>(*dialog, "mMovieTitleLabel");
        QCOMPARE(title->text(), QStringLiteral("Morning ride"));
        // The title is measured as drawn on screen, colours and background from the style sheets
        // included.
        const MwTest::TextContrast look = MwTest::measureText(MwTest::grabAsShown(title));
        qInfo("export dialog title: %s", qPrintable(look.describe()));
        MwTest::saveLook(dialog, QStringLiteral("export-gps-title"));
        // The dialog is deleted and the style sheet cleared before the last check, so a failure
        // leaves neither for later tests.
        delete dialog;
        qApp->setStyleSheet(QString());
        QVERIFY2(look.ratio >= 4.5, qPrintable(look.describe()));
    }

    // An export without a file name is refused with a word; the dialog
    // stays open, nothing is written and nothing counted as saved (it used
    // to close in silence, counted as a saved export).
    void emptyFileNameIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    // A blank-only name counts as empty.
    void emptyFileNameIsRefused()
    {
        QFETCH(QString, typed);
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        fillTrack(movie.gpsTrack(true));
        QTemporaryDir out;
        ExportGpsDialog dialog("Travlen", &movie);
        dialog.show();
        child<QLineEdit>(dialog, "mFileNameEdit")->setText(typed);
        child<QLineEdit>(dialog, "mPathEdit")->setText(out.path());
        const quint32 before = VEventTracker::instance()->counter("GpsExportSaved_gpx");
        emit child<QPushButton>(dialog, "mExportButton")->released();
        QCOMPARE(mMessages, QStringList{ExportGpsDialog::emptyFileNameMessage()});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(VEventTracker::instance()->counter("GpsExportSaved_gpx"), before);
        // Hidden files are listed too: the empty name with its extension would be ".gpx", a hidden
        // file.
        QVERIFY(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // With a name, the same dialog exports.
        mMessages.clear();
        // The same dialog, still open, exports once it has a name.
        child<QLineEdit>(dialog, "mFileNameEdit")->setText("named");
        emit child<QPushButton>(dialog, "mExportButton")->released();
        QCOMPARE(mMessages, QStringList{TravlenUiStrings::string(TravlenUiStrings::GpsExportSucceeded)});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(readBytes(out.filePath("named.gpx")).startsWith("<?xml"));
    }

    // The folder chooser starts in a folder that is there: the typed one, or
    // the nearest one above it (a chooser in a missing folder offers that
    // folder's name as the choice).
    void browseStartsInAFolderThatIsThere()
    {
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        QTemporaryDir out;
        ExportGpsDialog dialog("Travlen", &movie);
        QString started;
        // Records the chooser's start folder and chooses nothing.
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            started = request.directory;
            return QStringList();
        });
        auto* path = child<QLineEdit>(dialog, "mPathEdit");
        path->setText(out.path());
        emit child<QPushButton>(dialog, "mBrowseButton")->released();
        QCOMPARE(started, out.path());
        // A missing path two levels down starts the chooser in out.path(), the nearest folder
        // above it that is there.
        path->setText(out.filePath("gone/deeper"));
        emit child<QPushButton>(dialog, "mBrowseButton")->released();
        QCOMPARE(started, out.path());
        QCOMPARE(path->text(), out.filePath("gone/deeper")); // nothing chosen, nothing changed
        // An empty path starts the chooser in the suggested folder.
        path->clear();
        emit child<QPushButton>(dialog, "mBrowseButton")->released();
        QCOMPARE(started, dialog.suggestTargetPath());
    }

    void cancelAndBrowse()
    {
        VMovie movie;
        movie.setPath(mDir.filePath("FILE0001.MOV"), false);
        ExportGpsDialog dialog("Travlen", &movie);
        auto* path = child<QLineEdit>(dialog, "mPathEdit");
        // Taken by reference, so clearing the list below makes the next browse choose nothing.
        QStringList chosen{"/chosen/folder"};
        QString caption;
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            caption = request.caption;
            return chosen;
        });
        emit child<QPushButton>(dialog, "mBrowseButton")->released();
        QCOMPARE(path->text(), QString("/chosen/folder"));
        QCOMPARE(caption, QString("Export movie GPS"));
        chosen.clear();
        emit child<QPushButton>(dialog, "mBrowseButton")->released();
        // An empty choice leaves the typed path as it was.
        QCOMPARE(path->text(), QString("/chosen/folder"));

        const quint32 before = VEventTracker::instance()->counter("GpsExportCanceled");
        // Cancel rejects the dialog, counts once and shows no message.
        emit child<QPushButton>(dialog, "mGpsExportCancelButton")->released();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(VEventTracker::instance()->counter("GpsExportCanceled"), before + 1);
        QVERIFY(mMessages.isEmpty());
    }

private:
    // The general failure text, a blank line, then the cause.
    static QString failure(const QString& cause)
    {
        return TravlenUiStrings::string(TravlenUiStrings::GpsExportFailed) + QStringLiteral("\n\n") + cause;
    }

    // The folder for the movie paths of all tests, made with the test object.
    QTemporaryDir mDir;
    QStringList mMessages;
    QStringList mIcons;
    // The answer every box gets, which each test may change before pressing Export; init sets it
    // back to Ok.
    int mAnswer = QMessageBox::Ok;
};

MW_TEST_MAIN(TestExportGpsDialog)
#include "tst_exportgpsdialog.moc"
