// The information editors' common base: reading the fields, the Previous and
// Next controls, and the location field's look-ups on the map.

#include "../app/AppTestMain.h"

#include <InformationDialog.h>
#include <MapLocationWidget.h>
#include <MapTestSupport.h>

#include <QLineEdit>
#include <QtTest>

namespace
{
// The base with the form, in the movie layout, over a list of count objects.
class ProbeDialog : public InformationDialog
{
public:
    // setupUi must come first: init places the map inside the form's frame, as formAndSubView
    // checks. mCount is set afterwards so paging can be tried over any number of objects without
    // real movies.
    explicit ProbeDialog(int count = 1) : InformationDialog(nullptr)
    {
        form.setupUi(this);
        init(MovieDialogMode);
        mCount = count;
    }
    // Only writes the index. pagingControls calls updateUI itself afterwards.
    void setIndex(int index) { mIndex = index; }
    // Fills the base's fields as a movie with a GPS track would, without loading a movie.
    void holdGpsPosition(double latitude, double longitude)
    {
        mHasGpsPosition = true;
        mLatitude = latitude;
        mLongitude = longitude;
    }
    // The subclasses' handlers are replaced by no-ops, so these tests exercise only the base's
    // behaviour.
    void onDoneClicked() override {}
    void onNextClicked() override {}
    void onPreviousClicked() override {}
    void onMapInitialized() override {}
};

void pressReturn(QLineEdit* field, const QString& text)
{
    field->setText(text);
    // Return in the location field starts a map look-up, as returnLooksUpTwice checks.
    QTest::keyClick(field, Qt::Key_Return);
}
} // namespace

class TestInformationDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<MapTest::Services> mServices;

