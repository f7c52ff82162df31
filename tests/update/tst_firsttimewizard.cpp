// The first-time camera wizard and its configure page, on camera cards on
// fake volumes. The configure page's frame rate follows the system locale:
// the same program runs again under other locales (LC_ALL) for the rows of
// that table.

#include "UpdateTestMain.h"

#include <Camera.h>
#include <CameraCards.h>
#include <FirmwareIO.h>
#include <FirstTimeExperienceDialog.h>
#include <FteConfigurePage.h>
#include <MwLogCapture.h>
#include <VModalResponder.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <ctime>

using CameraCards::Model;

namespace
{
// The fixed instant the firmware clock returns during the tests. Under the EST5 zone set beside
// it, it reads as 12:06:07 local time, and that is the time in every expected DT line.
const QDateTime kClock(QDate(2026, 3, 4), QTime(17, 6, 7), Qt::UTC);

// The environment variable alone is not enough. tzset makes the C library reread TZ, so local-time
// conversions made later in this process use the new zone straight away.
void setTimeZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Looks up a descendant by object name. On a miss it logs the name it was looking for and returns
// null, so a renamed widget shows up in the log next to the failure that follows.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Collects the display texts in index order, so comparing the lists checks the order of the
// entries as well as their texts. An empty menu gives an empty list.
QStringList itemTexts(QComboBox* menu)
{
    QStringList texts;
    for (int i = 0; i < menu->count(); ++i)
        texts << menu->itemText(i);
    return texts;
}

// The Ridi1700 template as a camera writes it, with position 1 taking a
// photo every ten seconds.
QByteArray ridiCard()
{
    // Only the 1RES line changes from the template. "P/10" is the photo mode with its interval,
    // and the menu later shows it as "10 seconds".
    return CameraCards::Volumes::withLine(CameraCards::Volumes::templateSettings(CameraCards::kRidi), "1RES:", "P/10");
}

// The settings after a save at kClock five hours west of UTC: the update
// flag, the offset and the frame rate, and the clock line added at the end
// of the global block.
QByteArray savedSettings(QByteArray settings, const QByteArray& fps)
{
    // Each field goes through withLine, so the expected file keeps the template's layout and CRLF
    // endings.
    settings = CameraCards::Volumes::withLine(settings, "UPDATE:", "Y");
    settings = CameraCards::Volumes::withLine(settings, "UTC_OFFSET:", "7:00");
    settings = CameraCards::Volumes::withLine(settings, "FPS:", fps);
    // The DT line is inserted only if the exact text "DCF_PREFIX:FILE" plus CRLF is present. For
    // example, 17:06:07 UTC five hours west gives 12:06:07. Without that anchor, no DT line is
    // added.
    settings.replace("DCF_PREFIX:FILE\r\n", "DCF_PREFIX:FILE\r\nDT:2026/03/04 12:06:07\r\n");
    return settings;
}

// Runs the wizard shown, with the steps done while it is up; the dialog's
// result (the responder answers with what the buttons did).
int runWizard(FirstTimeExperienceDialog& wizard, const std::function<void(QDialog*)>& steps)
{
    // Every modal request made while the wizard runs comes here. A request that is not a QDialog
    // is answered Ok. The dialog is shown first because the steps check isVisible and send real
    // clicks, and its result is read before it is hidden.
    VModalResponder::setResponder([&](const VModalResponder::Request& request) {
        auto* dialog = qobject_cast<QDialog*>(request.dialog);
        if (!dialog)
            return int(QMessageBox::Ok);
        dialog->show();
        steps(dialog);
        const int result = dialog->result();
        dialog->hide();
        return result;
    });
    // startWizard goes through the responder above, so this returns whatever the lambda returned.
    const int result = wizard.startWizard();
    // The lambda holds steps by reference. Clearing it here stops any later modal request from
    // calling into a function that has already ended.
    VModalResponder::clearResponder();
    return result;
}
} // namespace

