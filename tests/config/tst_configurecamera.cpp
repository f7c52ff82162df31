// The camera settings editor over cards of every camera model on fake volumes:
// the form's bindings, loading, switching, saving, leaving, the error paths
// and the fitting of the form to each model.

#include "ConfigureCameraResources.h"
#include "ConfigureCameraWidget.h"
#include "LightingWidget.h"
#include "SideTabBar.h"
#include "VTabMatrixWidget.h"
#include "VideoQualityWidget.h"

#include <Camera.h>
#include <CameraList.h>
#include <FakeMassStorageWatcher.h>
#include <FirmwareIO.h>
#include <VAppSettings.h>
#include <VModalResponder.h>

#include <CameraCards.h>
#include "ConfigLogCapture.h"

#include <MwTestSupport.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>

namespace
{
using CameraCards::Model;
using CameraCards::readFile;
using CameraCards::k720;
using CameraCards::k1080;
using CameraCards::kGps;
using CameraCards::kVizo;
using CameraCards::kVyra;
using CameraCards::kRidi;
using CameraCards::kVyra2;
using CameraCards::kVyra3;
using CameraCards::kVyra3Japan;

// A failed check returns from this helper only, so the calling test goes on and fails at its own
// later checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A model's settings template as a camera writes it: lines ending in CR LF.
QByteArray cardSettings(const Model& model)
{
    // Loads the model's template from the resources. Line endings are first folded to LF, then
    // every LF becomes CR LF, so mixed endings never produce a doubled CR: for example, "A\r\nB\n"
    // becomes "A\nB\n" and then "A\r\nB\r\n".
    QByteArray bytes = readFile(QStringLiteral(":/firmware/") + QLatin1String(model.templateName));
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

// Replaces only the first occurrence. When the text is missing, it warns and returns the bytes
// unchanged, so the test's later comparisons fail instead of the fixture.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    const int at = bytes.indexOf(from);
    if (at < 0)
        qWarning("fixture text not found: %s", from.constData());
    else
        bytes.replace(at, from.size(), to);
    return bytes;
}

// The modal boxes the editor asks, answered in turn.
struct Responder
{
    // Every request, in the order it was asked.
    QList<VModalResponder::Request> asked;
    // The answer for every box except the configuration-changed notice. Tests change it before the
    // box they expect.
    int answer = QMessageBox::No;
    Responder()
    {
        // The notice is always answered with Ok, whatever answer holds.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            asked.append(request);
            if (request.title == QLatin1String("Camera Configuration Changed"))
                return int(QMessageBox::Ok);
            return answer;
        });
    }
    // Removes the responder so that boxes shown after this object dies are not recorded into it.
    ~Responder() { VModalResponder::clearResponder(); }
    // Lists the notice under its title, so tests can match it with kNotice without depending on
    // its body text.
    QStringList texts() const
    {
        QStringList list;
        for (const auto& request : asked)
            list << (request.title == QLatin1String("Camera Configuration Changed") ? request.title : request.text);
        return list;
    }
};

// Asked when the editor is left with dirty settings maps, as aboutToClose() does in several tests.
const QString kSaveQuestion =
    QStringLiteral("You have made changes to your camera settings.  Do you want to save them?");
const QString kNotice = QStringLiteral("Camera Configuration Changed");

// isHidden reads the widget's own flag, so a child counts as shown even though the editor window
// itself is never shown.
bool shown(const QWidget* widget)
{
    return widget && !widget->isHidden();
}
} // namespace

class TestConfigureCamera : public QObject
{
    Q_OBJECT

private:
    // The root of the fake volumes. initTestCase points the camera list's watcher at it through an
    // environment variable.
    QTemporaryDir mVolumes;
    // Holds the settings.ini that useSettings rewrites for each test.
    QTemporaryDir mSettingsDir;
    // Never reset, so every card in the run gets a new folder and label. Cards from earlier tests
    // stay mounted.
    int mCardCount = 0;