private slots:
    // Fresh services for each test function, so routes and settings changed in one test never
    // reach the next.
    void init()
    {
        mServices.reset(new MapTest::Services);
        QVERIFY(mServices->ok());
    }
    void cleanup() { mServices.reset(); }

    void formAndSubView()
    {
        ProbeDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("InformationDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
        // Equal minimum and maximum sizes fix the dialog at 642 by 406.
        QCOMPARE(dialog.minimumSize(), QSize(642, 406));
        QCOMPARE(dialog.maximumSize(), QSize(642, 406));
        QCOMPARE(dialog.type(), SubViewInformationDialog);
        QCOMPARE(dialog.widget(), &dialog);
        QVERIFY(dialog.isQDialogExtended());
        QVERIFY(dialog.destroyAfterClosed());
        // The map lies in its frame; the movie layout hides the event's parts.
        QCOMPARE(dialog.locationMap()->parentWidget(), dialog.form.mMapFrame);
        QVERIFY(dialog.form.mInfoMovieCountLabel->isHidden());
        QVERIFY(dialog.form.mInfoThumbnail->isHidden());
        QVERIFY(!dialog.form.mThumbnailPicker->isHidden());
        QVERIFY(dialog.form.mInfoDoneButton->isDefault());
        QVERIFY(!dialog.form.mInfoPreviousButton->icon().isNull());
        QVERIFY(!dialog.form.mInfoNextButton->icon().isNull());
    }

    void fieldsReadSimplified_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("location");
        // Each field is simplified. A field whose simplified text is its own prompt reads as
        // empty, but another field's prompt passes through. For example, " Enter  a\ttitle... "
        // simplifies to "Enter a title...", so the name is empty while the tags and the location
        // keep that text.
        QTest::newRow("spaces") << "  My   ride " << "My ride" << "My ride" << "My ride";
        QTest::newRow("title prompt") << "Enter a title..." << "" << "Enter a title..." << "Enter a title...";
        QTest::newRow("spaced title prompt") << " Enter  a\ttitle... " << "" << "Enter a title..." << "Enter a title...";
        QTest::newRow("tags prompt") << "Add   tags..." << "Add tags..." << "" << "Add tags...";
        QTest::newRow("location prompt") << "Enter the location... " << "Enter the location..."
                                         << "Enter the location..." << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void fieldsReadSimplified()
    {
        QFETCH(QString, typed);
        ProbeDialog dialog;
        dialog.setName(typed);
        dialog.setTags(typed);
        dialog.setLocation(typed, false);
        QTEST(dialog.name(), "title");
        QTEST(dialog.tags(), "tags");
        QTEST(dialog.location(), "location");
    }

    void pagingControls_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("framesShown");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // The frames are hidden for a single object. Previous is off at index 0, and Next is off
        // at the last index, count - 1.
        QTest::newRow("one object") << 1 << 0 << false << false << false;
        QTest::newRow("first of three") << 3 << 0 << true << false << true;
        QTest::newRow("second of three") << 3 << 1 << true << true << true;
        QTest::newRow("last of three") << 3 << 2 << true << true << false;
    }
    void pagingControls()
    {
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(bool, framesShown);
        ProbeDialog dialog(count);
        // Shown, because isVisible is false for every child of a hidden dialog.
        dialog.show();
        dialog.setIndex(index);
        dialog.updateUI();
        QCOMPARE(dialog.form.mInfoPreviousFrame->isVisible(), framesShown);
        QCOMPARE(dialog.form.mInfoNextFrame->isVisible(), framesShown);
        if (framesShown) {
            QTEST(dialog.form.mInfoPreviousButton->isEnabled(), "previous");
            QTEST(dialog.form.mInfoNextButton->isEnabled(), "next");
        }
    }

    void returnLooksUpTwice()
    {
        ProbeDialog dialog;
        MapTest::ScriptLog log(dialog.locationMap());
        // The text is simplified before it is quoted into the script, and one Return gives exactly
        // two look-ups. Both lists of the log are searched.
        pressReturn(dialog.locationEdit(), QStringLiteral(" Lisbon  Old Town "));
        const QStringList calls = (log.queued + log.evaluated).filter(QStringLiteral("updateLocation("));
        QCOMPARE(calls, QStringList({QStringLiteral("updateLocation(\"Lisbon Old Town\")"), QStringLiteral("updateLocation(\"Lisbon Old Town\")")}));
    }

    void blankLocationClearsThePlace()
    {
        ProbeDialog dialog;
        // Fills the location and coordinates as a map answer would. Whitespace-only input then
        // simplifies to empty: the coordinates go back to kNoCoordinate and the map clears its
        // markers and zooms out, with no look-up.
        dialog.onMapUpdated(QStringLiteral("Seattle"), 47.6, -122.3);
        QCOMPARE(dialog.location(), QStringLiteral("Seattle"));
        QCOMPARE(dialog.latitude(), 47.6);
        MapTest::ScriptLog log(dialog.locationMap());
        pressReturn(dialog.locationEdit(), QStringLiteral("   "));
        QCOMPARE(dialog.latitude(), InformationDialog::kNoCoordinate);
        QCOMPARE(dialog.longitude(), InformationDialog::kNoCoordinate);
        const QStringList calls = log.queued + log.evaluated;
        QVERIFY(calls.filter(QStringLiteral("updateLocation(")).isEmpty());
        QVERIFY(calls.contains(QStringLiteral("clearMarkers()")));
        QVERIFY(calls.contains(QStringLiteral("zoomAll()")));
    }

    void gpsPositionStands()
    {
        ProbeDialog dialog;
        // With a GPS position held, neither a place name nor empty text moves the coordinates or
        // sends any script to the map, and onLocationChanged reports false.
        dialog.holdGpsPosition(47.0, 8.5);
        MapTest::ScriptLog log(dialog.locationMap());
        pressReturn(dialog.locationEdit(), QStringLiteral("Paris"));
        pressReturn(dialog.locationEdit(), QString());
        QVERIFY(!dialog.onLocationChanged());
        QCOMPARE(dialog.latitude(), 47.0);
        QCOMPARE(dialog.longitude(), 8.5);
        QCOMPARE(log.queued + log.evaluated, QStringList());
    }

    void mapReportTakesAddressAndPlace()
    {
        ProbeDialog dialog;
        dialog.setLocation(QStringLiteral("Paris"), false);
        // The address the map reports replaces the typed text: "Paris" becomes "Paris, France".
        dialog.onMapUpdated(QStringLiteral("Paris, France"), 48.8566, 2.3522);
        QCOMPARE(dialog.locationEdit()->text(), QStringLiteral("Paris, France"));
        QCOMPARE(dialog.latitude(), 48.8566);
        QCOMPARE(dialog.longitude(), 2.3522);
    }

    void focusSelectsTheWholeField()
    {
        ProbeDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.setName(QStringLiteral("Morning ride"));
        dialog.nameEdit()->setFocus(Qt::TabFocusReason);
        // Polled, because the selection may only follow after the focus event has been processed.
        QTRY_COMPARE(dialog.nameEdit()->selectedText(), QStringLiteral("Morning ride"));
    }
};

MW_APP_TEST_MAIN(TestInformationDialog)
#include "tst_informationdialog.moc"
