// The video block of the settings editor over the real camera models.

#include "VideoQualityWidget.h"

#include <Camera.h>

#include "ConfigLogCapture.h"

#include <MwTestSupport.h>

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <memory>

namespace
{
// A camera card with a settings file, and the camera of the model made over it.
struct CardCamera
{
    // The temporary directory serves as the card root. camera is declared after dir, so it is
    // destroyed before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<Camera> camera;
    explicit CardCamera(const QString& identity)
    {
        // The file is written before cameraFromPnpId looks at the root. If the open fails, no file
        // is written and the camera is still built.
        QFile file(dir.path() + QStringLiteral("/FW_RTC.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write("FW version:V1.30\nCUID:1\n");
        file.close();
        QString id = identity;
        QString root = dir.path();
        QString volume = QStringLiteral("CAM");
        // The result may be null. The tests check card.camera before using it.
        camera.reset(Camera::cameraFromPnpId(id, root, volume));
    }
};

// Builds a USB storage device id from vendor and product strings. For example, usb("115B", "A251")
// gives USBSTOR\DISK&VID_115B&PID_A251.
QString usb(const char* vid, const char* pid)
{
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(QLatin1String(vid), QLatin1String(pid));
}

const QString k720 = usb("115B", "A251");
const QString k1080 = usb("115B", "A271");
const QString kGps = usb("115B", "A531");
const QString kVizo = usb("115B", "A532");
const QString kVyra = usb("0D64", "5566");
const QString kRidi = usb("0D64", "1700");
const QString kVyra2 = usb("0D64", "1800");
const QString kVyra3 = usb("0D64", "1900");

// Drives the widget the way the editor does when it loads a camera or
// changes the switch position, choosing the mode item at index.
void load(VideoQualityWidget& widget, Camera* camera, bool hi, int modeIndex = 0)
{
    // Follows the editor's order: camera, still menu, switch position, video menu. Then it picks
    // the mode index and runs the feedback and the sync explicitly.
    widget.setCurrentCamera(camera);
    widget.setStillFrameRateMenuForCamera();
    widget.setIsHiSwitch(hi);
    widget.setVideoMenuForCamera();
    {
        // Blocking the combo's signals keeps the index change from running the widget's handlers.
        // The two calls that follow do that work once, for the chosen index.
        const QSignalBlocker blocker(widget.mPerSwitchVideoModeComboBox);
        widget.mPerSwitchVideoModeComboBox->setCurrentIndex(modeIndex);
    }
    widget.setFeedbackForVideoTypeToCurrentCamera();
    widget.syncVideoTypeToFormatMenu();
}

QStringList itemTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Each mode item's data holds its letter. The tests join the letters into strings such as "ABCDP".
QStringList itemLetters(QComboBox* combo)
{
    QStringList letters;
    for (int i = 0; i < combo->count(); ++i)
        letters << combo->itemData(i).toString();
    return letters;
}


// kFourModes has four video modes plus Continuous Photos. kEightModes has seven video modes plus
// Continuous Photos.
const QStringList kFourModes{"Full HD - 1080p", "Tall HD - 960p", "Travlen HD - 720p", "Action HD - 720p",
                             "Continuous Photos"};
const QStringList kEightModes{"Full HD - 1080p",  "Tall HD - 960p",  "Travlen HD - 720p", "Action HD - 720p",
                              "WVGA - 30 FPS",    "WVGA - 60 FPS",   "WVGA - 120 FPS",    "Continuous Photos"};
} // namespace

class TestVideoQuality : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. It resets the global gCurrentFPS to 60, because the WVGA test changes
    // it.
    void init() { gCurrentFPS = 60; }

    // For each model and switch position, the row gives: the page the options stack should show,
    // whether the mode row is visible, the mode titles, their joined letters, and the
    // still-interval titles.
    void menusPerModel_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("hi");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("modeRow");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QStringList>("stills");

