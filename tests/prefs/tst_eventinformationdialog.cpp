// The event information editor over a fixture library: the title and its
// date stand-in, the movie count, the tags, paging, the map and failed saves.

#include "InformationEditorFixture.h"

#include <EventInformationDialog.h>
#include <MapLocationWidget.h>
#include <MwLogCapture.h>

#include <QLineEdit>
#include <QPointer>

using EditorTest::Library;
using EditorTest::clickOk;

namespace
{
// Built on the heap because clicking OK destroys the editor. The QPointer turns null when that
// happens, so later checks cannot touch a freed editor. The editor is shown before the events are
// given, so its map already exists when setEvents starts loading.
QPointer<EventInformationDialog> openEditor(const QList<VObject*>& events)
{
    auto* editor = new EventInformationDialog(false, nullptr);
    editor->show();
    editor->setEvents(events);
    return editor;
}

} // namespace

// One object serves every test function, and initTestCase runs once. Every event and movie the
// tests make goes into the same library, which lives until the test case ends.
class TestEventInformationDialog : public QObject
{
    Q_OBJECT

    QWidget mWindow;
    // Held by pointer so that cleanupTestCase can tear the map services down while the library and
    // the window members still exist.
    std::unique_ptr<MapTest::Services> mServices;
    Library mLibrary;
    // Never reset, so every movie made in the shared library gets a distinct name: the third call
    // gives "e3".
    int mNext = 0;

    VMovie* movie(bool withTrack = false)
    {
        return mLibrary.addMovie(QStringLiteral("e%1").arg(++mNext), withTrack);
    }
    // A library event of count new movies, named as given.
    VEvent* event(int count, const QString& name)
    {
        // Each event gets its own new movies, without a track, so counts and markers in one test
        // are not affected by another test.
        QList<VObject*> movies;
        for (int i = 0; i < count; ++i)
            movies << movie();
        VEvent* made = Library::addEvent(movies);
        // A failed addEvent returns null and nothing is named. The name may be empty. save()
        // stores it so the editor reads the stored name and not only the one in memory.
        if (made) {
            made->setName(name);
            made->save();
        }
        return made;
    }

private slots:
    void initTestCase()
    {
        mServices.reset(new MapTest::Services);
        QVERIFY(mServices->ok());
        // If the services fail, QVERIFY leaves initTestCase and every test in the case fails. The
        // library is made with mWindow as its window.
        QVERIFY(mLibrary.make(&mWindow));
    }
    void cleanupTestCase() { mServices.reset(); }