// All tests share mVolumes. The cameras they get are pointers into it, and cleanup empties it
// after each test function.
class TestFirstTimeWizard : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test. The fixed clock and zone make every saved DT line the same from
    // run to run.
    void initTestCase()
    {
        FirmwareIO::setClockForTesting([] { return kClock; });
        setTimeZone("EST5");
    }
    // Runs after each test function, and after each data row. It removes any responder or write
    // fault a test left behind and drops the mounted cards, so every test starts from fresh
    // template volumes.
    void cleanup()
    {
        VModalResponder::clearResponder();
        FirmwareIO::setWriteFaultForTesting({});
        mVolumes.clear();
    }
    // Restores the real clock and sets TZ to UTC rather than to the zone the process started with.
    void cleanupTestCase()
    {
        FirmwareIO::setClockForTesting({});
        setTimeZone("UTC");
    }

    // The frame rate, the menu texts and the saved rate under the system
    // locale of the run; only the row of that locale runs.
    void localFrameRateFollowsTheRegion_data()
    {
        // Each column is an expected value under the run's locale. The menu entries built from
        // rate are checked directly, so they need no column.
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("actionHD");
        QTest::addColumn<QString>("wvga120");
        QTest::addColumn<QByteArray>("ridiFps");
        QTest::addColumn<QByteArray>("vyraFps");
        // Only one row is ever added, picked by the locale name. de_DE gives rate 25, "WVGA - 100
        // FPS" and saved rates 50 and 25. en_US, ja_JP and every other locale give 30, "WVGA - 120
        // FPS", 60 and 30.
        const QString locale = QLocale::system().name();
        if (locale == QLatin1String("en_US"))
            QTest::newRow("en_US") << 30 << "Action HD - 720p / 60fps" << "WVGA - 120 FPS" << QByteArray("60")
                                   << QByteArray("30");
        else if (locale == QLatin1String("de_DE"))
            QTest::newRow("de_DE") << 25 << "Action HD - 720p / 50fps" << "WVGA - 100 FPS" << QByteArray("50")
                                   << QByteArray("25");
        else if (locale == QLatin1String("ja_JP"))
            QTest::newRow("ja_JP") << 30 << "Action HD - 720p / 60fps" << "WVGA - 120 FPS" << QByteArray("60")
                                   << QByteArray("30");
        else
            QTest::newRow("no country") << 30 << "Action HD - 720p / 60fps" << "WVGA - 120 FPS" << QByteArray("60")
                                        << QByteArray("30");
    }
    void localFrameRateFollowsTheRegion()
    {
        QFETCH(int, rate);
        QFETCH(QString, actionHD);
        QFETCH(QString, wvga120);
        QFETCH(QByteArray, ridiFps);
        QFETCH(QByteArray, vyraFps);
        // The static rate is checked first, so a wrong locale rule fails here before any widget is
        // built.
        QCOMPARE(FteConfigurePage::localFrameRate(), rate);

        Camera* ridi = mVolumes.mount(CameraCards::kRidi);
        QVERIFY(ridi);
        {
            // The page lives only inside this block. The file is read after the block ends.
            FteConfigurePage page(ridi);
            page.initPage();
            const QStringList modes = itemTexts(child<QComboBox>(&page, "mVideoMode1ComboBox"));
            // Two entries come from the rate. With rate 30 they are "WVGA - 30 FPS" and "WVGA - 60
            // FPS", and with 25 they are "WVGA - 25 FPS" and "WVGA - 50 FPS". The other entries
            // are fixed, apart from the actionHD and wvga120 columns.
            QCOMPARE(modes,
                     (QStringList{"Full HD - 1080p", "Tall HD - 960p", "Travlen HD - 720p", actionHD,
                                  QStringLiteral("WVGA - %1 FPS").arg(rate), QStringLiteral("WVGA - %1 FPS").arg(2 * rate),
                                  wvga120, "Continuous Photos - 2592 x 1944"}));
            // Position 2 must offer the same modes in the same order as position 1.
            QCOMPARE(itemTexts(child<QComboBox>(&page, "mVideoMode2ComboBox")), modes);
            QVERIFY(page.commitChanges());
        }
        const QByteArray ridiSaved = CameraCards::readFile(ridi->settingsFilePath());
        // The CRLF on both sides makes this match a whole line, so "FPS:600" would not pass for
        // "FPS:60". On failure, the whole saved file is printed.
        QVERIFY2(ridiSaved.contains("\r\nFPS:" + ridiFps + "\r\n"), ridiSaved.constData());

        Camera* vyra = mVolumes.mount(CameraCards::kVyra2);
        QVERIFY(vyra);
        {
            FteConfigurePage page(vyra);
            page.initPage();
            // The Vyra2 page is saved untouched. Its FPS line is expected to equal rate, not twice
            // rate as on the Ridi card.
            QVERIFY(page.commitChanges());
        }
        const QByteArray vyraSaved = CameraCards::readFile(vyra->settingsFilePath());
        QVERIFY2(vyraSaved.contains("\r\nFPS:" + vyraFps + "\r\n"), vyraSaved.constData());
    }

    // The one-second entry is singular and every other entry is plural. Both positions list the
    // same nine intervals in ascending order.
    void intervalMenuUsesTheSingularForOneSecond()
    {
        Camera* ridi = mVolumes.mount(CameraCards::kRidi);
        QVERIFY(ridi);
        FteConfigurePage page(ridi);
        page.initPage();
        const QStringList intervals{"1 second",   "3 seconds",  "5 seconds",  "10 seconds", "15 seconds",
                                    "20 seconds", "30 seconds", "45 seconds", "60 seconds"};
        // The template card is used here, so the lists do not depend on any stored interval.
        QCOMPARE(itemTexts(child<QComboBox>(&page, "mPhotoRateMode1ComboBox")), intervals);
        QCOMPARE(itemTexts(child<QComboBox>(&page, "mPhotoRateMode2ComboBox")), intervals);
    }

    // Position 1 stored as a photo every ten seconds: the menus show it;
    // choosing another mode hides the interval, choosing photos again starts
    // at the first interval, and the save writes exactly that.
    void continuousPhotosRoundTrip()
    {
        const QByteArray card = ridiCard();
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, card);
        QVERIFY(ridi);
        FteConfigurePage page(ridi);
        page.initPage();
        auto* mode = child<QComboBox>(&page, "mVideoMode1ComboBox");
        auto* interval = child<QComboBox>(&page, "mPhotoRateMode1ComboBox");
        auto* intervalLabel = child<QLabel>(&page, "mPhotoRate1Label");
        // The stored "P/10" has to select both the photo mode and the ten-second entry.
        QCOMPARE(mode->currentText(), QStringLiteral("Continuous Photos - 2592 x 1944"));
        QCOMPARE(interval->currentText(), QStringLiteral("10 seconds"));
        QVERIFY(!interval->isHidden() && !intervalLabel->isHidden());
        // Position 2 holds Full HD: no interval.
        QCOMPARE(child<QComboBox>(&page, "mVideoMode2ComboBox")->currentText(), QStringLiteral("Full HD - 1080p"));
        QVERIFY(child<QComboBox>(&page, "mPhotoRateMode2ComboBox")->isHidden());

        // Modes are chosen by item data rather than by text. "B" is some mode other than photos,
        // so choosing it must hide the interval menu and its label together.
        mode->setCurrentIndex(mode->findData(QStringLiteral("B")));
        QVERIFY(interval->isHidden() && intervalLabel->isHidden());
        mode->setCurrentIndex(mode->findData(QStringLiteral("P")));
        QVERIFY(!interval->isHidden() && !intervalLabel->isHidden());
        // Going back to photos starts at the first interval, "1 second", not at the ten seconds
        // read from the card.
        QCOMPARE(interval->currentText(), QStringLiteral("1 second"));

        QVERIFY(page.commitChanges());
        // Only position 1 changes, from P/10 to P/1. Every other difference is the set of save
        // fields from savedSettings, with FPS 60.
        QCOMPARE(CameraCards::readFile(ridi->settingsFilePath()),
                 savedSettings(CameraCards::Volumes::withLine(card, "1RES:", "P/1"), "60"));
    }

    // Nothing touched: every value goes back as read (a PAL rate and an
    // interval-less photo mode included), with the local rate, the offset,
    // the clock and the update flag.
    void saveWithoutChangesKeepsTheReadValues()
    {
        // Position 2 is photos with no interval, and the card carries FPS 50.
        QByteArray card = CameraCards::Volumes::withLine(ridiCard(), "2RES:", "P");
        card = CameraCards::Volumes::withLine(card, "FPS:", "50");
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, card);
        QVERIFY(ridi);
        FteConfigurePage page(ridi);
        page.initPage();
        // A photo mode with no stored interval shows "3 seconds".
        QCOMPARE(child<QComboBox>(&page, "mPhotoRateMode2ComboBox")->currentText(), QStringLiteral("3 seconds"));
        QVERIFY(page.commitChanges());
        // The save writes that shown interval back as "P/3". The expected FPS line is 60, not the
        // 50 read from the card.
        QCOMPARE(CameraCards::readFile(ridi->settingsFilePath()),
                 savedSettings(CameraCards::Volumes::withLine(card, "2RES:", "P/3"), "60"));
    }

    void unknownModeLeavesNoSelection()
    {
        // "Z" is not a code the mode menu knows.
        const QByteArray card = CameraCards::Volumes::withLine(ridiCard(), "2RES:", "Z");
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, card);
        QVERIFY(ridi);
        FteConfigurePage page(ridi);
        page.initPage();
        // An unknown code selects nothing (index -1) rather than falling back to the first mode,
        // and the interval stays hidden.
        QCOMPARE(child<QComboBox>(&page, "mVideoMode2ComboBox")->currentIndex(), -1);
        QVERIFY(child<QComboBox>(&page, "mPhotoRateMode2ComboBox")->isHidden());
        QVERIFY(page.commitChanges());
        // The save must still write the unknown code back unchanged as its own line.
        QVERIFY(CameraCards::readFile(ridi->settingsFilePath()).contains("\r\n2RES:Z\r\n"));
    }

    void vyra2ShowsOnePosition()
    {
        Camera* vyra = mVolumes.mount(CameraCards::kVyra2);
        QVERIFY(vyra);
        // The card as mounted, before the page touches it, is the base of the expected file.
        const QByteArray before = CameraCards::readFile(vyra->settingsFilePath());
        FteConfigurePage page(vyra);
        page.initPage();
        // A Vyra2 has one position: the second frame and the switch text and picture are hidden,
        // while the first frame stays.
        QVERIFY(child<QFrame>(&page, "mPosition2Frame")->isHidden());
        QVERIFY(!child<QFrame>(&page, "mPosition1Frame")->isHidden());
        QVERIFY(child<QLabel>(&page, "mSwitchPosition1TextLabel")->isHidden());
        QVERIFY(child<QLabel>(&page, "mSwitchPosition1ImageLabel")->isHidden());
        QCOMPARE(child<QLabel>(&page, "mFteBody1Text")->text(),
                 QStringLiteral("You can set your camera to capture video at different resolutions and rates."));
        const QPixmap picture = child<QLabel>(&page, "mBackOfCameraImageLabel")->pixmap(Qt::ReturnByValue);
        QCOMPARE(picture.toImage(), QPixmap(QStringLiteral(":/Images/welcomeVYRA.jpg")).toImage());
        // Five modes. The frame-rate-dependent WVGA entries offered on the Ridi1700 are absent.
        QCOMPARE(itemTexts(child<QComboBox>(&page, "mVideoMode1ComboBox")),
                 (QStringList{"Full HD - 1080p", "Tall HD - 960p", "Travlen HD - 720p", "Action HD - 720p / 60fps",
                              "Continuous Photos - 2592 x 1944"}));

        // A change of the one position: no line for a second one appears.
        auto* mode = child<QComboBox>(&page, "mVideoMode1ComboBox");
        // "A" is the data of one of the listed modes.
        mode->setCurrentIndex(mode->findData(QStringLiteral("A")));
        QVERIFY(page.commitChanges());
        // The expected file adds nothing for a second position. Only the mode, the update flag and
        // the DT line differ from the card as mounted; there are no FPS or UTC_OFFSET changes.
        QByteArray expected = CameraCards::Volumes::withLine(before, "1RES:", "A");
        expected = CameraCards::Volumes::withLine(expected, "UPDATE:", "Y");
        expected = CameraCards::Volumes::withLine(expected, "DT:", "2026/03/04 12:06:07");
        QCOMPARE(CameraCards::readFile(vyra->settingsFilePath()), expected);
    }

    // The counterpart of the Vyra2 test. The second position, the switch label and the
    // two-position text are shown.
    void ridiShowsBothPositions()
    {
        Camera* ridi = mVolumes.mount(CameraCards::kRidi);
        QVERIFY(ridi);
        FteConfigurePage page(ridi);
        page.initPage();
        QVERIFY(!child<QFrame>(&page, "mPosition2Frame")->isHidden());
        QVERIFY(!child<QLabel>(&page, "mSwitchPosition1TextLabel")->isHidden());
        QCOMPARE(child<QLabel>(&page, "mFteBody1Text")->text(),
                 QStringLiteral("Your camera has a switch that lets you store two different video capture settings "
                                "to choose from when you go out and shoot."));
    }

    // The wizard's titles and buttons page by page, and how each way out
    // leaves the card.
    void wizardEnds_data()
    {
        // result is the dialog's result code: 0 when it is rejected, 1 when it is accepted.
        // written says whether the card should hold the saved settings.
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("written");
        QTest::newRow("exit on the welcome page") << "exit" << 0 << false;
        QTest::newRow("escape on the configure page") << "escape" << 0 << false;
        QTest::newRow("save and close") << "save" << 1 << true;
    }
    void wizardEnds()
    {
        QFETCH(QString, end);
        QFETCH(int, result);
        QFETCH(bool, written);
        const QByteArray card = ridiCard();
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, card);
        QVERIFY(ridi);
        FirstTimeExperienceDialog wizard(ridi);
        wizard.init();
        // A card with no camera name falls back to the type string, and either must be non-empty
        // for the title checks to mean anything.
        const QString name = ridi->cameraName().isEmpty() ? ridi->cameraTypeAsString() : ridi->cameraName();
        QVERIFY(!name.isEmpty());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Welcome - ") + name);
        QCOMPARE(wizard.size(), QSize(698, 520));
        // A QVERIFY or QCOMPARE failing inside this void lambda records the failure and returns
        // only from the lambda. The checks after runWizard still run.
        const int answer = runWizard(wizard, [&](QDialog* dialog) {
            // isVisible is only true because runWizard showed the dialog. On a hidden dialog,
            // every widget would read as not shown.
            auto shown = [dialog](const char* name) { return child<QWidget>(dialog, name)->isVisible(); };
            QVERIFY(!shown("mWizardProgressFrame"));
            QVERIFY(shown("mWizardNextButton") && shown("mWizardExitButton"));
            QVERIFY(!shown("mWizardBackButton") && !shown("mWizardOkButton") && !shown("mWizardCancelButton"));
            QCOMPARE(child<QPushButton>(dialog, "mWizardNextButton")->text(), QStringLiteral("Get Started"));
            // The exit path leaves from the welcome page. The card must keep its bytes and the
            // result must be 0.
            if (end == QLatin1String("exit")) {
                QTest::mouseClick(child<QPushButton>(dialog, "mWizardExitButton"), Qt::LeftButton);
                return;
            }
            // Get Started moves to the configure page, which swaps the title and the buttons
            // checked below.
            QTest::mouseClick(child<QPushButton>(dialog, "mWizardNextButton"), Qt::LeftButton);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Configure Camera - ") + name);
            QVERIFY(shown("mWizardOkButton"));
            QVERIFY(!shown("mWizardNextButton") && !shown("mWizardExitButton") && !shown("mWizardBackButton"));
            QVERIFY(!shown("mWizardProgressFrame"));
            auto* finish = child<QPushButton>(dialog, "mWizardOkButton");
            // The doubled ampersand is Qt's escape for a single literal "&" in button text, so the
            // button reads "Save & Close".
            QCOMPARE(finish->text(), QStringLiteral("Save && Close"));
            QCOMPARE(finish->width(), 170);
            // Escape rejects the QDialog, so nothing is saved. A click on the finish button
            // accepts it and writes the card.
            if (end == QLatin1String("escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(finish, Qt::LeftButton);
        });
        QCOMPARE(answer, result);
        const QByteArray after = CameraCards::readFile(ridi->settingsFilePath());
        // The expected file uses FPS 60, the value saved under a locale whose rate is 30.
        if (written)
            QCOMPARE(after, savedSettings(card, "60"));
        else
            QCOMPARE(after, card);
    }

    // Two new cameras each get a wizard that names them, in the title and
    // on both pages, the name shown as written on the card.
    void wizardNamesItsCamera_data()
    {
        // Each row mounts a card whose CAMERA NAME line carries these bytes.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("Front");
        // The tags must be shown as literal characters in every title, not rendered as bold.
        QTest::newRow("markup stays text") << QByteArray("<b>Rear</b>");
    }
    void wizardNamesItsCamera()
    {
        QFETCH(QByteArray, name);
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi,
                                              CameraCards::Volumes::withLine(ridiCard(), "CAMERA NAME:", name));
        QVERIFY(ridi);
        // The name read from the card is decoded as UTF-8.
        QCOMPARE(ridi->cameraName(), QString::fromUtf8(name));
        FirstTimeExperienceDialog wizard(ridi);
        wizard.init();
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Welcome - ") + QString::fromUtf8(name));
        // Both pages hold a label named mFteTitleText. Searching under each page by its object
        // name checks them one at a time, instead of finding whichever comes first in the whole
        // wizard.
        for (const char* pageName : {"WelcomePage", "ConfigurePage"}) {
            auto* title = child<QWidget>(&wizard, pageName)->findChild<QLabel*>(QStringLiteral("mFteTitleText"));
            QVERIFY(title);
            QVERIFY2(title->text().endsWith(QStringLiteral(" - ") + QString::fromUtf8(name)), qPrintable(title->text()));
            // Plain-text format is what keeps the markup row from being rendered.
            QCOMPARE(title->textFormat(), Qt::PlainText);
        }
    }

    // A card that takes no write: the user is told, the wizard still ends
    // accepted and the card keeps its bytes.
    void failedSaveIsReported()
    {
        const QByteArray card = ridiCard();
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, card);
        QVERIFY(ridi);
        // The fault hook answers true for every path, so every write to the card fails.
        FirmwareIO::setWriteFaultForTesting([](const QString&) { return true; });
        // The capture collects log lines while it is alive. It spans the whole wizard run so the
        // save's error is caught.
        MwTest::LogCapture log;
        FirstTimeExperienceDialog wizard(ridi);
        wizard.init();
        QStringList warnings;
        const int answer = runWizard(wizard, [&](QDialog* dialog) {
            // Inside the wizard run, the responder is replaced. The message box raised by the
            // failed save is recorded as "kind:text" and answered Ok instead of being shown.
            // runWizard clears this one afterwards.
            VModalResponder::setResponder([&](const VModalResponder::Request& request) {
                warnings << request.kind + QLatin1Char(':') + request.text;
                return int(QMessageBox::Ok);
            });
            QTest::mouseClick(child<QPushButton>(dialog, "mWizardNextButton"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(dialog, "mWizardOkButton"), Qt::LeftButton);
        });
        // The failure does not turn the close into a rejection: the dialog still returns 1.
        QCOMPARE(answer, 1);
        // Exactly one message, so the failure is reported once, not once per field.
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QStringLiteral("QMessageBox:The settings could not be saved on the camera")),
                 qPrintable(warnings.first()));
        // The write error has to appear on a line marked ERROR. On failure, the whole log is
        // printed.
        const QStringList errors = log.lines().filter(QStringLiteral("ERROR"));
        QVERIFY2(!errors.filter(QStringLiteral("cannot write the camera settings file")).isEmpty(),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        // Since no write got through, the card keeps its original bytes.
        QCOMPARE(CameraCards::readFile(ridi->settingsFilePath()), card);
    }

    // Every text of the two pages and the dialog comes from its context and
    // disambiguation comment: the mock translation marks each with "~".
    void everyTextIsTranslated_data()
    {
        // The Vyra2 row leaves settings empty because it mounts the template with mount rather
        // than mountSettings.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("vyra");
        QTest::newRow("Ridi1700") << ridiCard() << false;
        QTest::newRow("Vyra2") << QByteArray() << true;
    }
    void everyTextIsTranslated()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, vyra);
        QTranslator mock;
        // The mock catalog is found through the MW_TEST_QM_DIR environment variable. If it is not
        // found, the test fails here instead of reporting every text as untranslated.
        QVERIFY(mock.load(QStringLiteral("firsttimewizard.mock.qm"), QString::fromLocal8Bit(qgetenv("MW_TEST_QM_DIR"))));
        // The translator is installed before the wizard is built, so the texts set while building
        // it and in init come from the mock.
        QCoreApplication::installTranslator(&mock);
        Camera* camera = vyra ? mVolumes.mount(CameraCards::kVyra2) : mVolumes.mountSettings(CameraCards::kRidi, settings);
        QVERIFY(camera);
        QStringList untranslated;
        {
            FirstTimeExperienceDialog wizard(camera);
            wizard.init();
            const QString name =
                camera->cameraName().isEmpty() ? camera->cameraTypeAsString() : camera->cameraName();
            QCOMPARE(wizard.windowTitle(), QStringLiteral("~Welcome - ") + name);
            QCOMPARE(child<QPushButton>(&wizard, "mWizardNextButton")->text(), QStringLiteral("~Get Started"));
            QCOMPARE(child<QPushButton>(&wizard, "mWizardOkButton")->text(), QStringLiteral("~Save && Close"));
            for (const char* pageName : {"WelcomePage", "ConfigurePage"}) {
                QWidget* page = child<QWidget>(&wizard, pageName);
                QVERIFY(page);
                QCOMPARE(page->windowTitle(), QStringLiteral("~Form"));
                // Empty labels, such as image holders, are skipped. Every other label must start
                // with the "~" marker, and misses are gathered as "name=text" so all of them are
                // reported together.
                for (QLabel* label : page->findChildren<QLabel*>()) {
                    if (!label->text().isEmpty() && !label->text().startsWith(QLatin1Char('~')))
                        untranslated << label->objectName() + QLatin1Char('=') + label->text();
                }
            }
            // The interval menus are checked item by item, since their texts are menu entries
            // rather than labels.
            for (const char* name : {"mPhotoRateMode1ComboBox", "mPhotoRateMode2ComboBox"}) {
                for (const QString& text : itemTexts(child<QComboBox>(&wizard, name))) {
                    if (!text.startsWith(QLatin1Char('~')))
                        untranslated << QLatin1String(name) + QLatin1Char('=') + text;
                }
            }
            const QStringList modes = itemTexts(child<QComboBox>(&wizard, "mVideoMode1ComboBox"));
            // The mode text is checked against its exact mock form, with the marker after "720p",
            // instead of the leading-marker rule used for the labels.
            QVERIFY2(modes.contains(QStringLiteral("Action HD - 720p~ / 60fps")), qPrintable(modes.join(',')));
            // Emitting the signal directly switches the wizard to the configure page without
            // clicking through it. The title and the Next text must follow.
            emit wizard.advancingToPage(1);
            QCOMPARE(wizard.windowTitle(), QStringLiteral("~Configure Camera - ") + name);
            QCOMPARE(child<QPushButton>(&wizard, "mWizardNextButton")->text(), QStringLiteral("~Next"));
        }
        // Removed only after the wizard's block has ended, so later tests see untranslated texts.
        // The gathered misses are checked after removal.
        QCoreApplication::removeTranslator(&mock);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1String("; "))));
    }

private:
    // The fake volumes the cameras are mounted on. Camera pointers from mount and mountSettings
    // are only used within the test that got them.
    CameraCards::Volumes mVolumes;
};

// The test class is handed to the project's main macro. The moc file included after it is needed
// because the Q_OBJECT class is declared in this source file.
MW_UPDATE_TEST_MAIN(TestFirstTimeWizard)
#include "tst_firsttimewizard.moc"