        const QStringList none;
        const QStringList fiveStills{"3 seconds", "5 seconds", "10 seconds", "30 seconds", "60 seconds"};
        const QStringList sixStills{"1 second", "3 seconds", "5 seconds", "10 seconds", "30 seconds", "60 seconds"};
        const QStringList nineStills{"1 second",   "3 seconds",  "5 seconds",  "10 seconds", "15 seconds",
                                     "20 seconds", "30 seconds", "45 seconds", "60 seconds"};
        // The 720 has no mode row, and both the mode menu and the still menu stay empty.
        QTest::newRow("720 position 1") << k720 << true << "mHdSdVideoModePage" << false << none << "" << none;
        QTest::newRow("720 position 2") << k720 << false << "mHdSdVideoModePage" << false << none << "" << none;
        // The 1080's titles and their order depend on the switch position, while the letters stay
        // ABCD.
        QTest::newRow("1080 position 1")
            << k1080 << true << "mHdSdVideoModePage" << true
            << QStringList{"Full HD - 1080p", "Tall HD - 960p", "Action HD - 720p", "Travlen HD - 720p"} << "ABCD"
            << none;
        QTest::newRow("1080 position 2")
            << k1080 << false << "mHdSdVideoModePage" << true
            << QStringList{"Action HD - 720p", "Tall HD - 960p", "Travlen HD - 720p", "Fast SD - WVGA"} << "ABCD"
            << none;
        QTest::newRow("gps position 1") << kGps << true << "mVideoQualityPage" << true << kFourModes << "ABCDP"
                                        << fiveStills;
        QTest::newRow("gps position 2") << kGps << false << "mVideoQualityPage" << true << kFourModes << "ABCDP"
                                        << fiveStills;
        QTest::newRow("vizo position 1") << kVizo << true << "mVideoQualityPage" << true << kFourModes << "ABCDP"
                                         << fiveStills;
        QTest::newRow("vizo position 2") << kVizo << false << "mVideoQualityPage" << true << kFourModes << "ABCDP"
                                         << fiveStills;
        QTest::newRow("ridi position 1") << kRidi << true << "mVideoQualityPage" << true << kEightModes
                                         << "ABCDEFGP" << nineStills;
        QTest::newRow("ridi position 2") << kRidi << false << "mVideoQualityPage" << true << kEightModes
                                         << "ABCDEFGP" << nineStills;
        QTest::newRow("vyra position 1")
            << kVyra << true << "mVideoQualityHiLoPage" << true
            << QStringList{"Full HD - 1080p", "Tall HD - 960p", "Travlen HD - 720p", "Continuous Photos"} << "ABCP"
            << sixStills;
        QTest::newRow("vyra2 position 1") << kVyra2 << true << "mVideoQualityHiLoPage" << true << kFourModes
                                          << "ABCDP" << sixStills;
        QTest::newRow("vyra3 position 1") << kVyra3 << true << "mVideoQualityPage" << true << kEightModes
                                          << "ABCDEFGP" << sixStills;
        QTest::newRow("vyra3 position 2") << kVyra3 << false << "mVideoQualityPage" << true << kEightModes
                                          << "ABCDEFGP" << sixStills;
    }

