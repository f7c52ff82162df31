/*
 * Drives an InfoPaneWidget by selecting movies, events or nothing through a RecordingWindow, then
 * checks what the pane shows and when its edits are saved. Line edits save on Return, while the
 * story waits until the selection moves, the pane hides or the pane is destroyed. Edits that the
 * library cannot keep must be reported once and rolled back. CountingMovie replaces real writes
 * with a counter and a list of saved descriptions, and Fields finds the pane's child widgets by
 * object name. The pane is built apart from the window, yet selection goes only through the
 * window, which init installs as the global main widget for each test and cleanup removes.
 */
#include "RecordingWindow.h"

#include <InfoPaneWidget.h>
#include <MwTestSupport.h>
#include <MwUnwritableLibrary.h>
#include <VAppLocalizer.h>
#include <VApplication.h>
#include <VEvent.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace
{
// A movie that counts its saves instead of writing side-car files, and
// announces each as the real save does.
class CountingMovie : public VMovie
{
public:
    // Fills every field the pane shows with values built from the name, so tests can compare
    // directly. For "Ride" these are the file name "Ride.MP4", tags "tag", story "story of Ride"
    // and location "Somewhere".
    explicit CountingMovie(const QString& name)
    {
        setUid(name);
        setFileName(name + QStringLiteral(".MP4"));
        setName(name);
        setTags(QStringLiteral("tag"));
        setDescription(QStringLiteral("story of ") + name);
        setLocation(QStringLiteral("Somewhere"));
        setTimeStamp(QDateTime(QDate(2012, 3, 4), QTime(5, 6)), kTimestampField_Created);
    }
    // Counts the save and records the description at that moment. It fires the Saved update that
    // savedElsewhereRefreshes relies on for the pane to refresh, and returns true so no failure
    // path is taken.
    bool save() override
    {
        ++saves;
        savedDescriptions << description();
        fireUpdateSignal(kObjectListUpdate_Saved);
        return true;
    }
    // The pane's edits write the side-car XML alone.
    bool saveMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath) override
    {
        // Only XMP side-car writes are counted here; any other type or location goes to VMovie's
        // own implementation unchanged.
        if (type != kMetadataType_Xmp || location != kMetadataLocation_SideCar)
            return VMovie::saveMetadata(type, location, dirPath);
        ++saves;
        savedDescriptions << description();
        return true;
    }
    // Counts both save() calls and side-car writes, so one total shows how many times the pane
    // asked for a write.
    int saves = 0;
    // Holds the description at each counted write, in order, so the last entry shows what a
    // deferred story save actually wrote.
    QStringList savedDescriptions;
};

// Pointers to widgets owned by the pane; they are only valid while that pane lives.
struct Fields
{
    QLineEdit* caption;
    QLineEdit* fileName;
    QLineEdit* fileSize;
    QLineEdit* recorded;
    QLineEdit* vivazov;
    QLineEdit* tags;
    QTextEdit* story;
    QLineEdit* location;
    QLabel* title;
    QWidget* frame;
};

// Each widget is found by its object name, and the braced list follows the member order of Fields.
Fields fields(InfoPaneWidget& pane)
{
    auto edit = [&pane](const char* name) { return pane.findChild<QLineEdit*>(QLatin1String(name)); };
    return {edit("mCaptionLineEdit"),   edit("mFileNameLineEdit"), edit("mFileSizeLineEdit"),
            edit("mRecordedDateLineEdit"), edit("mVivazovLenghtLineEdit"), edit("mTagsLineEdit"),
            pane.findChild<QTextEdit*>(QStringLiteral("mStoryTextEdit")), edit("mLocationLineEdit"),
            pane.findChild<QLabel*>(QStringLiteral("mInfoPaneCaption")),
            pane.findChild<QWidget*>(QStringLiteral("mInfoPaneFormFrame"))};
}

// Keeps the previous value of the global mainWidget and points it at window for the scope's
// lifetime. The destructor body restores it before window itself is destroyed.
struct MainWindowScope
{
    MainWindowScope() : previous(mainWidget) { mainWidget = &window; }
    ~MainWindowScope() { mainWidget = previous; }
    RecordingWindow window;
    QWidget* previous;
};
} // namespace

// The information pane: what it shows for the selected movie or event, and
// when the edits are written into the movie and saved.
class TestInfoPane : public QObject
{
    Q_OBJECT

private:
    // Replaced in init and dropped in cleanup, so no selection or window state carries from one
    // test to the next.
    std::unique_ptr<MainWindowScope> mScope;