    // Rewrites the application settings from scratch and reinitialises them, so each test starts
    // from the same preferences plus any extra lines.
    void useSettings(const QByteArray& extra)
    {
        const QString path = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        writeFile(path, "[General]\nCuidExistsUrl=\"\"\n" + extra);
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    // Null if the list's watcher is not the fake one. initTestCase checks this once.
    static FakeMassStorageWatcher* watcher()
    {
        return qobject_cast<FakeMassStorageWatcher*>(CameraList::getCameraList()->watcher());
    }

    // Mounts a fake volume holding the settings file and returns its camera.
    Camera* mountCard(const Model& model, const QByteArray& settings, const QByteArray& extraFileName = QByteArray(),
                      const QByteArray& extraFile = QByteArray())
    {
        // The card is built in a staging folder and renamed into place, so a rescan never sees a
        // half-written volume.
        const QString folder = QStringLiteral("CARD%1").arg(++mCardCount);
        const QString staging = mVolumes.filePath(QStringLiteral(".staging-") + folder);
        const QString mount = mVolumes.filePath(folder);
        if (!QDir().mkpath(staging))
            return nullptr;
        // The vid and pid in volume.ini are what the camera list uses to pick the model.
        writeFile(staging + QStringLiteral("/volume.ini"),
                  QStringLiteral("label=CAM%1\nvid=%2\npid=%3\n")
                      .arg(mCardCount)
                      .arg(QLatin1String(model.vid), QLatin1String(model.pid))
                      .toUtf8());
        writeFile(staging + QStringLiteral("/FW_RTC.txt"), settings);
        if (!extraFileName.isEmpty())
            writeFile(staging + QLatin1Char('/') + QString::fromUtf8(extraFileName), extraFile);
        // Both folders lie in the same temporary directory, so the rename moves the finished card
        // in one step.
        if (!QDir().rename(staging, mount))
            return nullptr;
        CameraList* list = CameraList::getCameraList();
        // Polls the list every 20 ms for up to 5000 ms. Callers check the returned camera with
        // QVERIFY.
        watcher()->rescan();
        QElapsedTimer timer;
        timer.start();
        while (list->findCameraByPath(mount) < 0 && timer.elapsed() < 5000)
            QTest::qWait(20);
        return list->cameraAtIndex(list->findCameraByPath(mount));
    }

    // The card is renamed to a ".gone-" name rather than deleted, so its files can still be read
    // afterwards, as failedSaveKeepsTheEditorOpen does.
    void unmountCard(Camera* camera)
    {
        const QString mount = camera->mRootPath;
        QVERIFY(QDir().rename(mount, mVolumes.filePath(QStringLiteral(".gone-") + QFileInfo(mount).fileName())));
        watcher()->rescan();
        QTRY_VERIFY_WITH_TIMEOUT(CameraList::getCameraList()->findCameraByPath(mount) < 0, 5000);
    }

    // The editor as the configure view makes it: without camera, then set.
    static std::unique_ptr<ConfigureCameraWidget> openEditor(Camera* camera)
    {
        // Both constructor arguments are null. setCamera then loads the card into the form.
        auto editor = std::make_unique<ConfigureCameraWidget>(nullptr, nullptr);
        editor->setCamera(camera);
        return editor;
    }

private slots:
    // Registers the resources, then sets the fake-volume variable before the camera list is
    // initialised. The QVERIFY that follows checks that the list built the fake watcher. The clock
    // is frozen so the DT line written on save is predictable.
    void initTestCase()
    {
        mwInitCameraResources();
        mwInitConfigureCameraResources();
        QVERIFY(mVolumes.isValid());
        useSettings(QByteArray());
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(mVolumes.path()));
        CameraList::getCameraList()->init();
        QVERIFY(watcher());
        FirmwareIO::setClockForTesting(
            [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC); });
    }

    void init()
    {
        // Resets gCurrentFPS to a value no tested card produces, so the frame-rate tests can see
        // the editor overwrite it.
        useSettings(QByteArray());
        gCurrentFPS = 60;
    }

    // Drops the write-fault hook and any responder left by a test that failed before its Responder
    // died.
    void cleanup()
    {
        FirmwareIO::setWriteFaultForTesting(nullptr);
        VModalResponder::clearResponder();
    }

    // ---------------------------------------------------------------------
    // The form

    void formBindings_data()
    {
        // Each row names a control and gives the class, firmware key, value and visible text it
        // must carry.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // null: no property
        QTest::addColumn<QString>("text");   // a button's text; a combo box's items joined by "|"

        // A null value pointer becomes a null QString, which the test reads as "no FirmwareValue
        // property".
        auto row = [](const char* name, const char* kind, const char* key, const char* value, const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << QString::fromLatin1(key)
                                << (value ? QString::fromLatin1(value) : QString()) << text;
        };
        row("mCameraNameLineEdit", "QLineEdit", "CAMERA NAME", nullptr, QString());
        row("mFps30RadioButton", "QRadioButton", "FPS", "30", "30 fps");
        row("mFps25RadioButton", "QRadioButton", "FPS", "25", "25 fps");
        // A combo box carries its values as one "|"-joined list, paired with its items by
        // position: "2 minutes" is item 2, so it stores "120".
        row("mAutomaticPowerOffMenu", "QComboBox", "PWR_TIME", "0|60|120|180|300|600|900|1200",
            "Never|1 minute|2 minutes|3 mintues|5 minutes|10 minutes|15 minutes|20 minutes");
        row("mBluetoothPowerOffMenu", "QComboBox", "BT_TIME", "0|1|3|5|10|15|30|45|60|90",
            "Never|1 minute|3 minutes|5 minutes|10 minutes|15 minutes|30 minutes|45 minutes|60 minutes|90 minutes");
        // Low stores D, Medium stores H and High stores M. bitRateLevel relies on this order.
        row("mCameraVideoQualityComboBox", "QComboBox", "BR", "D|H|M", "Low|Medium|High");
        // Spin boxes carry a key but no value. The test checks their range and starting value
        // instead.
        row("mMicGainSpinBox", "QSpinBox", "MIC", nullptr, QString());
        row("mExternalMicGainSpinBox", "QSpinBox", "EXT_MIC", nullptr, QString());
        // For these on/off pairs, 0 means on and 1 means off.
        row("mCameraBeepsOnRadioButton", "QRadioButton", "SILENT", "0", "On");
        row("mCameraBeepsOffRadioButton", "QRadioButton", "SILENT", "1", "Off");
        row("mGpsPowerOnRadioButton", "QRadioButton", "GPS_PWR", "0", "On");
        row("mGpsPowerOffRadioButton", "QRadioButton", "GPS_PWR", "1", "Off");
        // The three-button and five-button GPS rate sets share the GPS_REC key.
        row("mGpsHertzOffButton", "QRadioButton", "GPS_REC", "0", "Off");
        row("mGpsHertz1Button", "QRadioButton", "GPS_REC", "1", "1x per second");
        row("mGpsHertz2Button", "QRadioButton", "GPS_REC", "2", "2x per second");
        row("mGpsVizoHertzOffButton", "QRadioButton", "GPS_REC", "0", "Off");
        row("mGpsVizoHertz1Button", "QRadioButton", "GPS_REC", "1", "1x second");
        row("mGpsVizoHertz2Button", "QRadioButton", "GPS_REC", "2", "2x per second");
        row("mGpsVizoHertz4Button", "QRadioButton", "GPS_REC", "4", "4x per second");
        row("mGpsVizoHertz5Button", "QRadioButton", "GPS_REC", "5", "5x per second");
        row("mSwitchLaserOnRadioButton", "QRadioButton", "LSR", "0", "On");
        row("mSwitchLaserOffRadioButton", "QRadioButton", "LSR", "1", "Off");
        row("mSwitchLedOnRadioButton", "QRadioButton", "LED", "0", "On");
        row("mSwitchLedOffRadioButton", "QRadioButton", "LED", "1", "Off");
    }

    // Every bound control of the form carries exactly its key, values and texts.
    void formBindings()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, text);
        ConfigureCameraWidget editor(nullptr, nullptr);
        // The name must match exactly one widget, so a duplicate object name fails here.
        const QList<QWidget*> found = editor.findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QWidget* control = found.first();
        // The class name is compared exactly, so a subclass of the expected class fails.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->property("FirmwareKey").toString(), key);
        // A null expected value requires that the property is absent, not merely empty.
        QCOMPARE(control->property("FirmwareValue").isValid(), !value.isNull());
        QCOMPARE(control->property("FirmwareValue").toString(), value);
        // Only the two matrices carry settingsMap. A control carrying it would be bound twice.
        QVERIFY(!control->property("settingsMap").isValid());
        if (auto* button = qobject_cast<QRadioButton*>(control))
            QCOMPARE(button->text(), text);
        if (auto* combo = qobject_cast<QComboBox*>(control))
        {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items.join(QLatin1Char('|')), text);
        }
        if (auto* spin = qobject_cast<QSpinBox*>(control))
        {
            // Both microphone spin boxes start at 0 to 59 with the value 30 before any camera is
            // loaded.
            QCOMPARE(spin->minimum(), 0);
            QCOMPARE(spin->maximum(), 59);
            QCOMPARE(spin->value(), 30);
        }
    }

    // No bound control outside the table, besides those of the video and
    // lighting widgets; the two matrices carry the map names.
    void formHasNoOtherBoundControls()
    {
        ConfigureCameraWidget editor(nullptr, nullptr);
        QStringList names;
        for (QWidget* widget : editor.findChildren<QWidget*>())
        {
            if (widget->property("FirmwareKey").toString().isEmpty())
                continue;
            // Controls inside the shared video-quality and lighting widgets are bound separately
            // and are left out of this count.
            if (editor.mSharedVideoQualityWidget->isAncestorOf(widget) || editor.mLightingWidget->isAncestorOf(widget))
                continue;
            names << widget->objectName();
        }
        // 24 is the number of rows in formBindings_data, so a new bound control must be added
        // there as well.
        QCOMPARE(names.size(), 24);
        QCOMPARE(editor.cameraSettingsMatrix()->property("settingsMap").toString(), QStringLiteral("universal"));
        QCOMPARE(editor.switchMatrix()->property("settingsMap").toString(), QStringLiteral("switch"));
        QCOMPARE(editor.cameraSettingsMatrix()->isAncestorOf(editor.mAutomaticPowerOffMenu), true);
        QCOMPARE(editor.switchMatrix()->isAncestorOf(editor.mGpsHertz1Button), true);
        QCOMPARE(editor.cameraSettingsMatrix()->sideTabBar()->tabText(0), QStringLiteral("Global Camera\nSettings"));
        QCOMPARE(editor.switchMatrix()->topTabBar()->tabData(1).toString(), QStringLiteral("position2Tab"));
        QCOMPARE(editor.switchMatrix()->sideTabBar()->count(), 5);
        // Only the five-button set has the values 4 and 5.
        QCOMPARE(editor.mGpsDataRate12HertzControls->findChildren<QRadioButton*>().size(), 3);
        QCOMPARE(editor.mGpsDataRate124HertzControls->findChildren<QRadioButton*>().size(), 5);
    }

    void menuItemStoresItsValue_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("3 mintues") << "mAutomaticPowerOffMenu" << "3 mintues" << "PWR_TIME" << "180";
        QTest::newRow("20 minutes") << "mAutomaticPowerOffMenu" << "20 minutes" << "PWR_TIME" << "1200";
        QTest::newRow("45 minutes") << "mBluetoothPowerOffMenu" << "45 minutes" << "BT_TIME" << "45";
        QTest::newRow("low") << "mCameraVideoQualityComboBox" << "Low" << "BR" << "D";
        QTest::newRow("medium") << "mCameraVideoQualityComboBox" << "Medium" << "BR" << "H";
        QTest::newRow("high") << "mCameraVideoQualityComboBox" << "High" << "BR" << "M";
    }

    // Picking item i of a menu stores the i-th value of its list.
    void menuItemStoresItsValue()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, key);
        QFETCH(QString, value);
        Camera* camera = mountCard(k1080, cardSettings(k1080));
        QVERIFY(camera);
        auto editor = openEditor(camera);
        auto* combo = editor->findChild<QComboBox*>(menu);
        QVERIFY(combo);
        const int index = combo->findText(item);
        QVERIFY(index >= 0);
        // The combo is first moved away so that the second call is always a change. For example,
        // if index 0 is current, the combo goes to 1 and then back to 0.
        combo->setCurrentIndex(index == combo->currentIndex() ? (index + 1) % combo->count() : index);
        combo->setCurrentIndex(index);
        // The map holds the value from the combo's list, not the item text, and is marked dirty.
        QCOMPARE(editor->globalSettings().find(key), value);
        QVERIFY(editor->globalSettings().isDirty());
    }

    // A menu position without an entry of its list stores nothing, with one
    // warning.
    void indexOutsideTheValueListStoresNothing()
    {
        Camera* camera = mountCard(k1080, cardSettings(k1080));
        QVERIFY(camera);
        auto editor = openEditor(camera);
        // The extra item has no matching entry in the value list.
        editor->mAutomaticPowerOffMenu->addItem(QStringLiteral("extra"));
        // Created after the editor loaded, so loading messages are not counted.
        ConfigLogCapture log;
        editor->mAutomaticPowerOffMenu->setCurrentIndex(editor->mAutomaticPowerOffMenu->count() - 1);
        QVERIFY(!editor->globalSettings().contains(QStringLiteral("PWR_TIME")));
        QVERIFY(!editor->globalSettings().isDirty());
        // Exactly one warning-level line, and the key is still absent from the global map.
        QCOMPARE(log.lines.filter(QStringLiteral(" WARN ")).size(), 1);
        log.lines.clear();
        // Clearing the selection (index -1) warns once more and stores nothing.
        editor->mAutomaticPowerOffMenu->setCurrentIndex(-1);
        QCOMPARE(log.lines.filter(QStringLiteral(" WARN ")).size(), 1);
        QVERIFY(!editor->globalSettings().isDirty());
    }

    // ---------------------------------------------------------------------
    // A camera with settings per switch position

    void perSwitchSettingsLoadSwitchAndSave()
    {
        // Each map is clean right after loading, and the form shows switch position 1 from the hi
        // map.
        const QByteArray original = cardSettings(kGps);
        Camera* camera = mountCard(kGps, original);
        QVERIFY(camera);
        Responder responder;
        auto editor = openEditor(camera);
        QVERIFY(!editor->hiSettings().isDirty());
        QVERIFY(!editor->loSettings().isDirty());
        QVERIFY(!editor->globalSettings().isDirty());
        QCOMPARE(editor->mMicGainSpinBox->value(), 33);
        QVERIFY(editor->mCameraBeepsOnRadioButton->isChecked());
        QVERIFY(!editor->mCameraBeepsOffRadioButton->isChecked());

        // Tab 1 is switch position 2. Its values live in the lo map, which the file writes with
        // the prefix "2".
        editor->switchMatrix()->topTabBar()->setCurrentIndex(1);
        QCOMPARE(editor->currentSwitch(), 1);
        // The new value lands only in the lo map, and the slider follows the spin box.
        editor->mMicGainSpinBox->setValue(45);
        QCOMPARE(editor->loSettings().find(QStringLiteral("MIC")), QStringLiteral("45"));
        QCOMPARE(editor->hiSettings().find(QStringLiteral("MIC")), QStringLiteral("33"));
        QVERIFY(editor->loSettings().isDirty());
        QVERIFY(!editor->hiSettings().isDirty());
        QVERIFY(!editor->globalSettings().isDirty());
        QCOMPARE(editor->mMicGainSlider->value(), 45);

        // Returning to tab 0 reloads the hi map's value and asks nothing.
        editor->switchMatrix()->topTabBar()->setCurrentIndex(0);
        QCOMPARE(editor->currentSwitch(), 0);
        QCOMPARE(editor->mMicGainSpinBox->value(), 33);
        QVERIFY(!editor->hiSettings().isDirty());
        QVERIFY(!editor->globalSettings().isDirty());
        QVERIFY(responder.asked.isEmpty());

        QSignalSpy accepted(editor.get(), &ConfigureCameraWidget::accept);
        // Done saves and then emits accept. Only the notice is shown, with no save question.
        editor->mConfigDoneButton->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(responder.texts(), QStringList{kNotice});

        // The saved file differs from the card in exactly three places. Here 45 reaches the lo
        // map's line, for example 2MIC:33 becomes 2MIC:45.
        QByteArray expected = replaced(original, "2MIC:33\r\n", "2MIC:45\r\n");
        // Saving turns UPDATE:N into UPDATE:Y.
        expected = replaced(expected, "UPDATE:N\r\n", "UPDATE:Y\r\n");
        // The camera's clock line, missing from the template, ends the global block.
        expected = replaced(expected, "CAMERA NAME:TRAVLEN GPS\r\n", "CAMERA NAME:TRAVLEN GPS\r\nDT:2026/03/04 05:06:07\r\n");
        QCOMPARE(readFile(camera->settingsFilePath()), expected);

        // Saving leaves the maps dirty: leaving asks again, and the notice shows again.
        responder.asked.clear();
        // The save question comes first. The responder answers it with No, and the notice still
        // follows.
        editor->aboutToClose();
        QCOMPARE(responder.texts(), (QStringList{kSaveQuestion, kNotice}));
        responder.asked.clear();
        // Cancel shows the notice again, because the maps are still dirty after the save.
        editor->mConfigCancelButton->click();
        QCOMPARE(responder.texts(), QStringList{kNotice});
    }

    // Leaving right after loading asks nothing and shows no notice.
    void leavingUnchangedAsksNothing()
    {
        Camera* camera = mountCard(kVyra3, cardSettings(kVyra3));
        QVERIFY(camera);
        const QByteArray before = readFile(camera->settingsFilePath());
        Responder responder;
        auto editor = openEditor(camera);
        // Neither leaving nor Cancel asks anything, and the card stays byte for byte unchanged.
        editor->aboutToClose();
        QSignalSpy rejected(editor.get(), &ConfigureCameraWidget::reject);
        editor->mConfigCancelButton->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(responder.asked.isEmpty());
        QCOMPARE(readFile(camera->settingsFilePath()), before);
    }

    // ---------------------------------------------------------------------
    // A camera without settings per switch position, frame rates and names

    void withoutPerSwitchSettingsEverythingIsGlobal()
    {
        Camera* camera = mountCard(k1080, cardSettings(k1080));
        QVERIFY(camera);
        auto editor = openEditor(camera);
        // The tab is switched to position 2, yet every change still goes to the global map because
        // this model keeps no per-switch settings.
        editor->switchMatrix()->topTabBar()->setCurrentIndex(1);
        editor->mMicGainSpinBox->setValue(20);
        editor->mCameraBeepsOffRadioButton->click();
        editor->mGpsHertz2Button->click();
        // Index 2 is "High", which stores M.
        editor->mCameraVideoQualityComboBox->setCurrentIndex(2);
        QCOMPARE(editor->globalSettings().find(QStringLiteral("MIC")), QStringLiteral("20"));
        QCOMPARE(editor->globalSettings().find(QStringLiteral("SILENT")), QStringLiteral("1"));
        QCOMPARE(editor->globalSettings().find(QStringLiteral("GPS_REC")), QStringLiteral("2"));
        QCOMPARE(editor->globalSettings().find(QStringLiteral("BR")), QStringLiteral("M"));
        for (const char* key : {"MIC", "SILENT", "GPS_REC", "BR"})
        {
            // Nothing reaches the hi or lo maps, and they stay clean.
            QVERIFY(!editor->hiSettings().contains(QLatin1String(key)));
            QVERIFY(!editor->loSettings().contains(QLatin1String(key)));
        }
        QVERIFY(!editor->hiSettings().isDirty());
        QVERIFY(!editor->loSettings().isDirty());
    }

    // On a model with rate multiplier 2 the "25" button is the file's 50.
    void frameRateButtonWritesTheMultipliedRate()
    {
        Camera* camera = mountCard(kGps, cardSettings(kGps));
        QVERIFY(camera);
        // Multiplier 2 means the file holds twice the rate the form shows.
        QCOMPARE(camera->baseFpsRateMultiplier(), 2);
        Responder responder;
        auto editor = openEditor(camera);
        QCOMPARE(gCurrentFPS, 30);
        QVERIFY(editor->mFps30RadioButton->isChecked());
        // The map stores the shown rate of 25 and gCurrentFPS follows it. Saving writes 25 × 2 =
        // 50.
        editor->mFps25RadioButton->click();
        QCOMPARE(editor->globalSettings().find(QStringLiteral("FPS")), QStringLiteral("25"));
        QCOMPARE(gCurrentFPS, 25);
        QVERIFY(editor->applyButtonClicked());
        QVERIFY(readFile(camera->settingsFilePath()).contains("\r\nFPS:50\r\n"));
    }

    void frameRateBaseFollowsTheFile_data()
    {
        QTest::addColumn<QByteArray>("fpsLine");  // empty: no line
        QTest::addColumn<int>("base");
        // A model with multiplier 1: the editor's own rule maps the rates.
        QTest::newRow("50") << QByteArray("FPS:50") << 25;
        QTest::newRow("100") << QByteArray("FPS:100") << 25;
        QTest::newRow("60") << QByteArray("FPS:60") << 30;
        QTest::newRow("120") << QByteArray("FPS:120") << 30;
        QTest::newRow("25") << QByteArray("FPS:25") << 25;
        QTest::newRow("missing") << QByteArray() << 0;
    }

    void frameRateBaseFollowsTheFile()
    {
        QFETCH(QByteArray, fpsLine);
        QFETCH(int, base);
        // Replaces the template's FPS:30 line, or removes it when the row gives no line.
        Camera* camera = mountCard(kVyra2, replaced(cardSettings(kVyra2), "FPS:30\r\n",
                                                    fpsLine.isEmpty() ? QByteArray() : fpsLine + "\r\n"));
        QVERIFY(camera);
        QCOMPARE(camera->baseFpsRateMultiplier(), 1);
        auto editor = openEditor(camera);
        QCOMPARE(gCurrentFPS, base);
    }

    // Typing a name and clicking Save while the field has the focus writes
    // the name and renames the camera.
    void nameTypedAndSavedWithTheFocusInTheField()
    {
        Camera* camera = mountCard(kGps, cardSettings(kGps));
        QVERIFY(camera);
        Responder responder;
        auto editor = openEditor(camera);
        // The window is shown and activated so that the field holds real keyboard focus while the
        // keys are typed.
        editor->show();
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        editor->mCameraNameLineEdit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(editor->mCameraNameLineEdit->hasFocus(), 5000);
        QVERIFY(!editor->mCameraNameLineEdit->isReadOnly());
        // Selecting all lets the typing replace the loaded name.
        editor->mCameraNameLineEdit->selectAll();
        QTest::keyClicks(editor->mCameraNameLineEdit, QStringLiteral("ROADCAM"));
        // The identifier label updates while typing, before any save.
        QCOMPARE(editor->mCameraIdentifierLabel->text(),
                 QStringLiteral("ROADCAM (%1)").arg(camera->cameraModelAsString()));
        QList<const Camera*> renamed;
        // Counts cameraNameChanged signals, to check that saving renames the camera object exactly
        // once.
        connect(camera, &Camera::cameraNameChanged, this, [&renamed](const Camera* which) { renamed << which; });
        QSignalSpy accepted(editor.get(), &ConfigureCameraWidget::accept);
        editor->mConfigDoneButton->click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(renamed, QList<const Camera*>{camera});
        QCOMPARE(camera->cameraName(), QStringLiteral("ROADCAM"));
        // Done commits the focused field's text before writing, so the new name reaches the file.
        QVERIFY(readFile(camera->settingsFilePath()).contains("\r\nCAMERA NAME:ROADCAM\r\n"));
    }

    void restoreDefaultsThenLeaving_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("leave, answer no") << false;
    }

    // Restore Defaults makes every map dirty; Cancel drops it without a
    // question, leaving asks, and No writes nothing.
    void restoreDefaultsThenLeaving()
    {
        QFETCH(bool, cancel);
        // The card's 1MIC line changes from 30 to 12, so the model's default of 30 differs from
        // the stored value and the restore shows on position 1.
        const QByteArray original = replaced(cardSettings(kVyra3), "1MIC:30", "1MIC:12");
        Camera* camera = mountCard(kVyra3, original);
        QVERIFY(camera);
        Responder responder;
        responder.answer = QMessageBox::No;
        auto editor = openEditor(camera);
        editor->switchMatrix()->topTabBar()->setCurrentIndex(1);
        // Position 2 shows the lo map's value from the template.
        QCOMPARE(editor->mMicGainSpinBox->value(), 45);
        // Restore Defaults jumps back to the first tab and marks all three maps dirty.
        editor->mRestoreDefaultsButton->click();
        // Back on position 1, showing the model's defaults.
        QCOMPARE(editor->switchMatrix()->topTabBar()->currentIndex(), 0);
        QCOMPARE(editor->mMicGainSpinBox->value(), 30);
        QVERIFY(editor->hiSettings().isDirty());
        QVERIFY(editor->loSettings().isDirty());
        QVERIFY(editor->globalSettings().isDirty());
        QCOMPARE(editor->currentSwitch(), 0);
        if (cancel)
        {
            // Cancel discards the changes without asking.
            editor->mConfigCancelButton->click();
            QVERIFY(responder.asked.isEmpty());
        }
        else
        {
            // Leaving asks once. The answer No writes nothing.
            editor->aboutToClose();
            QCOMPARE(responder.texts(), QStringList{kSaveQuestion});
        }
        // Either way the card keeps its original bytes.
        QCOMPARE(readFile(camera->settingsFilePath()), original);
    }

    // ---------------------------------------------------------------------
    // Error paths

    void failedSaveKeepsTheEditorOpen_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("camera unplugged") << true;
        QTest::newRow("write fails") << false;
    }

    void failedSaveKeepsTheEditorOpen()
    {
        QFETCH(bool, unplug);
        const QByteArray original = cardSettings(kGps);
        Camera* camera = mountCard(kGps, original);
        QVERIFY(camera);
        const QString fileName = QFileInfo(camera->settingsFilePath()).fileName();
        Responder responder;
        auto editor = openEditor(camera);
        // On tab 0, this marks the hi map dirty.
        editor->mMicGainSpinBox->setValue(50);
        QString path = camera->settingsFilePath();
        // When unplugged, the card's folder now lies under its ".gone-" name, so the original
        // bytes are checked there.
        if (unplug)
        {
            unmountCard(camera);
            path = mVolumes.filePath(QStringLiteral(".gone-") + QFileInfo(camera->mRootPath).fileName() + "/"
                                     + fileName);
        }
        else
        {
            // Fails only writes to the settings file.
            FirmwareIO::setWriteFaultForTesting(
                [](const QString& target) { return target.endsWith(QLatin1String("FW_RTC.txt")); });
        }
        QSignalSpy accepted(editor.get(), &ConfigureCameraWidget::accept);
        editor->mConfigDoneButton->click();
        // No accept: the editor stays open, shows the failure box without the notice, and keeps
        // the edited value in both map and form.
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(responder.texts(), QStringList{ConfigureCameraWidget::saveFailedText()});
        QVERIFY(!editor->settingsSaved());
        QCOMPARE(editor->hiSettings().find(QStringLiteral("MIC")), QStringLiteral("50"));
        QCOMPARE(editor->mMicGainSpinBox->value(), 50);
        QCOMPARE(readFile(path), original);

        // Leaving through another view: asked, Yes tries again and fails
        // again; no changed-camera notice.
        responder.asked.clear();
        // Answering Yes saves again on leaving, which fails in the same way and leaves the file
        // untouched.
        responder.answer = QMessageBox::Yes;
        editor->aboutToClose();
        QCOMPARE(responder.texts(), (QStringList{kSaveQuestion, ConfigureCameraWidget::saveFailedText()}));
        QCOMPARE(readFile(path), original);
    }

    // The dump after reading goes to the debug copy only.
    void dumpAfterReadWritesOnlyTheDebugCopy()
    {
        // Enables the dump preference before the card is loaded.
        useSettings("DumpFirmwareFileAfterRead=1\n");
        const QByteArray original = cardSettings(kGps);
        Camera* camera = mountCard(kGps, original);
        QVERIFY(camera);
        auto editor = openEditor(camera);
        // The dump is a separate file next to the settings file. It holds the loaded per-switch
        // lines, such as 1MIC:33.
        const QString debugCopy = camera->mRootPath + QStringLiteral("/FW_RTC-debug.txt");
        QVERIFY(QFile::exists(debugCopy));
        QVERIFY(readFile(debugCopy).contains("\r\n1MIC:33\r\n"));
        // The real settings file is untouched, and loading plus dumping leave the maps clean.
        QCOMPARE(readFile(camera->settingsFilePath()), original);
        QVERIFY(!editor->hiSettings().isDirty());
        QVERIFY(!editor->globalSettings().isDirty());
    }

    // ---------------------------------------------------------------------
    // Fitting the form to the model

    void adaptationPerModel_data()
    {
        // The model's vid and pid, the card's settings, then what the form must show for that
        // model.
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("nameSetting");
        QTest::addColumn<bool>("perSwitch");
        QTest::addColumn<int>("positions");
        QTest::addColumn<bool>("frameRate");
        QTest::addColumn<bool>("gps");
        QTest::addColumn<bool>("laser");
        QTest::addColumn<QStringList>("optionalShown");
        QTest::addColumn<int>("micMaximum");
        QTest::addColumn<QString>("fps30Text");
        QTest::addColumn<QStringList>("switchTabs");  // visible side tabs of the switch matrix
        QTest::addColumn<QString>("tab1");
        QTest::addColumn<QString>("tab2");

        // Without settings per switch the side tabs of the switch pages are hidden as a whole.
        const QStringList videoOnly;
        // Returns the new row so that each line below can chain the remaining columns in
        // declaration order.
        auto add = [](const char* name, const Model& model, const QByteArray& settings) -> QTestData& {
            return QTest::newRow(name) << QString::fromLatin1(model.vid) << QString::fromLatin1(model.pid) << settings;
        };
        // After the settings come the columns: name setting, per-switch, positions, frame rate,
        // GPS, laser, optional controls shown in the order of the test's list, microphone maximum,
        // 30 fps text, visible switch tabs, and the two tab texts.
        add("720", k720, cardSettings(k720))
            << false << false << 2 << false << false << false << QStringList{} << 59 << "30 fps" << videoOnly
            << "HD Switch" << "SD Switch";
        add("1080", k1080, cardSettings(k1080))
            << false << false << 2 << false << false << false << QStringList{} << 59 << "30 fps" << videoOnly
            << "HI Switch" << "LO Switch";
        add("gps 0.0", kGps, cardSettings(kGps))
            << true << true << 2 << true << true << false << QStringList{"mCameraBeepsControls"} << 59 << "30/60 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "gpsSettingsTab"}
            << "Position 1" << "Position 2";
        // Only the version text differs from the previous row, and it shows two more optional
        // controls. The version gates them.
        add("gps 1.20", kGps, replaced(cardSettings(kGps), "GPS V0.0", "GPS V1.20"))
            << true << true << 2 << true << true << false
            << QStringList{"mCameraBeepsControls", "mGpsDataRate12HertzControls", "mAutoPowerOffControls"} << 59
            << "30/60 fps" << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "gpsSettingsTab"}
            << "Position 1" << "Position 2";
        add("vizo", kVizo, cardSettings(kVizo))
            << true << true << 2 << true << true << false
            << QStringList{"mWhiteBalanceControls", "mCameraBeepsControls", "mGpsDataRate124HertzControls",
                           "mAutoPowerOffControls"}
            << 59 << "30/60 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "gpsSettingsTab"}
            << "Position 1" << "Position 2";
        add("ridi 1700", kRidi, cardSettings(kRidi))
            << true << true << 2 << true << true << true
            << QStringList{"mLedControls", "mWhiteBalanceControls", "mExternalMicSensitivityControls",
                           "mCameraBeepsControls", "mGpsDataRate124HertzControls", "mGpsVizoHertz5Button",
                           "mBluetoothPowerOffControls"}
            << 59 << "30/60/120 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "gpsSettingsTab",
                           "lightsSettingsTab"}
            << "Position 1" << "Position 2";
        // This row has one switch position and a microphone maximum of 42. The second tab keeps
        // its default text.
        add("vyra", kVyra, cardSettings(kVyra))
            << true << true << 1 << true << false << false << QStringList{"mCameraBeepsControls"} << 42 << "30 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab"}
            << "Video/Audio" << "Position 2";
        add("vyra2", kVyra2, cardSettings(kVyra2))
            << true << true << 1 << true << false << true
            << QStringList{"mLedControls", "mWhiteBalanceControls", "mCameraBeepsControls"} << 42 << "30/60 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "lightsSettingsTab"}
            << "Video/Audio" << "Position 2";
        // These rows have two positions, but both tabs read "Video/Audio". The Japan variant
        // differs from the plain model only in the laser controls.
        add("vyra3", kVyra3, cardSettings(kVyra3))
            << true << true << 2 << true << false << true
            << QStringList{"mLedControls", "mWhiteBalanceControls", "mCameraBeepsControls"} << 59
            << "30/60/120 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "lightsSettingsTab"}
            << "Video/Audio" << "Video/Audio";
        add("vyra3 japan", kVyra3Japan, cardSettings(kVyra3Japan))
            << true << true << 2 << true << false << false
            << QStringList{"mLedControls", "mWhiteBalanceControls", "mCameraBeepsControls"} << 59
            << "30/60/120 fps"
            << QStringList{"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "lightsSettingsTab"}
            << "Video/Audio" << "Video/Audio";
    }

    void adaptationPerModel()
    {
        QFETCH(QString, vid);
        QFETCH(QString, pid);
        QFETCH(QByteArray, settings);
        QFETCH(bool, nameSetting);
        QFETCH(bool, perSwitch);
        QFETCH(int, positions);
        QFETCH(bool, frameRate);
        QFETCH(bool, gps);
        QFETCH(bool, laser);
        QFETCH(QStringList, optionalShown);
        QFETCH(int, micMaximum);
        QFETCH(QString, fps30Text);
        QFETCH(QStringList, switchTabs);
        QFETCH(QString, tab1);
        QFETCH(QString, tab2);

        const QByteArray vidText = vid.toLatin1();
        const QByteArray pidText = pid.toLatin1();
        // The model is rebuilt from the row's ids with an empty template name, since the settings
        // are already given.
        Camera* camera = mountCard(Model{vidText.constData(), pidText.constData(), ""}, settings);
        QVERIFY(camera);
        auto editor = openEditor(camera);

        // Identifier: name and model, or the model alone.
        const QString modelText = camera->cameraModelAsString();
        QVERIFY(!modelText.isEmpty());
        // With a name setting the label reads "name (model)"; otherwise it shows the model alone.
        QCOMPARE(editor->mCameraIdentifierLabel->text(),
                 nameSetting ? QStringLiteral("%1 (%2)").arg(camera->cameraName(), modelText) : modelText);
        // Plain text, so a name containing markup shows literally.
        QCOMPARE(editor->mCameraIdentifierLabel->textFormat(), Qt::PlainText);

        // Frames and optional controls.
        QCOMPARE(shown(editor->mCameraNameFrame), nameSetting);
        QCOMPARE(shown(editor->mVideoCaptureRateFrame), frameRate);
        QCOMPARE(shown(editor->mCameraVideoQualityFrame), !perSwitch);
        QCOMPARE(shown(editor->mAssistNowUpdateFrame), gps);
        QCOMPARE(shown(editor->mAutoUpdateOnOffStatusLabel), gps);
        QCOMPARE(shown(editor->mLaserControls), laser);
        // actuallyShown keeps this order, so the rows must list their shown controls in the same
        // order.
        const QStringList optional{"mLedControls",
                                   "mWhiteBalanceControls",
                                   "mExternalMicSensitivityControls",
                                   "mCameraBeepsControls",
                                   "mGpsDataRate12HertzControls",
                                   "mGpsDataRate124HertzControls",
                                   "mGpsVizoHertz5Button",
                                   "mAutoPowerOffControls",
                                   "mBluetoothPowerOffControls"};
        QStringList actuallyShown;
        for (const QString& name : optional)
        {
            QWidget* widget = editor->findChild<QWidget*>(name);
            QVERIFY2(widget, qPrintable(name));
            if (shown(widget))
                actuallyShown << name;
        }
        QCOMPARE(actuallyShown, optionalShown);
        QCOMPARE(editor->mFps30RadioButton->text(), fps30Text);

        // Shared frames: on the switch pages, writing to a switch map, or on
        // the camera-wide pages, writing to the global map.
        QCOMPARE(editor->mSharedAudioWidget->parentWidget(),
                 perSwitch ? editor->mSwitchAudioWidgetContainer : editor->mCameraAudioWidgetContainer);
        QCOMPARE(editor->mSharedLightingWidget->parentWidget(),
                 perSwitch ? editor->mSwitchLightingWidgetContainer : editor->mCameraLightingWidgetContainer);
        QCOMPARE(editor->mSharedVideoQualityWidget->parentWidget(),
                 perSwitch ? editor->mSwitchVideoWidgetContainer : editor->mCameraVideoWidgetContainer);
        QCOMPARE(editor->switchMatrix()->isAncestorOf(editor->mMicGainSpinBox), perSwitch);
        // Always moves to a different value: a current 3 becomes 4, anything else becomes 3.
        editor->mMicGainSpinBox->setValue(editor->mMicGainSpinBox->value() == 3 ? 4 : 3);
        // Which map turns dirty shows where the microphone is bound.
        QCOMPARE(editor->hiSettings().isDirty(), perSwitch);
        QCOMPARE(editor->globalSettings().isDirty(), !perSwitch);

        // Pages and tabs.
        QCOMPARE(editor->mCameraSwitchesStackedWidget->currentWidget(),
                 perSwitch ? editor->mSwitchTabsPage : editor->mCameraVideoPage);
        QCOMPARE(editor->mCameraSettingsStackedWidget->currentWidget(),
                 perSwitch ? editor->mGlobalCameraSettingsPage : editor->mCameraSettingsStackedWidgetVideoPage);
        SideTabBar* tabs = editor->switchMatrix()->sideTabBar();
        // Every switch side tab is checked, visible or not, against the row's list.
        for (const char* name : {"videoSettingsTab", "audioSettingsTab", "lightingSettingsTab", "gpsSettingsTab",
                                 "lightsSettingsTab"})
            QCOMPARE(tabs->isTabVisible(QString::fromLatin1(name)), switchTabs.contains(QLatin1String(name)));
        if (!perSwitch)
            QCOMPARE(editor->cameraSettingsMatrix()->sideTabBar()->currentIndex(), 0);

        // Switch tabs, icons and instructions.
        QTabBar* top = editor->switchMatrix()->topTabBar();
        QCOMPARE(top->tabText(0), tab1);
        // With one position the second tab keeps the text it had.
        QCOMPARE(top->tabText(1), tab2);
        QVERIFY(editor->switch1IconLabel());
        QVERIFY(editor->switch2IconLabel());
        // With one position there are no switch icons or tab buttons, the button width is 0, and
        // the instructions do not mention the tabs.
        if (positions == 1)
        {
            QVERIFY(editor->switch1IconLabel()->pixmap(Qt::ReturnByValue).isNull());
            QVERIFY(!top->tabButton(0, QTabBar::RightSide));
            QVERIFY(!top->tabButton(1, QTabBar::RightSide));
            QCOMPARE(editor->switchMatrix()->mTopTabButtonWidth, 0);
            QCOMPARE(editor->mCameraPageInstructionsLabel->text(),
                     QStringLiteral("Settings on this page affect the entire camera and may impact the settings on "
                                    "the tabs below."));
        }
        else
        {
            QVERIFY(!editor->switch1IconLabel()->pixmap(Qt::ReturnByValue).isNull());
            QVERIFY(!editor->switch2IconLabel()->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(top->tabButton(0, QTabBar::RightSide), editor->switch1IconLabel());
            QCOMPARE(top->tabButton(1, QTabBar::RightSide), editor->switch2IconLabel());
            QCOMPARE(editor->switchMatrix()->mTopTabButtonWidth, 20);
            // The instructions name both tab texts, for example "Position 1 and Position 2".
            QCOMPARE(editor->mCameraPageInstructionsLabel->text(),
                     QStringLiteral("Settings on this page affect the entire camera.  Use the %1 and %2 sections to "
                                    "modify specific switch settings.")
                         .arg(tab1, tab2));
        }

        // Microphone ranges from the model.
        QCOMPARE(editor->mMicGainSlider->maximum(), micMaximum);
        QCOMPARE(editor->mMicGainSpinBox->maximum(), micMaximum);
        QCOMPARE(editor->mMicGainMaxLabel->text(), QString::number(micMaximum));
        QCOMPARE(editor->mExternalMicGainMaxLabel->text(), QString::number(camera->maximumExternalMicrophoneSensitivity()));
        QCOMPARE(editor->mExternalMicGainMinLabel->text(), QString::number(camera->minimumExternalMicrophoneSensitivity()));
        QCOMPARE(editor->mMicGainMinLabel->text(), QStringLiteral("0"));
    }

    void bitRateLevel_data()
    {
        QTest::addColumn<bool>("perSwitch");
        QTest::addColumn<QByteArray>("rate");
        QTest::addColumn<QString>("key");
        // With per-switch settings, D and L are low, M is medium and H is high.
        QTest::newRow("per switch D") << true << QByteArray("D") << "low";
        QTest::newRow("per switch L") << true << QByteArray("L") << "low";
        QTest::newRow("per switch M") << true << QByteArray("M") << "med";
        QTest::newRow("per switch H") << true << QByteArray("H") << "high";
        QTest::newRow("1080 D") << false << QByteArray("D") << "low";
        // On the 1080, the levels follow the combo's D|H|M order, so H is medium and M is high.
        QTest::newRow("1080 H") << false << QByteArray("H") << "med";
        QTest::newRow("1080 M") << false << QByteArray("M") << "high";
    }

    // "BR": D is level 0 everywhere; M is level 1 with settings per switch
    // and level 2 on the other models.
    void bitRateLevel()
    {
        QFETCH(bool, perSwitch);
        QFETCH(QByteArray, rate);
        QFETCH(QString, key);
        const Model& model = perSwitch ? kGps : k1080;
        // Changes the rate in the first position's line for the GPS template, or in the
        // tab-separated global line for the 1080.
        const QByteArray settings = perSwitch ? replaced(cardSettings(kGps), "1BR:H", "1BR:" + rate)
                                              : replaced(cardSettings(k1080), "BR:\tD", "BR:\t" + rate);
        Camera* camera = mountCard(model, settings);
        QVERIFY(camera);
        auto editor = openEditor(camera);
        QCOMPARE(editor->mSharedVideoQualityWidget->bitRateKey(), key);
        if (!perSwitch)
            QCOMPARE(editor->mCameraVideoQualityComboBox->currentIndex(), QByteArray("DHM").indexOf(rate));
    }

    void statusLines_data()
    {
        QTest::addColumn<bool>("gpsCamera");
        QTest::addColumn<bool>("updates");
        // A null stamp writes no file. A non-null one writes its bytes as the stamp file.
        QTest::addColumn<QByteArray>("stamp");  // null: no stamp file
        QTest::addColumn<QString>("assistNow");
        QTest::addColumn<QString>("autoUpdate");  // empty: hidden
        QTest::newRow("gps, no stamp") << true << true << QByteArray()
                                       << "Last update on camera:  <b>None</b>" << "On";
        QTest::newRow("gps, stamp, updates off")
            << true << false << QByteArray("2026-02-01 10:00\n") << "Last update on camera:  <b>2026-02-01 10:00</b>"
            << "Off";
        // Markup inside the stamp must come out escaped within the bold text.
        QTest::newRow("gps, markup in the stamp")
            << true << true << QByteArray("<b>x</b>") << "Last update on camera:  <b>&lt;b&gt;x&lt;/b&gt;</b>"
            << "On";
        // Without GPS, both status lines stay hidden, whatever the stamp or preference.
        QTest::newRow("no gps, updates off") << false << false << QByteArray("2026") << QString() << QString();
    }

    // AssistNow stamp and auto-update line.
    void statusLines()
    {
        QFETCH(bool, gpsCamera);
        QFETCH(bool, updates);
        QFETCH(QByteArray, stamp);
        QFETCH(QString, assistNow);
        QFETCH(QString, autoUpdate);
        // Set before the editor opens, since the auto-update line is expected to reflect it.
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableFirmwareUpdates"), updates);
        const Model& model = gpsCamera ? kGps : kVyra3;
        // The stamp's name in another letter case, as a card may hold it.
        Camera* camera = mountCard(model, cardSettings(model),
                                   stamp.isNull() ? QByteArray() : QByteArray("LASTASSISTNOWFILEUPDATE.TXT"), stamp);
        QVERIFY(camera);
        auto editor = openEditor(camera);
        QCOMPARE(shown(editor->mAssistNowUpdateFrame), gpsCamera);
        QCOMPARE(shown(editor->mAutoUpateStatusLabel), gpsCamera);
        QCOMPARE(shown(editor->mAutoUpdateOnOffStatusLabel), !autoUpdate.isEmpty());
        if (!gpsCamera)
            return;
        QCOMPARE(editor->mAssistNowUpdateLabel->text(), assistNow);
        // Rich text, because the label bolds the stamp. This is why the stamp itself must be
        // escaped.
        QCOMPARE(editor->mAssistNowUpdateLabel->textFormat(), Qt::RichText);
        QCOMPARE(editor->mAutoUpdateOnOffStatusLabel->text(), autoUpdate);
        // Only the fixed part of the free-space text is checked, since the amount depends on the
        // disk.
        QVERIFY(editor->mFreeMemoryStatusLabel->text().contains(QStringLiteral(" GB Free (")));
        QCOMPARE(editor->mFirmwareVersionLabel->text(), QStringLiteral("V") + camera->firmwareVersionAsString(false));
    }

    // Deleting a shown editor while the name field has the focus (the
    // configure view does after Save) records nothing into the dying maps.
    void deletingAShownEditorWithTheFocusInTheName()
    {
        Camera* camera = mountCard(kVyra3, cardSettings(kVyra3));
        QVERIFY(camera);
        const QByteArray before = readFile(camera->settingsFilePath());
        auto editor = openEditor(camera);
        editor->show();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        editor->mCameraNameLineEdit->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(editor->mCameraNameLineEdit->hasFocus(), 5000);
        // Typing leaves an unsaved edit in the focused field.
        QTest::keyClicks(editor->mCameraNameLineEdit, QStringLiteral("X"));
        // Tracks the field to confirm that it is destroyed together with the editor.
        QPointer<QLineEdit> field = editor->mCameraNameLineEdit;
        editor.reset();
        QVERIFY(!field);
        // Destroying the editor saves nothing, so the card keeps its bytes.
        QCOMPARE(readFile(camera->settingsFilePath()), before);
    }

    // The name field's typing shows in the identifier as plain text.
    void identifierFollowsTyping()
    {
        Camera* camera = mountCard(kVyra3, cardSettings(kVyra3));
        QVERIFY(camera);
        auto editor = openEditor(camera);
        editor->mCameraNameLineEdit->setFocus();
        editor->mCameraNameLineEdit->clear();
        // The tags are typed as plain characters, and the identifier must show them literally
        // rather than as formatting.
        QTest::keyClicks(editor->mCameraNameLineEdit, QStringLiteral("<i>A</i>"));
        QCOMPARE(editor->mCameraIdentifierLabel->text(),
                 QStringLiteral("<i>A</i> (%1)").arg(camera->cameraModelAsString()));
        QCOMPARE(editor->mCameraIdentifierLabel->textFormat(), Qt::PlainText);
    }
};

MW_TEST_MAIN(TestConfigureCamera)
#include "tst_configurecamera.moc"