    // An event with no name shows its creation date as title and window title, but OK must not
    // write that date back as a name. The event layout hides the description and the thumbnail
    // picker and shows the plain thumbnail instead, the reverse of the movie layout.
    void unnamedEventShowsItsDate()
    {
        VEvent* unnamed = event(1, QString());
        QVERIFY(unnamed);
        // Set after the event was saved, so only the copy in memory carries this date when the
        // editor reads it.
        unnamed->setCreatedOn(QDateTime(QDate(2012, 6, 5), QTime(9, 30)));
        QPointer<EventInformationDialog> editor = openEditor({unnamed});
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Jun 5, 2012"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Jun 5, 2012"));
        QCOMPARE(editor->nameEdit()->placeholderText(), QStringLiteral("Enter an event title"));
        QVERIFY(editor->form.mDescriptionEditFrame->isHidden());
        QVERIFY(editor->form.mThumbnailPicker->isHidden());
        QVERIFY(!editor->form.mInfoThumbnail->isHidden());
        QVERIFY(clickOk(editor));
        QVERIFY(unnamed->name().isEmpty());
    }

    void clearedTitleStoresNoName()
    {
        VEvent* named = event(1, QStringLiteral("Alps"));
        QVERIFY(named);
        QPointer<EventInformationDialog> editor = openEditor({named});
        // QLineEdit::setText clears the modified flag, so the flag is set again to make the
        // emptied field count as the user's edit.
        editor->nameEdit()->setText(QString());
        editor->nameEdit()->setModified(true);
        QVERIFY(clickOk(editor));
        QVERIFY(named->name().isEmpty());
    }

    void movieCount_data()
    {
        QTest::addColumn<int>("movies");
        QTest::addColumn<int>("trashed");
        QTest::addColumn<QString>("shown");
        // Trashed movies are not counted: 3 movies minus 1 marked deleted shows "2 movies". A
        // single movie still reads "1 movies".
        QTest::newRow("one in the trash") << 3 << 1 << "2 movies";
        QTest::newRow("one movie") << 1 << 0 << "1 movies";
    }
    void movieCount()
    {
        QFETCH(int, movies);
        QFETCH(int, trashed);
        VEvent* counted = event(movies, QStringLiteral("Count"));
        QVERIFY(counted);
        // Marks the first `trashed` movies of the event as deleted before the editor reads the
        // count.
        for (int i = 0; i < trashed; ++i)
            counted->movies().at(i)->markDeleted(false, false);
        // Kept on the stack and never shown: only the label text is compared, so no window and no
        // OK are needed.
        EventInformationDialog editor(false, nullptr);
        editor.setEvents({counted});
        QTEST(editor.form.mInfoMovieCountLabel->text(), "shown");
    }

    void tagsAreSimplifiedNotSplit()
    {
        VEvent* tagged = event(1, QStringLiteral("Tags"));
        QVERIFY(tagged);
        QPointer<EventInformationDialog> editor = openEditor({tagged});
        // Tags are only simplified: runs of spaces collapse and the ends are trimmed, but commas
        // stay as typed. So "  a   b ,c " is stored as "a b ,c", and " Lake   Garda " becomes
        // "Lake Garda".
        editor->setTags(QStringLiteral("  a   b ,c "));
        editor->setLocation(QStringLiteral(" Lake   Garda "), false);
        QVERIFY(clickOk(editor));
        QCOMPARE(tagged->tags(), QStringLiteral("a b ,c"));
        QCOMPARE(tagged->location(), QStringLiteral("Lake Garda"));
    }

    // For events, Next saves the shown event before moving on, and Previous drops the edit. The
    // fields then show the other event's stored values: empty for the second, "Bern" again for the
    // first.
    void previousDropsNextSaves()
    {
        VEvent* first = event(1, QStringLiteral("First"));
        VEvent* second = event(1, QStringLiteral("Second"));
        QVERIFY(first && second);
        first->setTags(QStringLiteral("old"));
        first->setLocation(QStringLiteral("Bern"));
        QPointer<EventInformationDialog> editor = openEditor({first, second});
        editor->setTags(QStringLiteral("new"));
        QTest::mouseClick(editor->form.mInfoNextButton, Qt::LeftButton);
        QCOMPARE(first->tags(), QStringLiteral("new"));
        QCOMPARE(editor->shownEvent(), second);
        QVERIFY(editor->tags().isEmpty());
        QVERIFY(editor->location().isEmpty());
        editor->setTags(QStringLiteral("dropped"));
        QTest::mouseClick(editor->form.mInfoPreviousButton, Qt::LeftButton);
        QVERIFY(second->tags().isEmpty());
        QCOMPARE(editor->shownEvent(), first);
        QCOMPARE(editor->location(), QStringLiteral("Bern"));
        // Neither Next nor Previous closes the editor, so it is deleted here.
        delete editor;
    }

    void mapShowsTheEvent_data()
    {
        QTest::addColumn<bool>("positioned");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("call");
        // Movie positions come first, then the event's location, then a plain zoomAll(). The last
        // column is the exact script text the map is expected to run.
        QTest::newRow("positioned movies") << true << "Bern" << "addMovieMarker(46.5, 7.5, true)";
        QTest::newRow("location only") << false << "Bern" << "updateLocation(\"Bern\")";
        QTest::newRow("neither") << false << "" << "zoomAll()";
    }
    void mapShowsTheEvent()
    {
        QFETCH(bool, positioned);
        QFETCH(QString, location);
        QFETCH(QString, call);
        VEvent* shown = event(3, QStringLiteral("Map"));
        QVERIFY(shown);
        // Only two of the three movies get a position. So exactly two markers are expected, and
        // the last one is for the second movie at 46.5, 7.5.
        if (positioned) {
            auto* firstMovie = qobject_cast<VMovie*>(shown->movies().at(0));
            auto* secondMovie = qobject_cast<VMovie*>(shown->movies().at(1));
            firstMovie->setLatitude(40.0);
            firstMovie->setLongitude(3.0);
            secondMovie->setLatitude(46.5);
            secondMovie->setLongitude(7.5);
        }
        shown->setLocation(location);
        auto* editor = new EventInformationDialog(false, nullptr);
        editor->show();
        // The log and the spy are attached before setEvents, so scripts and an initialized signal
        // sent while the events load are caught. The check below accepts a signal already sent or
        // waits up to 10 s.
        MapTest::ScriptLog log(editor->locationMap());
        QSignalSpy initialized(editor->locationMap(), &MapLocationWidget::initialized);
        editor->setEvents({shown});
        QVERIFY(!initialized.isEmpty() || initialized.wait(10000));
        // Polled, because the map runs its scripts only after its page has loaded.
        QTRY_VERIFY(log.evaluated.contains(call));
        QCOMPARE(log.evaluated.filter(QStringLiteral("addMovieMarker(")).size(), positioned ? 2 : 0);
        if (positioned)
            QCOMPARE(log.evaluated.filter(QStringLiteral("addMovieMarker(")).last(), call);
        delete editor;
    }

    void failedSaveIsShown()
    {
        VEvent* shown = event(1, QStringLiteral("Kept"));
        QVERIFY(shown);
        // The recorder, the log capture and the failing object are all made before the editor, so
        // they are in force while OK tries to save. Exactly one message box is expected, naming
        // the event, and exactly one ERROR log line.
        EditorTest::BoxRecorder boxes;
        MwTest::LogCapture log;
        EditorTest::FailingSideCars failing;
        QPointer<EventInformationDialog> editor = openEditor({shown});
        editor->setTags(QStringLiteral("lost"));
        QVERIFY(clickOk(editor));
        QCOMPARE(boxes.kinds, QStringList{QStringLiteral("QMessageBox")});
        QVERIFY2(boxes.texts.first().contains(QStringLiteral("\"Kept\" could not be saved")),
                 qPrintable(boxes.texts.first()));
        const QStringList errors = log.lines().filter(QStringLiteral("could not be written"));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("ERROR")));
        // The library's event shows what is kept, not the edit.
        QVERIFY(shown);
        QVERIFY(shown->tags() != QStringLiteral("lost"));
    }
};

// The macro gives the test its main. The .moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
MW_APP_TEST_MAIN(TestEventInformationDialog)
#include "tst_eventinformationdialog.moc"