    void menusPerModel()
    {
        QFETCH(QString, identity);
        QFETCH(bool, hi);
        QFETCH(QString, page);
        QFETCH(bool, modeRow);
        QFETCH(QStringList, titles);
        QFETCH(QString, letters);
        QFETCH(QStringList, stills);

        CardCamera card(identity);
        QVERIFY(card.camera);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), hi);

        QCOMPARE(widget.mModeOptionsStackedWidget->currentWidget()->objectName(), page);
        QCOMPARE(widget.mPerSwitchVideoQualityFrame->isVisibleTo(&widget), modeRow);
        QCOMPARE(itemTexts(widget.mPerSwitchVideoModeComboBox), titles);
        QCOMPARE(itemLetters(widget.mPerSwitchVideoModeComboBox).join(QString()), letters);
        // The mode menu carries the camera's firmware key for the chosen switch position.
        if (modeRow)
            QCOMPARE(widget.mPerSwitchVideoModeComboBox->property("FirmwareKey").toString(),
                     card.camera->firmwareVideoKey(hi));
        QCOMPARE(itemTexts(widget.mStillFrameRateComboBox), stills);
        const QString values = widget.mStillFrameRateComboBox->property("FirmwareValue").toString();
        // FirmwareValue holds one '|'-separated entry per still item. An empty string counts as
        // zero entries, because splitting it yields one empty entry.
        QCOMPARE(values.isEmpty() ? 0 : values.split('|').size(), stills.size());
        // The quality page the camera gets carries the bit-rate letters of the camera.
        if (page == "mVideoQualityPage")
            QCOMPARE(card.camera->supportedBitRates().join('|'),
                     widget.mPerSwitchVideoQualityComboBox->property("FirmwareValue").toString());
        if (page == "mVideoQualityHiLoPage")
            QCOMPARE(card.camera->supportedBitRates().join('|'),
                     widget.mPerSwitchVideoQualityHiLoComboBox->property("FirmwareValue").toString());
        // The frame of the fixed modes only shows for a camera without mode choice.
        if (page == "mHdSdVideoModePage")
            QCOMPARE(widget.mTravlenVideoModesFrame->isVisibleTo(&widget), !modeRow);
    }

    // The 720 has fixed modes: position 2 gives fastSD with WVGA feedback, and position 1 gives
    // ridurovIV. setIsHiSwitch with a new value refreshes the mode and labels without calling load
    // again.
    void fixedModesOfThe720()
    {
        CardCamera card(k720);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), false);
        QCOMPARE(widget.currentVideoMode(), QStringLiteral("fastSD"));
        QCOMPARE(widget.mHdSdVideoModeLabel->text(), QStringLiteral("Fast SD - WVGA"));
        QCOMPARE(widget.mResolutionSettingLabel->text(), QStringLiteral("848x480"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("60 min per GB"));
        QCOMPARE(widget.mBatteryLifeSettingLabel->text(), QStringLiteral("Longest"));
        QCOMPARE(widget.mFrameRateSettingLabel->text(), QStringLiteral("60 FPS"));
        QCOMPARE(widget.mFOVSettingLabel->text(), QStringLiteral("111 degrees"));
        widget.setIsHiSwitch(true);
        QCOMPARE(widget.currentVideoMode(), QStringLiteral("ridurovIV"));
        QCOMPARE(widget.mHdSdVideoModeLabel->text(), QStringLiteral("Travlen HD - 720p"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("30 min per GB"));
    }

    void noticeOfThe1080NamesTheQuality()
    {
        CardCamera card(k1080);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), true);
        // On the 1080 the quality is set from the camera panel. Index 1 gives "med", and the
        // warning label names it as Medium.
        widget.setBitRate(1, true);
        QCOMPARE(widget.bitRateKey(), QStringLiteral("med"));
        QCOMPARE(widget.mQualityMenuWarningLabel->text(),
                 QStringLiteral("Quality is currently set at: Medium.  It is set using the camera panel."));
        QCOMPARE(widget.mBitRateSettingLabel->text(), QStringLiteral("Medium"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("10 min per GB"));
    }

    // On the three-rate camera, indexes 0, 1 and 2 map to low, med and high. On the Vyra2, index 1
    // gives high. Out-of-range indexes, -1 and 7, fall back to med. Without a camera, index 1
    // gives high and -1 gives med.
    void bitRateKeys_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::newRow("three rates, 0") << kGps << 0 << "low";
        QTest::newRow("three rates, 1") << kGps << 1 << "med";
        QTest::newRow("three rates, 2") << kGps << 2 << "high";
        QTest::newRow("two rates, 1") << kVyra2 << 1 << "high";
        QTest::newRow("minus one") << kGps << -1 << "med";
        QTest::newRow("seven") << kVyra2 << 7 << "med";
        QTest::newRow("no camera, 1") << QString() << 1 << "high";
        QTest::newRow("no camera, minus one") << QString() << -1 << "med";
    }

    void bitRateKeys()
    {
        QFETCH(QString, identity);
        QFETCH(int, index);
        QFETCH(QString, key);
        VideoQualityWidget widget(nullptr);
        std::unique_ptr<CardCamera> card;
        if (!identity.isEmpty())
        {
            card.reset(new CardCamera(identity));
            load(widget, card->camera.get(), true);
        }
        // The second argument is true only in the rows without a camera.
        widget.setBitRate(index, identity.isEmpty() ? true : false);
        QCOMPARE(widget.bitRateKey(), key);
    }

    void qualityMenuDrivesTheFeedback()
    {
        CardCamera card(kVyra2);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), true);
        // No load step follows this change, so the combo's own signal must drive the key and the
        // feedback labels.
        widget.mPerSwitchVideoQualityHiLoComboBox->setCurrentIndex(1);
        QCOMPARE(widget.bitRateKey(), QStringLiteral("high"));
        QCOMPARE(widget.mBitRateSettingLabel->text(), QStringLiteral("High"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("8 min per GB"));
    }

    // A base of 25 or 50 gives WVGA titles 25, 50 and 100 FPS, with Action HD at 50 FPS. A base of
    // 30 or 60 gives 30, 60 and 120, with Action HD at 60.
    void wvgaTitlesFollowTheFrameRateBase_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<QStringList>("wvga");
        QTest::addColumn<QString>("actionRate");
        QTest::newRow("25") << 25 << QStringList{"WVGA - 25 FPS", "WVGA - 50 FPS", "WVGA - 100 FPS"} << "50 FPS";
        QTest::newRow("50") << 50 << QStringList{"WVGA - 25 FPS", "WVGA - 50 FPS", "WVGA - 100 FPS"} << "50 FPS";
        QTest::newRow("30") << 30 << QStringList{"WVGA - 30 FPS", "WVGA - 60 FPS", "WVGA - 120 FPS"} << "60 FPS";
        QTest::newRow("60") << 60 << QStringList{"WVGA - 30 FPS", "WVGA - 60 FPS", "WVGA - 120 FPS"} << "60 FPS";
    }

    void wvgaTitlesFollowTheFrameRateBase()
    {
        QFETCH(int, fps);
        QFETCH(QStringList, wvga);
        QFETCH(QString, actionRate);
        gCurrentFPS = fps;
        // getFpsCaptureRateSetting reads back the global value that was just set.
        QCOMPARE(getFpsCaptureRateSetting(), fps);
        CardCamera card(kRidi);
        VideoQualityWidget widget(nullptr);
        // Index 3 is Action HD in the Ridi list. The WVGA titles sit at items 4 to 6.
        load(widget, card.camera.get(), true, 3);
        QCOMPARE(itemTexts(widget.mPerSwitchVideoModeComboBox).mid(4, 3), wvga);
        QCOMPARE(widget.currentVideoMode(), QStringLiteral("actionHD"));
        QCOMPARE(widget.mFrameRateSettingLabel->text(), actionRate);
        // Index 6 is the third WVGA mode, so the frame rate is 100 or 120 FPS depending on the
        // base.
        widget.mPerSwitchVideoModeComboBox->setCurrentIndex(6);
        QCOMPARE(widget.mFrameRateSettingLabel->text(), fps == 25 || fps == 50 ? "100 FPS" : "120 FPS");
        QCOMPARE(widget.mFOVSettingLabel->text(), QStringLiteral("170 degrees"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("11 min per GB"));
    }

    void stillModeFeedback()
    {
        CardCamera card(kGps);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), true);
        // The still interval is set first, so the still feedback below reads it: a 10-second
        // interval gives 60 / 10 = 6 photos/min.
        widget.mStillFrameRateComboBox->setCurrentIndex(2);
        QCOMPARE(widget.mStillFrameRateComboBox->currentText(), QStringLiteral("10 seconds"));
        // Index 4 on this camera is Continuous Photos. It switches the options stack to the still
        // page and sets the bit rate label to "-".
        widget.mPerSwitchVideoModeComboBox->setCurrentIndex(4);
        QCOMPARE(widget.currentVideoMode(), QStringLiteral("5MpStills"));
        QCOMPARE(widget.mModeOptionsStackedWidget->currentWidget(), widget.mStillFrameRatePage);
        QCOMPARE(widget.mResolutionSettingLabel->text(), QStringLiteral("2592 x 1944"));
        QCOMPARE(widget.mAspectRatioSettingLabel->text(), QStringLiteral("4:3"));
        QCOMPARE(widget.mBatteryLifeSettingLabel->text(), QStringLiteral("Long"));
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QStringLiteral("up to 2000 photos/GB"));
        QCOMPARE(widget.mBitRateSettingLabel->text(), QStringLiteral("-"));
        QCOMPARE(widget.mFrameRateSettingLabel->text(), QStringLiteral("6 photos/min"));
        // Back to a video mode: the quality page again.
        widget.mPerSwitchVideoModeComboBox->setCurrentIndex(0);
        QCOMPARE(widget.mModeOptionsStackedWidget->currentWidget(), widget.mVideoQualityPage);
        QCOMPARE(widget.mResolutionSettingLabel->text(), QStringLiteral("1920 x 1080"));
    }

    // Entries are seconds per photo, and the text is 60 divided by the seconds. For example, 45
    // gives 1.3, 40 gives 1.5, and 60 gives the singular "1 photo/min". Empty, zero or non-numeric
    // entries give 20, the same as 3 seconds. With no current item, the first entry is used: 10
    // gives 6.
    void photosPerMinute_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 second") << "1|3" << 0 << "60 photos/min";
        QTest::newRow("3 seconds") << "3|5" << 0 << "20 photos/min";
        QTest::newRow("45 seconds") << "3|45" << 1 << "1.3 photos/min";
        QTest::newRow("60 seconds") << "3|60" << 1 << "1 photo/min";
        QTest::newRow("40 seconds") << "40" << 0 << "1.5 photos/min";
        QTest::newRow("empty entry") << "|5" << 0 << "20 photos/min";
        QTest::newRow("zero") << "0|5" << 0 << "20 photos/min";
        QTest::newRow("not a number") << "x|5" << 0 << "20 photos/min";
        QTest::newRow("no current item") << "10|5" << -1 << "6 photos/min";
    }

    void photosPerMinute()
    {
        QFETCH(QString, values);
        QFETCH(int, index);
        QFETCH(QString, text);
        VideoQualityWidget widget(nullptr);
        QComboBox* menu = widget.mStillFrameRateComboBox;
        menu->setProperty("FirmwareValue", values);
        menu->clear();
        // An index of -1 leaves the menu empty while FirmwareValue still holds entries.
        if (index >= 0)
        {
            for (const QString& value : values.split('|'))
                menu->addItem(value);
            menu->setCurrentIndex(index);
        }
        QCOMPARE(widget.frameRateSettingText(), text);
    }

    void missingRecordingTimeKeyIsLogged()
    {
        // The Vyra has no medium rate. Asking for fullHD-med leaves the recording-time label
        // empty, still fills the other labels, and logs an ERROR line naming the missing key.
        CardCamera card(kVyra);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), true);
        ConfigLogCapture log;
        // The Vyra has no medium rate: its tables have no "fullHD-med".
        QString mode = QStringLiteral("fullHD");
        QString key = QStringLiteral("med");
        widget.setFeedbackForVideoType(mode, key);
        QCOMPARE(widget.mRecordingTimeSettingLabel->text(), QString());
        QCOMPARE(widget.mResolutionSettingLabel->text(), QStringLiteral("1920 x 1080"));
        QCOMPARE(widget.mBatteryLifeSettingLabel->text(), QStringLiteral("Short"));
        const QString expected =
            QStringLiteral("VideoQualityWidget::setAverageRecordingTimeLabel(): bit rate key fullHD-med not found.");
        bool found = false;
        for (const QString& line : log.lines)
            found = found || (line.contains(expected) && line.contains(QLatin1String("ERROR")));
        QVERIFY2(found, qPrintable(log.lines.join('\n')));
    }

    // The widget starts on the hi position. Setting the same value does nothing, so the mode menu
    // stays empty. A new value fills it, with 8 items for the Ridi.
    void switchChangesOnlyOnANewValue()
    {
        CardCamera card(kRidi);
        VideoQualityWidget widget(nullptr);
        QVERIFY(widget.isHiSwitch());
        widget.setCurrentCamera(card.camera.get());
        // The same value as at construction: the menu is not filled.
        widget.setIsHiSwitch(true);
        QCOMPARE(widget.mPerSwitchVideoModeComboBox->count(), 0);
        widget.setIsHiSwitch(false);
        QCOMPARE(widget.mPerSwitchVideoModeComboBox->count(), 8);
        QVERIFY(!widget.isHiSwitch());
    }

    void languageChangeKeepsTheChoices()
    {
        CardCamera card(kRidi);
        VideoQualityWidget widget(nullptr);
        load(widget, card.camera.get(), true, 7);
        widget.mStillFrameRateComboBox->setCurrentIndex(3);
        widget.mPerSwitchVideoQualityComboBox->setCurrentIndex(2);
        // A language change retranslates the menus. The chosen mode (7, Continuous Photos), still
        // interval (3, "10 seconds"), quality (2) and still page all stay as they were.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&widget, &change);
        QCOMPARE(widget.mPerSwitchVideoModeComboBox->count(), 8);
        QCOMPARE(widget.mPerSwitchVideoModeComboBox->currentIndex(), 7);
        QCOMPARE(widget.mStillFrameRateComboBox->currentText(), QStringLiteral("10 seconds"));
        QCOMPARE(widget.mPerSwitchVideoQualityComboBox->currentIndex(), 2);
        QCOMPARE(widget.mFrameRateSettingLabel->text(), QStringLiteral("6 photos/min"));
        QCOMPARE(widget.mModeOptionsStackedWidget->currentWidget(), widget.mStillFrameRatePage);
    }

    // Without a camera, every call leaves the mode menu empty. The form's defaults stay: five
    // still items, "###" as the resolution, the first options page, ridurovIV, and comboBox with 8
    // items whose FirmwareValue lists 0 to 7.
    void nothingHappensWithoutACamera()
    {
        VideoQualityWidget widget(nullptr);
        widget.setVideoMenuForCamera();
        widget.setStillFrameRateMenuForCamera();
        widget.setIsHiSwitch(false);
        widget.setFeedbackForVideoTypeToCurrentCamera();
        widget.syncVideoTypeToFormatMenu();
        widget.setBitRate(2, true);
        QCOMPARE(widget.mPerSwitchVideoModeComboBox->count(), 0);
        QCOMPARE(widget.mStillFrameRateComboBox->count(), 5);
        QCOMPARE(widget.mResolutionSettingLabel->text(), QStringLiteral("###"));
        QCOMPARE(widget.mModeOptionsStackedWidget->currentIndex(), 0);
        QCOMPARE(widget.currentVideoMode(), QStringLiteral("ridurovIV"));
        QCOMPARE(widget.comboBox->count(), 8);
        QCOMPARE(widget.comboBox->property("FirmwareValue").toString(), QStringLiteral("0|1|2|3|4|5|6|7"));
    }
};

MW_TEST_MAIN(TestVideoQuality)
#include "tst_videoquality.moc"