    // Selection always goes through the window's handler, never through the pane directly.
    void select(VObject* object) { mScope->window.onObjectSelected(object); }

private slots:
    void init() { mScope.reset(new MainWindowScope); }
    void cleanup() { mScope.reset(); }

    void showsTheSelectedMovie()
    {
        InfoPaneWidget pane;
        QCOMPARE(int(pane.type()), 2);
        QCOMPARE(pane.widget(), &pane);
        Fields f = fields(pane);
        // Before any selection, both the form frame and the caption label are hidden.
        QVERIFY(f.frame->isHidden());
        QVERIFY(f.title->isHidden());
        CountingMovie movie(QStringLiteral("Ride"));
        movie.setFileSize(123456);
        select(&movie);
        QVERIFY(!f.frame->isHidden());
        QCOMPARE(f.title->text(), QStringLiteral("MOVIE INFORMATION"));
        QCOMPARE(f.caption->text(), QStringLiteral("Ride"));
        QCOMPARE(f.fileName->text(), QStringLiteral("Ride.MP4"));
        QVERIFY(f.fileName->isReadOnly());
        QCOMPARE(f.recorded->text(), QDateTime(QDate(2012, 3, 4), QTime(5, 6))
                                         .toString(VAppLocalizer::dateTimeFormat(QLocale::ShortFormat)));
        QCOMPARE(f.tags->text(), QStringLiteral("tag"));
        QCOMPARE(f.story->toPlainText(), QStringLiteral("story of Ride"));
        QCOMPARE(f.location->text(), QStringLiteral("Somewhere"));
        // The file size was set to 123456, yet the test expects this field, like the Vivazov one,
        // to stay empty.
        QVERIFY(f.fileSize->text().isEmpty());
        QVERIFY(f.vivazov->text().isEmpty());
        QCOMPARE(movie.saves, 0);

        // An event: its title, the fields as they were.
        VEvent event;
        // An event changes only the caption label; the fields keep the movie's values, as the next
        // check on "Ride" shows.
        select(&event);
        QCOMPARE(f.title->text(), QStringLiteral("EVENT INFORMATION"));
        QCOMPARE(f.caption->text(), QStringLiteral("Ride"));
        QVERIFY(!f.frame->isHidden());
        // Selecting nothing hides the frame and caption again. Nothing was edited, so no save is
        // expected from any of these selection changes.
        select(nullptr);
        QVERIFY(f.frame->isHidden());
        QVERIFY(f.title->isHidden());
        QCOMPARE(movie.saves, 0);
    }

