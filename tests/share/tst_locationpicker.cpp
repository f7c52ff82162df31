// The location picker with the real map on the loopback map services: the
// look-up of the typed text, the map's answers, the markers and the
// hidden-location switch.

#include "../app/AppTestMain.h"

#include <MapTestSupport.h>

#include <LocationPickerWidget.h>
#include <MapLocationWidget.h>
#include <VMapPages.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

using namespace MapTest;

namespace
{
// A part of the picker's form, by its object name.
template <typename T>
T* child(const QWidget* picker, const char* name)
{
    // findChild searches all descendants by object name and returns null when no child of type T
    // has that name. The tests dereference the result directly.
    return picker->findChild<T*>(QLatin1String(name));
}

// A shown picker whose map has loaded.
struct ShownPicker
{
    // The spies are members declared after picker, so they connect before init is ever called.
    // This lets them count the first mapInitialized signal.
    ShownPicker()
    {
        picker.resize(419, 126);
        picker.show();
    }
    // The map widget exists only after picker.init(), so the ScriptLog can be attached only then.
    // The wait lasts up to 10 s, until the map has reported that it is initialised and the log's
    // queue is ready. The result is false on timeout, and callers wrap it in QVERIFY.
    bool init()
    {
        picker.init();
        log.reset(new ScriptLog(picker.mapWidget()));
        return QTest::qWaitFor([&] { return initialized.count() > 0 && log->queue && log->queue->isReady(); }, 10000);
    }
    template <typename T>
    T* child(const char* name) const
    {
        return ::child<T>(&picker, name);
    }
    // Returns the recorded script calls whose text starts with prefix, for example
    // "updateLocation(".
    QStringList calls(const QString& prefix) const { return log->evaluatedStarting(prefix); }

    // Declared first, so that it outlives the map whose calls it records.
    std::unique_ptr<ScriptLog> log;
    LocationPickerWidget picker;
    // These are declared after picker so that they connect to an existing object and are destroyed
    // before it.
    QSignalSpy initialized{&picker, &LocationPickerWidget::mapInitialized};
    QSignalSpy changed{&picker, &LocationPickerWidget::locationChanged};
};

// Builds the exact script a look-up is expected to evaluate. The text is quoted by
// VMapPages::jsString, so the comparisons depend on that quoting rather than on raw text.
QString lookUp(const QString& text)
{
    return QStringLiteral("updateLocation(%1)").arg(VMapPages::jsString(text));
}
} // namespace

class TestLocationPicker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Services> mServices;