    // Rows: 47.5/8.25 is a valid position, 0/0 counts as no position, and latitude 95 lies outside
    // ±90.
    void locationIsFixedByAValidPosition_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("editable");
        QTest::newRow("valid") << 47.5 << 8.25 << false;
        QTest::newRow("none") << 0.0 << 0.0 << true;
        QTest::newRow("out of range") << 95.0 << 8.25 << true;
    }

    void locationIsFixedByAValidPosition()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, editable);
        InfoPaneWidget pane;
        CountingMovie movie(QStringLiteral("Ride"));
        movie.setLatitude(latitude);
        movie.setLongitude(longitude);
        // Confirms the movie's own validity rule matches each row, so the pane's enabled state is
        // tied to it: location is editable only without a valid position.
        QCOMPARE(movie.haveValidGeoLocation(), !editable);
        select(&movie);
        QCOMPARE(fields(pane).location->isEnabled(), editable);
    }

    void returnInALineSavesAtOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("caption") << QStringLiteral("mCaptionLineEdit");
        QTest::newRow("tags") << QStringLiteral("mTagsLineEdit");
        QTest::newRow("location") << QStringLiteral("mLocationLineEdit");
    }

    // Return in any of the three line edits writes the text into the matching movie property and
    // saves exactly once, while typing alone saves nothing.
    void returnInALineSavesAtOnce()
    {
        QFETCH(QString, field);
        InfoPaneWidget pane;
        CountingMovie movie(QStringLiteral("Ride"));
        select(&movie);
        auto* edit = pane.findChild<QLineEdit*>(field);
        // Selecting all first makes the typed keys replace "Ride", "tag" or "Somewhere" instead of
        // appending to them.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Evening"));
        QCOMPARE(movie.saves, 0);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(movie.saves, 1);
        // Maps the row's field name to the movie property it edits.
        const QString value = field == QLatin1String("mCaptionLineEdit") ? movie.name()
            : field == QLatin1String("mTagsLineEdit")                  ? movie.tags()
                                                                       : movie.location();
        QCOMPARE(value, QStringLiteral("Evening"));
        QCOMPARE(edit->text(), QStringLiteral("Evening"));
        // Nothing is pending: changing the selection saves nothing more.
        select(nullptr);
        QCOMPARE(movie.saves, 1);
    }

    void storyIsSavedLater_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("another movie") << QStringLiteral("another");
        QTest::newRow("nothing selected") << QStringLiteral("none");
        QTest::newRow("pane hidden") << QStringLiteral("hide");
        QTest::newRow("pane destroyed") << QStringLiteral("destroy");
    }

    // The story is not written when typed, nor when Return saves the caption. It is written once
    // when the selection moves, nothing is selected, the pane hides, or the pane is destroyed.
    // That second save carries the new story, while the caption saved earlier keeps its value.
    void storyIsSavedLater()
    {
        QFETCH(QString, end);
        // Kept on the heap so the "destroy" row can delete it mid-test, and shown so that hide()
        // really changes visibility.
        auto* pane = new InfoPaneWidget;
        pane->show();
        CountingMovie movie(QStringLiteral("Ride"));
        CountingMovie other(QStringLiteral("Walk"));
        select(&movie);
        Fields f = fields(*pane);
        f.story->setPlainText(QStringLiteral("A long story"));
        // The story edit alone marks the pane modified.
        QVERIFY(pane->isModified());
        QCOMPARE(movie.saves, 0);
        QCOMPARE(movie.description(), QStringLiteral("story of Ride"));
        // Return in the caption saves the caption; the story typed stays in the field.
        f.caption->setText(QStringLiteral("Ride home"));
        QTest::keyClick(f.caption, Qt::Key_Return);
        // This save comes from the caption's Return only; the typed story remains in the field,
        // not yet in the movie.
        QCOMPARE(movie.saves, 1);
        QCOMPARE(f.story->toPlainText(), QStringLiteral("A long story"));

        if (end == QLatin1String("another"))
            select(&other);
        else if (end == QLatin1String("none"))
            select(nullptr);
        else if (end == QLatin1String("hide"))
            pane->hide();
        // The "destroy" row ends by deleting the pane; every other row must leave the pane
        // unmodified after the flush.
        if (end == QLatin1String("destroy"))
            delete pane;
        else
            QVERIFY(!pane->isModified());
        // Exactly one more save, whichever way the editing ended.
        QCOMPARE(movie.saves, 2);
        QCOMPARE(movie.description(), QStringLiteral("A long story"));
        // The description was already in the movie when it was written, not set afterwards.
        QCOMPARE(movie.savedDescriptions.last(), QStringLiteral("A long story"));
        QCOMPARE(movie.name(), QStringLiteral("Ride home"));
        QCOMPARE(other.saves, 0);
        // Deleting the pane after the flush must not write the story a second time.
        if (end != QLatin1String("destroy"))
            delete pane;
        QCOMPARE(movie.saves, 2);
    }

    // The pane refreshes only on the Saved update of its current movie. A changed name alone, or a
    // save of another movie, leaves the caption as it was. Once another movie is selected, saves
    // of the old one are ignored.
    void savedElsewhereRefreshes()
    {
        InfoPaneWidget pane;
        CountingMovie movie(QStringLiteral("Ride"));
        CountingMovie other(QStringLiteral("Walk"));
        select(&movie);
        movie.setName(QStringLiteral("Renamed by the grid"));
        other.save();
        QCOMPARE(fields(pane).caption->text(), QStringLiteral("Ride"));
        movie.save();
        QCOMPARE(fields(pane).caption->text(), QStringLiteral("Renamed by the grid"));
        // A movie no longer current is not followed.
        select(&other);
        movie.setName(QStringLiteral("Again"));
        movie.save();
        QCOMPARE(fields(pane).caption->text(), QStringLiteral("Walk"));
    }

    // An edit the library cannot keep (its data folder replaced by a file) is
    // told once, and the movie and the pane go back to what is stored, which
    // is what a restart shows; a writable library keeps the edit.
    void editsTheLibraryCannotKeep_data()
    {
        // Each row pairs an edited field with whether the library is writable.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("writable");
        MwTest::addWritableRows({QStringLiteral("mCaptionLineEdit"), QStringLiteral("mTagsLineEdit"),
                                 QStringLiteral("mLocationLineEdit"), QStringLiteral("mStoryTextEdit")});
    }

    // Builds a real library: a 5-byte movie file is loaded, all four texts are set and saved, and
    // the stored value of the field under test is kept. The pane then shows the movie, the library
    // is optionally made unwritable, and a responder records each message text and answers Ok.
    void editsTheLibraryCannotKeep()
    {
        QFETCH(QString, field);
        QFETCH(bool, writable);
        QTemporaryDir library;
        const QString path = library.filePath(QStringLiteral("ride.mov"));
        {
            QFile file(path);
            // Checks that the file was created and all 5 bytes were written, so load() has
            // something to open.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("movie") == 5);
        }
        // The stored texts, and what one field is edited to.
        auto valueOf = [&field](const VMovie& movie) {
            return field == QLatin1String("mCaptionLineEdit")  ? movie.name()
                : field == QLatin1String("mTagsLineEdit")     ? movie.tags()
                : field == QLatin1String("mLocationLineEdit") ? movie.location()
                                                              : movie.description();
        };
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.setName(QStringLiteral("Stored"));
        movie.setTags(QStringLiteral("stored"));
        movie.setDescription(QStringLiteral("stored story"));
        movie.setLocation(QStringLiteral("Stored place"));
        QVERIFY(movie.save());
        // Captured after the successful save, so this is what a failed edit must return to and
        // what a reload must find.
        const QString stored = valueOf(movie);

        auto* pane = new InfoPaneWidget;
        pane->show();
        select(&movie);
        // Held in a unique_ptr so the library becomes writable again at the reset below, before
        // the reload.
        std::unique_ptr<MwTest::UnwritableLibrary> unwritable;
        if (!writable) {
            // Made unwritable only after selection, so the pane first shows the movie from a
            // library it could write.
            unwritable.reset(new MwTest::UnwritableLibrary(library.path()));
            QVERIFY(unwritable->isReady());
        }
        QStringList told;
        VModalResponder::setResponder([&told](const VModalResponder::Request& request) {
            told << request.text;
            return int(QMessageBox::Ok);
        });
        Fields f = fields(*pane);
        // The story path: hiding the pane triggers the deferred write. When it fails, the field
        // goes back to the stored text at once, and the message is delivered later by the
        // posted-event flush, sent to the pane while it still exists.
        if (field == QLatin1String("mStoryTextEdit")) {
            f.story->setPlainText(QStringLiteral("Edited"));
            // The story is written when the pane goes.
            pane->hide();
            QCOMPARE(f.story->toPlainText(), writable ? QStringLiteral("Edited") : stored);
            // Told from the event loop, the pane still there.
            QCoreApplication::sendPostedEvents(pane, QEvent::MetaCall);
        } else {
            // The line-edit path: Return triggers the write immediately, and a failure restores
            // the stored text in the field.
            auto* edit = pane->findChild<QLineEdit*>(field);
            edit->setText(QStringLiteral("Edited"));
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(edit->text(), writable ? QStringLiteral("Edited") : stored);
            // Leaving the field again tells nothing more.
            emit edit->editingFinished();
        }
        // Cleared before comparing, so no later dialog in this process reaches the lambda that
        // captures the local list.
        VModalResponder::clearResponder();
        // Unwritable: exactly one message, naming the movie "Stored" and the absolute path of the
        // "Mirrowscape-Data" folder inside the library. Writable: no message at all.
        QCOMPARE(told, writable ? QStringList()
                                : QStringList{QStringLiteral("The changes to \"Stored\" could not be saved. The "
                                                             "folder \"%1\" cannot be written.")
                                                  .arg(QDir(library.path()).absoluteFilePath(
                                                      QStringLiteral("Mirrowscape-Data")))});
        // The in-memory movie is rolled back as well, not only the widget.
        QCOMPARE(valueOf(movie), writable ? QStringLiteral("Edited") : stored);
        // The pane is deleted while the library is still unwritable, so a write on destruction
        // could not change the file checked below.
        delete pane;
        unwritable.reset();

        // A fresh load shows what is on disk, which must match the in-memory result.
        VMovie again;
        QVERIFY(again.load(path));
        QCOMPARE(valueOf(again), writable ? QStringLiteral("Edited") : stored);
    }

    // A story typed last and not kept when the pane goes with its window (or
    // alone): no box is shown from the destruction, nor later, and the
    // movie keeps what the library holds.
    void storyNotKeptWhenThePaneGoes_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("the window destroyed") << true;
        QTest::newRow("the pane destroyed") << false;
    }

    // Destroying the pane with an unsaved story in an unwritable library must show no message,
    // either during destruction or from posted events afterwards. The movie stays at the stored
    // story.
    void storyNotKeptWhenThePaneGoes()
    {
        QFETCH(bool, withWindow);
        QTemporaryDir library;
        const QString path = library.filePath(QStringLiteral("ride.mov"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("movie") == 5);
        }
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.setDescription(QStringLiteral("stored story"));
        QVERIFY(movie.save());

        auto* window = new QWidget;
        // With a window, the pane is a child destroyed by deleting the window; without one, it is
        // a top-level deleted on its own.
        auto* pane = new InfoPaneWidget(withWindow ? window : nullptr);
        (withWindow ? window : static_cast<QWidget*>(pane))->show();
        select(&movie);
        MwTest::UnwritableLibrary unwritable(library.path());
        QVERIFY(unwritable.isReady());
        QStringList told;
        VModalResponder::setResponder([&told](const VModalResponder::Request& request) {
            told << request.text;
            return int(QMessageBox::Ok);
        });
        fields(*pane).story->setPlainText(QStringLiteral("Edited"));
        // In the pane-alone row the pane goes first; deleting the window then removes a widget
        // with no children.
        if (!withWindow)
            delete pane;
        delete window;
        // A null receiver flushes posted MetaCall events for every object, including any posted to
        // the destroyed pane.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        VModalResponder::clearResponder();
        QCOMPARE(told, QStringList());
        QCOMPARE(movie.description(), QStringLiteral("stored story"));
    }

    // A story not kept when another movie is selected is told once, after
    // the change of selection (not in its middle), and the movie keeps what
    // the library holds.
    void storyNotKeptWhenTheSelectionChanges()
    {
        // Here the selection change triggers the failing story write. The test checks that no
        // message appears while the selection changes and that one message follows once the posted
        // events are delivered.
        QTemporaryDir library;
        const QString path = library.filePath(QStringLiteral("ride.mov"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("movie") == 5);
        }
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.setDescription(QStringLiteral("stored story"));
        QVERIFY(movie.save());
        // A second, empty movie used only as the new selection.
        VMovie other;

        InfoPaneWidget pane;
        pane.show();
        select(&movie);
        MwTest::UnwritableLibrary unwritable(library.path());
        QVERIFY(unwritable.isReady());
        QStringList told;
        VModalResponder::setResponder([&told](const VModalResponder::Request& request) {
            told << request.text;
            return int(QMessageBox::Ok);
        });
        fields(pane).story->setPlainText(QStringLiteral("Edited"));
        // Moving to the other movie flushes the story into an unwritable library.
        select(&other);
        // Snapshot taken before the posted events run, so it shows only what was reported during
        // the change itself.
        const QStringList toldDuringTheChange = told;
        // Delivers the message posted to the pane; exactly one is expected.
        QCoreApplication::sendPostedEvents(&pane, QEvent::MetaCall);
        VModalResponder::clearResponder();
        QCOMPARE(toldDuringTheChange, QStringList());
        QCOMPARE(told.size(), 1);
        QCOMPARE(movie.description(), QStringLiteral("stored story"));
    }

    // Deleting the selected movie must clear the pane's current object. The story typed for it
    // must not be written into the next movie, and the next selection then works normally: Return
    // saves the new movie once.
    void currentMovieDeletedMeanwhile()
    {
        InfoPaneWidget pane;
        auto* trashed = new CountingMovie(QStringLiteral("Trashed"));
        CountingMovie other(QStringLiteral("Walk"));
        select(trashed);
        fields(pane).story->setPlainText(QStringLiteral("typed before the trash was emptied"));
        // Emptying the trash frees the movie object.
        delete trashed;
        QVERIFY(!pane.currentObject());
        select(&other);
        QCOMPARE(pane.currentObject(), static_cast<VObject*>(&other));
        QCOMPARE(other.saves, 0);
        // The fields now show the new movie, not the deleted one's typed story.
        QCOMPARE(fields(pane).caption->text(), QStringLiteral("Walk"));
        QTest::keyClick(fields(pane).caption, Qt::Key_Return);
        QCOMPARE(other.saves, 1);
    }
};

MW_TEST_MAIN(TestInfoPane)
#include "tst_infopane.moc"