private slots:
    // Qt calls this before every test function and every data row. The old services are destroyed
    // before new ones are built, so two sets never exist at once.
    void init()
    {
        mServices.reset();
        mServices.reset(new Services);
        QVERIFY(mServices->ok());
    }
    void cleanup() { mServices.reset(); }

    // Before init the picker has no map widget. The two calls at the end must simply return
    // without touching one.
    void beforeInitTheHiddenPageShows()
    {
        LocationPickerWidget picker;
        QCOMPARE(child<QStackedWidget>(&picker, "mMapPrivateStackedWidget")->currentWidget(), child<QWidget>(&picker, "mHiddenLocationPage"));
        QVERIFY(!picker.mapWidget());
        QVERIFY(!child<QLabel>(&picker, "mHiddenLocationLabel")->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(child<QLineEdit>(&picker, "mLocationEdit")->placeholderText(), QStringLiteral("Enter the location..."));
        QCOMPARE(child<QCheckBox>(&picker, "mIncludeGpsInfoCheckbox")->text(), QStringLiteral("Include location"));
        // Without a map, the marker calls do nothing.
        picker.mapAddMovieMarker(47.6, -122.3, true);
        picker.onLocationChanged();
    }

    // location() returns the simplified text: inner runs of spaces and tabs collapse to one space
    // and the ends are trimmed, so "  Rue   de \t Rivoli  " becomes "Rue de Rivoli". One Return
    // key press gives two locationChanged signals and two identical look-ups, and never clears the
    // markers.
    void returnLooksUpTheSimplifiedTextTwice()
    {
        ShownPicker shown;
        QVERIFY(shown.init());
        QCOMPARE(shown.child<QStackedWidget>("mMapPrivateStackedWidget")->currentWidget(), shown.child<QWidget>("mMapPage"));
        QCOMPARE(shown.picker.mapWidget()->parentWidget(), shown.child<QFrame>("mMapFrame"));
        // The log is cleared after init, so only the calls caused by the key press are counted.
        shown.log->clear();
        QLineEdit* edit = shown.child<QLineEdit>("mLocationEdit");
        edit->setFocus();
        edit->setText(QStringLiteral("  Rue   de \t Rivoli  "));
        QCOMPARE(shown.picker.location(), QStringLiteral("Rue de Rivoli"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(shown.changed.count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shown.calls(QStringLiteral("updateLocation(")).size(), 2, 5000);
        QCOMPARE(shown.calls(QStringLiteral("updateLocation(")),
                 (QStringList{lookUp(QStringLiteral("Rue de Rivoli")), lookUp(QStringLiteral("Rue de Rivoli"))}));
        QVERIFY(shown.calls(QStringLiteral("clearMarkers(")).isEmpty());
    }

    // A click on the search button gives exactly one signal and one look-up. The map then asks the
    // geocoder route of the loopback server.
    void searchButtonLooksUpOnce()
    {
        ShownPicker shown;
        QVERIFY(shown.init());
        shown.log->clear();
        shown.child<QLineEdit>("mLocationEdit")->setText(QStringLiteral("Seattle"));
        QTest::mouseClick(shown.child<QToolButton>("mSearchButton"), Qt::LeftButton);
        QCOMPARE(shown.changed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.calls(QStringLiteral("updateLocation(")).size(), 1, 5000);
        QCOMPARE(shown.calls(QStringLiteral("updateLocation(")).first(), lookUp(QStringLiteral("Seattle")));
        // The map's answer arrives from the geocoder on the loopback server.
        QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/geo/search").isEmpty(), 5000);
    }

    // The text holds both kinds of quote, a closing parenthesis, a clearMarkers call and a
    // trailing backslash. The evaluated script must equal the jsString-quoted text, and no
    // clearMarkers call may appear, so the text stays a string literal and is never run as code.
    void quotesStayText()
    {
        ShownPicker shown;
        QVERIFY(shown.init());
        shown.log->clear();
        const QString text = QStringLiteral("O'Brien \"Pub\"); clearMarkers(); (\\");
        shown.child<QLineEdit>("mLocationEdit")->setText(text);
        QTest::mouseClick(shown.child<QToolButton>("mSearchButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.calls(QStringLiteral("updateLocation(")).size(), 1, 5000);
        QCOMPARE(shown.calls(QStringLiteral("updateLocation(")).first(), lookUp(text));
        QVERIFY(shown.calls(QStringLiteral("clearMarkers(")).isEmpty());
    }

    // The answer is compared with the whole edit text. Only a difference replaces the text, which
    // moves the cursor to the end; for example "Paris, Ile-de-France, France" puts it at 28.
    void mapAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a different address replaces the text")
            << "Paris" << "Paris, Ile-de-France, France" << "Paris, Ile-de-France, France" << false;
        QTest::newRow("an equal address leaves it") << "Paris, France" << "Paris, France" << "Paris, France" << true;
    }

    // The map's updated signal is emitted directly, so no geocoder round trip is needed.
    // locationChanged must stay at 0, because text set from the map's answer does not count as the
    // user's own change.
    void mapAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(QString, after);
        QFETCH(bool, kept);
        ShownPicker shown;
        QVERIFY(shown.init());
        QLineEdit* edit = shown.child<QLineEdit>("mLocationEdit");
        edit->setText(typed);
        edit->setCursorPosition(2);
        emit shown.picker.mapWidget()->updated(answer, 48.8566, 2.3522);
        QCOMPARE(edit->text(), after);
        // Setting the text moves the cursor to its end; an untouched text keeps it.
        QCOMPARE(edit->cursorPosition(), kept ? 2 : after.size());
        QCOMPARE(shown.changed.count(), 0);
    }

    // Text of only spaces simplifies to empty. Instead of a look-up, the picker clears the markers
    // and zooms to all exactly once, and still emits locationChanged once.
    void emptyTextClearsTheMarkers()
    {
        ShownPicker shown;
        QVERIFY(shown.init());
        shown.log->clear();
        shown.child<QLineEdit>("mLocationEdit")->setText(QStringLiteral("   "));
        QTest::mouseClick(shown.child<QToolButton>("mSearchButton"), Qt::LeftButton);
        QCOMPARE(shown.changed.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown.calls(QStringLiteral("zoomAll(")).size(), 1, 5000);
        QCOMPARE(shown.calls(QStringLiteral("clearMarkers(")).size(), 1);
        QVERIFY(shown.calls(QStringLiteral("updateLocation(")).isEmpty());
    }

    // A longitude of -9999 stands for no place. That row expects a zoomAll call instead of a
    // marker.
    void movieMarker_data()
    {
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("markers");
        QTest::addColumn<int>("zooms");
        QTest::newRow("a place") << -122.3331 << 1 << 0;
        QTest::newRow("no place (-9999)") << -9999.0 << 0 << 1;
    }

    // The wait ends as soon as either call has been seen once. The two comparisons after it then
    // tell which one it was.
    void movieMarker()
    {
        QFETCH(double, longitude);
        QFETCH(int, markers);
        QFETCH(int, zooms);
        ShownPicker shown;
        QVERIFY(shown.init());
        QCOMPARE(shown.initialized.count(), 1);
        shown.log->clear();
        shown.picker.mapAddMovieMarker(47.6097, longitude, true);
        QTRY_COMPARE_WITH_TIMEOUT(shown.calls(QStringLiteral("addMovieMarker(")).size()
                                      + shown.calls(QStringLiteral("zoomAll(")).size(),
                                  1, 5000);
        QCOMPARE(shown.calls(QStringLiteral("addMovieMarker(")).size(), markers);
        QCOMPARE(shown.calls(QStringLiteral("zoomAll(")).size(), zooms);
        // A null track adds no setTrack call.
        shown.picker.mapAddTrack(47.6f, -122.3f, nullptr);
        QVERIFY(shown.calls(QStringLiteral("setTrack(")).isEmpty());
    }

    // A click on the box toggles locationIncluded and swaps the pages: checked shows the hidden
    // page, unchecked shows the map. setIncludeLocation from the host changes only the flag, so
    // the page switch is tied to the user's click.
    void checkBoxSwapsTheMapForThePicture()
    {
        ShownPicker shown;
        QVERIFY(shown.init());
        QStackedWidget* stack = shown.child<QStackedWidget>("mMapPrivateStackedWidget");
        QCheckBox* box = shown.child<QCheckBox>("mIncludeGpsInfoCheckbox");
        QCOMPARE(stack->currentWidget(), shown.child<QWidget>("mMapPage"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(shown.picker.locationIncluded());
        QCOMPARE(stack->currentWidget(), shown.child<QWidget>("mHiddenLocationPage"));
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!shown.picker.locationIncluded());
        QCOMPARE(stack->currentWidget(), shown.child<QWidget>("mMapPage"));
        // Set by the host, the box changes no page by itself.
        shown.picker.setIncludeLocation(true);
        QVERIFY(shown.picker.locationIncluded());
        QCOMPARE(stack->currentWidget(), shown.child<QWidget>("mMapPage"));
    }

    void gpsHidesTheTextField_data()
    {
        QTest::addColumn<bool>("hasGps");
        QTest::newRow("with GPS") << true;
        QTest::newRow("without GPS") << false;
    }

    // The picker is shown first because isVisible is true only when the widget and all its
    // ancestors are shown. With GPS the text field and search button are hidden, while the check
    // box is visible either way.
    void gpsHidesTheTextField()
    {
        QFETCH(bool, hasGps);
        LocationPickerWidget picker;
        picker.show();
        picker.setHasGps(hasGps);
        QCOMPARE(child<QLineEdit>(&picker, "mLocationEdit")->isVisible(), !hasGps);
        QCOMPARE(child<QToolButton>(&picker, "mSearchButton")->isVisible(), !hasGps);
        QVERIFY(child<QCheckBox>(&picker, "mIncludeGpsInfoCheckbox")->isVisible());
        QCOMPARE(picker.widget(), &picker);
    }
};

MW_APP_TEST_MAIN(TestLocationPicker)
#include "tst_locationpicker.moc"
