// Camera recognition, definition texts, the camera object and the models.

#include "Camera.h"
#include "CameraModels.h"
#include "FirmwareIO.h"

#include <MwTestSupport.h>

#include <QFile>
#include <VStringUtils.h>
#include <QTemporaryDir>

namespace
{
// A camera card: a folder with a settings file of the given text.
struct Card
{
    // The temporary folder, and any settings file in it, is deleted along with the Card.
    QTemporaryDir dir;
    explicit Card(const QByteArray& settings, const QString& fileName = QStringLiteral("FW_RTC.txt"))
    {
        // A null text leaves the folder without a settings file; an empty but non-null text still
        // writes an empty one.
        if (!settings.isNull())
            write(fileName, settings);
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.path() + QLatin1Char('/') + name);
        // On failure QVERIFY returns only from write(), so the Card is built without the file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString root() const { return dir.path(); }
};

// Local copies are passed, so whatever cameraFromPnpId does with its arguments leaves the caller's
// strings unchanged. The unique_ptr owns the result, and the tests dereference it without a null
// check.
std::unique_ptr<Camera> makeCamera(const QString& identity, const QString& root, QString volume = QStringLiteral("CAM"))
{
    QString id = identity;
    QString path = root;
    return std::unique_ptr<Camera>(Camera::cameraFromPnpId(id, path, volume));
}

QString usb(const char* vid, const char* pid)
{
    // usb("0D64", "1800") gives "USBSTOR\DISK&VID_0D64&PID_1800".
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(QLatin1String(vid), QLatin1String(pid));
}

QString storage(const char* product, const char* vendor = "")
{
    // %1 is the vendor and %2 the product, the reverse of the parameter order: storage("X", "SD")
    // gives "USBSTOR\DISK&VEN_SD&PROD_X&REV_\0123456789&0".
    return QStringLiteral("USBSTOR\\DISK&VEN_%1&PROD_%2&REV_\\0123456789&0").arg(QLatin1String(vendor), QLatin1String(product));
}
} // namespace

class TestCameraModels : public QObject
{
    Q_OBJECT

private slots:
    void recognition_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("code");
        QTest::newRow("720 usb") << usb("115B", "A251") << 1;
        // The whole identity, prefix included, is lower-cased and still recognised.
        QTest::newRow("lower case") << usb("115b", "a251").toLower() << 1;
        QTest::newRow("1080 usb") << usb("115B", "A271") << 0;
        QTest::newRow("gps usb") << usb("115B", "A531") << 3;
        QTest::newRow("vizo usb") << usb("115B", "A532") << 4;
        QTest::newRow("vyra usb") << usb("0D64", "5566") << 5;
        QTest::newRow("ridi usb") << usb("0D64", "1700") << 6;
        QTest::newRow("ridi 4255") << usb("4255", "1000") << 6;
        QTest::newRow("vyra2 usb") << usb("0D64", "1800") << 7;
        QTest::newRow("vyra3 usb") << usb("0D64", "1900") << 8;
        QTest::newRow("board") << usb("0525", "A4A5") << 2;
        QTest::newRow("storage 720") << storage("RIDUROVIV") << 1;
        QTest::newRow("storage 1080") << storage("RIDUROVIV_1080") << 0;
        QTest::newRow("storage gps") << storage("RIDUROVIV_GPS", "SD") << 3;
        QTest::newRow("storage vizo") << storage("TRAVLEN+", "SD") << 4;
        QTest::newRow("storage 1600") << storage("TRAVLEN_1600") << 5;
        // Doubled VEN_ and PROD_ markers with a shortened product name are still recognised.
        QTest::newRow("storage doubled") << QStringLiteral("USBSTOR\\DISK&VEN_VEN_TRAV&PROD_PROD_TRAVLEN_160&REV_1") << 5;
        QTest::newRow("storage 1900") << storage("TRAVLEN_1900") << 8;
        // No prefix is needed and a doubled ampersand is accepted, but an identity that starts
        // with an ampersand is not recognised.
        QTest::newRow("single ampersand") << QStringLiteral("VID_0D64&PID_1800") << 7;
        QTest::newRow("double ampersand") << QStringLiteral("USBSTOR\\DISK&&VID_0D64&PID_1800") << 7;
        QTest::newRow("leading ampersand") << QStringLiteral("&VID_0D64&PID_1800") << 9;
        QTest::newRow("zeros") << usb("0000", "0000") << 9;
        QTest::newRow("empty") << QString() << 9;
        QTest::newRow("no ampersand") << QStringLiteral("VID_0D64") << 9;
        QTest::newRow("vendor only") << QStringLiteral("USBSTOR\\DISK&VID_0D64") << 9;
        // Two hundred extra characters after a valid identity make it unrecognised.
        QTest::newRow("too long") << (usb("0D64", "1800") + QString(200, QLatin1Char('x'))) << 9;
    }

    void recognition()
    {
        QFETCH(QString, identity);
        QFETCH(int, code);
        QCOMPARE(Camera::getCameraType(identity), code);
    }

    // Definition texts: comments, line ends, sections, odd entries.
    void definitionText()
    {
        QTemporaryDir dir;
        // Mixed CRLF, LF and lone-CR line ends, a comment line, a trailing comment and tab
        // separators are all in one text.
        const QByteArray text = "// heading, not read\r\n"
                                "firmwareValues\r"
                                "FirmwareValueSeparator,\t:\\t   // a tab\n"
                                "TwoCommas,\ta,b\n"
                                "NoComma\n"
                                "Empty,\n"
                                "Twice,\t1\r\n"
                                "Twice,\t2\r\n"
                                "\n"
                                "Outside,\tT\n"
                                "firmwareValues\n"
                                "Second,\tT\n"
                                "\n"
                                "optionalDialogControls\n"
                                "mLast,\t0";
        QFile file(dir.path() + QStringLiteral("/def.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QStringList lines;
        VStringUtils::readStringListFromFileEx(file.fileName(), lines);
        // Must run before readConfigList, which reads the cleaned lines.
        Camera::cleanupConfigList(lines);
        Camera::ConfigList values, controls, capabilities;
        Camera::readConfigList(lines, "firmwareValues", values);
        Camera::readConfigList(lines, "optionalDialogControls", controls);
        Camera::readConfigList(lines, "cameraCapabilities", capabilities);
        // The trailing comment and spaces are removed, but the written "\t" stays as a backslash
        // and a t.
        QCOMPARE(values.value("FirmwareValueSeparator"), QStringLiteral(":\\t"));
        QVERIFY(values.contains("TwoCommas"));
        // A second comma leaves the key present with an empty value; a line without a comma, or
        // with nothing after it, still adds its key.
        QCOMPARE(values.value("TwoCommas"), QString());
        QVERIFY(values.contains("NoComma"));
        QVERIFY(values.contains("Empty"));
        // For a repeated key the later value wins.
        QCOMPARE(values.value("Twice"), QStringLiteral("2"));
        // A blank line ends the section, and a repeated heading starts no second one, so neither
        // Outside nor Second is read.
        QVERIFY(!values.contains("Outside"));
        QVERIFY(!values.contains("Second"));
        // The last line is read even without a line end.
        QCOMPARE(controls.value("mLast"), QStringLiteral("0"));
        // A section that is absent leaves its map empty.
        QVERIFY(capabilities.isEmpty());
    }

    // The minimum-firmware rule, on the firmware of the card.
    void firmwareGating_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        const QString id720 = usb("115B", "A251");
        const QString vizo = usb("115B", "A532");
        const QString ridi = usb("0D64", "1700");
        // Version ids come from major*10000 + minor*100, so V1.29 gives 12900 and V1.30 gives
        // 13000. The build does not count here: V1.29.99 still stays under 13000.
        QTest::newRow("13000 on 1.29") << id720 << QByteArray("V1.29") << "configurable" << false;
        QTest::newRow("13000 on 1.30") << id720 << QByteArray("V1.30") << "configurable" << true;
        QTest::newRow("13000 on 1.29.99") << id720 << QByteArray("V1.29.99") << "configurable" << false;
        QTest::newRow("-1 always off") << id720 << QByteArray("V9.99") << "resolution" << false;
        QTest::newRow("control 13000 on 1.29") << vizo << QByteArray("VIZO V1.29") << "extmic" << false;
        QTest::newRow("control 13000 on 1.30") << vizo << QByteArray("VIZO V1.30") << "extmic" << true;
        // The laser option is on at V0.98 and with no version, but off with the japan region, so
        // this query is not a plain minimum check.
        QTest::newRow("10000 on 0.98") << ridi << QByteArray("1700 V0.98") << "laser" << true;
        QTest::newRow("10000 without version") << ridi << QByteArray() << "laser" << true;
        QTest::newRow("10000 on japan") << ridi << QByteArray("1700 V1.00_japan") << "laser" << false;
        QTest::newRow("11100 on 0.98") << usb("115B", "A531") << QByteArray("GPS V0.98") << "autopower" << false;
        QTest::newRow("11100 on 1.11") << usb("115B", "A531") << QByteArray("GPS V1.11") << "autopower" << true;
    }

    void firmwareGating()
    {
        QFETCH(QString, identity);
        QFETCH(QByteArray, version);
        QFETCH(QString, query);
        QFETCH(bool, expected);
        // An empty version writes a file with only a CUID line, so the camera has no version line
        // to read.
        Card card(version.isEmpty() ? QByteArray("CUID:1\n") : "FW version:" + version + "\n");
        auto camera = makeCamera(identity, card.root());
        bool result = false;
        if (query == "configurable")
            result = camera->supportsConfiguration();
        else if (query == "resolution")
            result = camera->supportsVideoResolutionConfiguration();
        else if (query == "extmic")
            result = camera->optionalControlVisible("mExternalMicSensitivityControls");
        else if (query == "laser")
            result = camera->supportsLaserOptions();
        else if (query == "autopower")
            result = camera->optionalControlVisible("mAutoPowerOffControls");
        QCOMPARE(result, expected);
    }

    // One row per model: what the factory builds and what its definition says.
    void models_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("texts");     // type, model, default name, model key
        QTest::addColumn<QStringList>("file");      // separator, time key, hi prefix, lo prefix, video key hi, lo
        QTest::addColumn<QString>("flags");         // configuration, GPS, Bluetooth, per switch, update flag, first time,
                                                    // remount, LED inverted, laser inverted, UTC, name
        QTest::addColumn<QList<int>>("numbers");    // switches, multiplier, max capture rate, mic min/max/default
        QTest::addColumn<QStringList>("lists");     // bit rates, stills, first mode of switch 1, count 1, count 2
        QTest::addColumn<QStringList>("switches");  // switchName(1), switchName(2)

        QTest::newRow("1080") << usb("115B", "A271") << "CameraTravlen1080" << 0
                              << QStringList{"TRAVLEN_HD_1080", "RidurovIV 1080", "RidurovIV 1080p", "1080"}
                              << QStringList{":\t", "RTC", "", "", "SW HI", "SW LO"} << "TFFFFFFFFFF"
                              << QList<int>{2, 1, 30, 0, 59, 33} << QStringList{"L|M|H", "", "fullHD|A", "4", "4"}
                              << QStringList{"HI Switch", "LO Switch"};
        QTest::newRow("720") << usb("115B", "A251") << "CameraTravlen" << 1
                             << QStringList{"TRAVLEN_HD", "RidurovIV", "RidurovIV", "720"}
                             << QStringList{":\t", "RTC", "", "", "", ""} << "FFFFFFFFFFF"
                             << QList<int>{2, 1, 30, 0, 59, 33} << QStringList{"D|H|M", "", "ridurovIV|D", "1", "1"}
                             << QStringList{"HD Switch", "SD Switch"};
        QTest::newRow("gps") << usb("115B", "A531") << "CameraTravlenGPS" << 3
                             << QStringList{"TRAVLEN_GPS", "TravlenGPS", "TravlenGPS", "GPS"}
                             << QStringList{":", "DT", "1", "2", "RES", "RES"} << "TTTTTFFFFTT"
                             << QList<int>{2, 2, 60, 0, 59, 33}
                             << QStringList{"L|M|H", "3|5|10|30|60", "fullHD|A", "5", "5"}
                             << QStringList{"Position 1", "Position 2"};
        QTest::newRow("vizo") << usb("115B", "A532") << "CameraTravlenVizo" << 4
                              << QStringList{"TRAVLEN_VIZO", "Travlen+", "Travlen Vizo", "Vizo"}
                              << QStringList{":", "DT", "1", "2", "RES", "RES"} << "TTTTTFFFFTT"
                              << QList<int>{2, 2, 60, 0, 59, 33}
                              << QStringList{"L|M|H", "3|5|10|30|60", "fullHD|A", "5", "5"}
                              << QStringList{"Position 1", "Position 2"};
        QTest::newRow("vyra") << usb("0D64", "5566") << "CameraTravlenVyra" << 5
                              << QStringList{"TRAVLEN_VYRA", "TravlenVYRA", "TravlenVYRA", "Vyra"}
                              << QStringList{":", "DT", "1", "2", "RES", ""} << "TFFTTFFFFFT"
                              << QList<int>{1, 1, 30, 0, 42, 17}
                              << QStringList{"L|H", "1|3|5|10|30|60", "fullHD|A", "4", "1"}
                              << QStringList{"Video/Audio", "Video/Audio"};
        QTest::newRow("ridi1700") << usb("0D64", "1700") << "CameraTravlenRidi1700" << 6
                                  << QStringList{"TRAVLEN_RIDI1700", "Travlen+2", "Travlen+2", "Vizo2_"}
                                  << QStringList{":", "DT", "1", "2", "RES", "RES"} << "TTTTTTTFFFT"
                                  << QList<int>{2, 2, 120, 0, 59, 33}
                                  << QStringList{"L|M|H", "1|3|5|10|15|20|30|45|60", "fullHD|A", "8", "8"}
                                  << QStringList{"Position 1", "Position 2"};
        QTest::newRow("vyra2") << usb("0D64", "1800") << "CameraTravlenVyra2" << 7
                               << QStringList{"TRAVLEN_VYRA2", "TravlenVYRA2", "TravlenVYRA2", "Vyra2_"}
                               << QStringList{":", "DT", "1", "2", "RES", ""} << "TFFTTTFTTFT"
                               << QList<int>{1, 1, 60, 0, 42, 17}
                               << QStringList{"L|H", "1|3|5|10|30|60", "fullHD|A", "5", "1"}
                               << QStringList{"Video/Audio", "Video/Audio"};
        QTest::newRow("vyra3") << usb("0D64", "1900") << "CameraTravlenVyra3" << 8
                               << QStringList{"TRAVLEN_VYRA3", "TravlenVYRA3", "TravlenVYRA3", "Vyra3_"}
                               << QStringList{":", "DT", "1", "2", "RES", "RES"} << "TFFTTTFFFFT"
                               << QList<int>{2, 2, 120, 0, 59, 33}
                               << QStringList{"L|M|H", "1|3|5|10|30|60", "fullHD|A", "8", "8"}
                               << QStringList{"Video/Audio", "Video/Audio"};
        QTest::newRow("board") << usb("0525", "A4A5") << "Camera" << 9
                               << QStringList{"undefined camera type", "PEXARU", "NOT A CAMERA", ""}
                               << QStringList{"", "", "", "", "", ""} << "FFFFFFFFFFF"
                               << QList<int>{2, 1, 30, 0, 0, 0} << QStringList{"", "", "", "1", "1"}
                               << QStringList{"Position 1", "Position 2"};
    }

    void models()
    {
        QFETCH(QString, identity);
        QFETCH(QString, className);
        QFETCH(int, code);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, file);
        QFETCH(QString, flags);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, switches);

        // Every model is built from the same card without a settings file, so the values checked
        // are the model's own defaults.
        Card card{QByteArray()};  // no settings file: firmware 0, no name
        auto camera = makeCamera(identity, card.root());
        // The factory builds a class per model, and the board gets the base class.
        QCOMPARE(QString::fromLatin1(camera->metaObject()->className()), className);
        QCOMPARE(camera->mCameraType, code);
        QCOMPARE(camera->mUpdateInfo.mCameraType, code);
        QCOMPARE(camera->cameraTypeAsString(), texts.at(0));
        QCOMPARE(camera->cameraModelAsString(), texts.at(1));
        QCOMPARE(camera->cameraName(), texts.at(2));
        QCOMPARE(camera->mUpdateInfo.mModelKey, texts.at(3));

        QCOMPARE(camera->firmwareKeyValueSeparator(), file.at(0));
        QCOMPARE(camera->firmwareTimeKey(), file.at(1));
        QCOMPARE(camera->hiSettingsPrefix(), file.at(2));
        QCOMPARE(camera->loSettingsPrefix(), file.at(3));
        QCOMPARE(camera->firmwareVideoKey(true), file.at(4));
        QCOMPARE(camera->firmwareVideoKey(false), file.at(5));

        // One T or F per query, in the order of the flags column; "TFFFFFFFFFF" means only
        // configuration is supported.
        const QString actual = QString() + (camera->supportsConfiguration() ? 'T' : 'F')
                               + (camera->supportsGPS() ? 'T' : 'F') + (camera->supportsBluetooth() ? 'T' : 'F')
                               + (camera->supportsExtendedHiLoSettingsConfiguration() ? 'T' : 'F')
                               + (camera->supportsUpdateConfiguration() ? 'T' : 'F')
                               + (camera->supportsFirstTimeExperience() ? 'T' : 'F')
                               + (camera->supportsRemountOnEject() ? 'T' : 'F')
                               + (camera->ledOptionsInverted() ? 'T' : 'F')
                               + (camera->laserOptionsInverted() ? 'T' : 'F')
                               + (camera->firmwareTimeIsUTC() ? 'T' : 'F') + (camera->supportsCameraName() ? 'T' : 'F');
        QCOMPARE(actual, flags);

        QCOMPARE(camera->switchPositionCount(), numbers.at(0));
        QCOMPARE(camera->baseFpsRateMultiplier(), numbers.at(1));
        QCOMPARE(camera->maximumFrameCaptureRate(), numbers.at(2));
        QCOMPARE(camera->minimumInternalMicrophoneSensitivity(), numbers.at(3));
        QCOMPARE(camera->maximumExternalMicrophoneSensitivity(), numbers.at(4));
        QCOMPARE(camera->defaultInternalMicrophoneSensitivity(), numbers.at(5));

        QCOMPARE(camera->supportedBitRates().join('|'), lists.at(0));
        QCOMPARE(camera->supportedStillFrameRates().join('|'), lists.at(1));
        // Each format entry is a "mode|…" text; the first entry is compared whole, then the number
        // of entries for each switch position.
        QCOMPARE(camera->supportedVideoFormats(true).first(), lists.at(2));
        QCOMPARE(camera->supportedVideoFormats(true).size(), lists.at(3).toInt());
        QCOMPARE(camera->supportedVideoFormats(false).size(), lists.at(4).toInt());

        QCOMPARE(camera->switchName(1), switches.at(0));
        QCOMPARE(camera->switchName(2), switches.at(1));

        // The model's resources exist.
        if (code != 9)
        {
            QVERIFY(QFile::exists(camera->cameraConfigFileName()));
            QVERIFY(QFile::exists(camera->defaultFirmwareFilePath()));
        }
    }

    void templateChoice_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("expected");
        // The region suffix is matched regardless of case, and a leading space before the model
        // word does no harm.
        QTest::newRow("vyra2 japan") << usb("0D64", "1800") << QByteArray(" 1800 V0.0_Japan")
                                     << ":/firmware/FW_RTC_TravlenVyra2_Japan.txt";
        QTest::newRow("vyra2 JAPAN") << usb("0D64", "1800") << QByteArray(" 1800 V0.0_JAPAN")
                                     << ":/firmware/FW_RTC_TravlenVyra2_Japan.txt";
        QTest::newRow("vyra2") << usb("0D64", "1800") << QByteArray(" 1800 V0.0") << ":/firmware/FW_RTC_TravlenVyra2.txt";
        QTest::newRow("vyra japan") << usb("0D64", "5566") << QByteArray(" 1600 V1.0_japan")
                                    << ":/firmware/FW_RTC_TravlenVyra_Japan.txt";
        QTest::newRow("vyra3 japan") << usb("0D64", "1900") << QByteArray("1900 V3.00_JAPAN")
                                     << ":/firmware/FW_RTC_TravlenVyra3_Japan.txt";
        // This model keeps its plain template even with the japan region.
        QTest::newRow("ridi japan") << usb("0D64", "1700") << QByteArray("1700 V1.0_japan")
                                    << ":/firmware/FW_RTC_TravlenRidi1700.txt";
    }

    void templateChoice()
    {
        QFETCH(QString, identity);
        QFETCH(QByteArray, version);
        QFETCH(QString, expected);
        Card card("FW version:" + version + "\r\n");
        auto camera = makeCamera(identity, card.root());
        QCOMPARE(camera->defaultFirmwareFilePath(), expected);
    }

    // A card root with FW_RTC.txt fills the camera.
    void identityFromCard()
    {
        // The name keeps everything after the first colon, "Bike: the red one", trimmed. The
        // CAMERA NAME after DATA STRUCTURE is not taken, and the leading zeros of the CUID are
        // kept.
        Card card("FW version: 1800 V1.23.4_japan\r\nFW name:x\r\nCUID:0001234567890\r\n"
                  "CAMERA NAME: Bike: the red one \r\nDATA STRUCTURE\r\nCAMERA NAME:doc\r\n");
        auto camera = makeCamera(usb("0D64", "1800"), card.root(), QStringLiteral("VOL"));
        QCOMPARE(camera->mRootPath, card.root());
        QCOMPARE(camera->mVolumeName, QStringLiteral("VOL"));
        QCOMPARE(camera->mFwRtcFilePath, card.root() + "/FW_RTC.txt");
        QCOMPARE(camera->mCuid, QStringLiteral("0001234567890"));
        QCOMPARE(camera->mRegion, QStringLiteral("japan"));
        QCOMPARE(camera->cameraName(), QStringLiteral("Bike: the red one"));
        QCOMPARE(camera->firmwareVersionAsString(true), QStringLiteral("1.23.4"));
        // 1.23.4 gives 12300 without the build and 12304 with it.
        QCOMPARE(camera->firmwareVersionAsId(false), 12300);
        QCOMPARE(camera->firmwareVersionAsId(true), 12304);
        // The japan region turns the laser options off.
        QVERIFY(!camera->laserOptionsAllowed());
        QVERIFY(!camera->supportsLaserOptions());

        // testCuid.txt beside the settings file wins, whole text kept.
        card.write(QStringLiteral("testCuid.txt"), "123\n");
        auto overridden = makeCamera(usb("0D64", "1800"), card.root());
        QCOMPARE(overridden->mCuid, QStringLiteral("123\n"));
    }

    // A simulated camera on a case-sensitive file system.
    void lowerCaseFileNames()
    {
        // A lower-case settings file and an upper-case testCuid.txt are both found.
        Card card("FW version:GPS V1.10\nCAMERA NAME:Small\n", QStringLiteral("fw_rtc.txt"));
        card.write(QStringLiteral("TESTCUID.TXT"), "42");
        auto camera = makeCamera(usb("115B", "A531"), card.root());
        QCOMPARE(camera->mFwRtcFilePath, card.root() + "/fw_rtc.txt");
        QCOMPARE(camera->cameraName(), QStringLiteral("Small"));
        QCOMPARE(camera->mCuid, QStringLiteral("42"));
        // GPS V1.10 gives 1*10000 + 10*100 = 11000.
        QCOMPARE(camera->firmwareVersionAsId(false), 11000);
    }

    void versionTexts()
    {
        // No version text: built from the numbers, with the region.
        Card card("FW version:1900 V1.7.23\n");
        auto camera = makeCamera(usb("0D64", "1900"), card.root());
        // 1.7.23 gives 1*10000 + 7*100 = 10700, plus 23 with the build; the text keeps the file's
        // digits, "1.7.23".
        QCOMPARE(camera->firmwareVersionAsId(false), 10700);
        QCOMPARE(camera->firmwareVersionAsId(true), 10723);
        QCOMPARE(camera->firmwareVersionAsString(true), QStringLiteral("1.7.23"));

        // A default-built Camera has version zero, the not-a-camera type 9 and its default names.
        Camera plain;
        QCOMPARE(plain.firmwareVersionAsString(true), QStringLiteral("0.00.00"));
        QCOMPARE(plain.firmwareVersionAsId(true), 0);
        QCOMPARE(plain.cameraName(), QStringLiteral("NOT A CAMERA"));
        QCOMPARE(plain.switchName(2), QStringLiteral("Position 2"));
        QCOMPARE(plain.mCameraType, 9);
    }

    void versionExtraction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("region");
        QTest::newRow("vyra3") << "1900 V3.00" << QList<int>{3, 0, 0} << "3.00" << "";
        QTest::newRow("gps") << "GPS V0.0" << QList<int>{0, 0, 0} << "0.0" << "";
        QTest::newRow("build and region") << "1800 V1.23.4_japan" << QList<int>{1, 23, 4} << "1.23.4" << "japan";
        // The region is found even when it comes before the version mark.
        QTest::newRow("region before V") << "1800_japan V1.2" << QList<int>{1, 2, 0} << "1.2" << "japan";
        QTest::newRow("no version") << "0.0" << QList<int>{0, 0, 0} << "" << "";
        // The V inside the model word is not taken as the version mark.
        QTest::newRow("model with a V") << "VIZO V1.30" << QList<int>{1, 30, 0} << "1.30" << "";
        // A part that is not a number leaves all three numbers 0, but the version text is still
        // returned.
        QTest::newRow("not a number") << "V1.x" << QList<int>{0, 0, 0} << "1.x" << "";
    }

    void versionExtraction()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, number);
        QFETCH(QString, region);
        int major = -1, minor = -1, build = -1;
        // The outputs start as -1 and "stale", so each row shows that every output is written, the
        // region cleared to empty when there is none.
        QString versionNumber, actualRegion = QStringLiteral("stale");
        FirmwareIO::extractFWMajorMinorVersion(text, major, minor, build, versionNumber, actualRegion);
        QCOMPARE((QList<int>{major, minor, build}), numbers);
        QCOMPARE(versionNumber, number);
        QCOMPARE(actualRegion, region);
    }

    void fileFields()
    {
        // The key is matched regardless of case.
        const QStringList small{QStringLiteral("fw version:1.2"), QStringLiteral("CUID:000000000000000")};
        QCOMPARE(FirmwareIO::getFirmwareVersionString(small), QStringLiteral("1.2"));
        QCOMPARE(FirmwareIO::getFirmwareCameraModelString(small), QStringLiteral("1080"));
        QCOMPARE(FirmwareIO::getFirmwareCuidString(small, QStringLiteral("/nonexistent/FW_RTC.txt")),
                 QStringLiteral("000000000000000"));
        // The model word is kept in the version text and the v is upper-cased.
        QCOMPARE(FirmwareIO::getFirmwareVersionString({QStringLiteral("FW version:1080 v0.0")}),
                 QStringLiteral("1080 V0.0"));
        QCOMPARE(FirmwareIO::getFirmwareCameraModelString({QStringLiteral("FW version: 1600  V0.0")}),
                 QStringLiteral("1600"));
        // Without a model word the model comes out as "720", while a bare "1.2" gives "1080".
        QCOMPARE(FirmwareIO::getFirmwareCameraModelString({QStringLiteral("FW version:V0.0")}), QStringLiteral("720"));
        // A name key with no colon gives an empty name.
        QCOMPARE(FirmwareIO::getCameraNameString({QStringLiteral("CAMERA NAME")}), QString());

        Card card("FW version: 1600 V0.0\n");
        const QString id = FirmwareIO::getCameraPnpIdFromFirmwareFile(card.root() + "/FW_RTC.txt");
        // A file-derived identity has the storage form with an empty vendor, and it maps back to
        // type 5.
        QCOMPARE(id, QStringLiteral("USBSTOR\\DISK&VEN_&PROD_TRAVLEN_1600&REV_\\0123456789&0"));
        QCOMPARE(Camera::getCameraType(id), 5);
        // Each model word in a settings file must give an identity that is recognised.
        for (const char* model : {"GPS", "1080", "VIZO", "1700", "1800", "1900"})
        {
            Card other("FW version:" + QByteArray(model) + " V1.0\n");
            const int code = Camera::getCameraType(FirmwareIO::getCameraPnpIdFromFirmwareFile(other.root() + "/FW_RTC.txt"));
            QVERIFY2(code != 9, model);
        }
        Card old("FW version:V0.0\n");
        QCOMPARE(Camera::getCameraType(FirmwareIO::getCameraPnpIdFromFirmwareFile(old.root() + "/FW_RTC.txt")), 1);
    }

    void nameChange()
    {
        Card card("CAMERA NAME:Bike\n");
        auto camera = makeCamera(usb("115B", "A531"), card.root());
        QCOMPARE(camera->cameraName(), QStringLiteral("Bike"));
        QList<const Camera*> seen;
        connect(camera.get(), &Camera::cameraNameChanged, this, [&seen](const Camera* c) { seen.append(c); });
        camera->setCameraName(QStringLiteral("Helmet"));
        // The signal is emitted before setCameraName() returns and carries the camera itself.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0), camera.get());
        QCOMPARE(camera->cameraName(), QStringLiteral("Helmet"));
    }

    // Display texts: base entries, model entries, coverage.
    void textMaps()
    {
        // A card without a settings file, shared by all the cameras built here.
        Card card{QByteArray()};
        auto gps = makeCamera(usb("115B", "A531"), card.root());
        auto hd = makeCamera(usb("115B", "A251"), card.root());
        auto vizo = makeCamera(usb("115B", "A532"), card.root());
        auto ridi = makeCamera(usb("0D64", "1700"), card.root());
        auto hd1080 = makeCamera(usb("115B", "A271"), card.root());
        auto vyra = makeCamera(usb("0D64", "5566"), card.root());
        auto vyra3 = makeCamera(usb("0D64", "1900"), card.root());

        // The same key gives different texts per model, so model entries override the base ones.
        QCOMPARE(gps->mBatteryLifeTexts.value("ridurovIV-low"), QStringLiteral("Long"));
        QCOMPARE(hd->mBatteryLifeTexts.value("ridurovIV-low"), QStringLiteral("Medium"));
        QCOMPARE(vizo->mFieldOfViewTexts.value("fullHD"), QStringLiteral("125 degrees"));
        QCOMPARE(vizo->mFieldOfViewTexts.value("wvga30"), QStringLiteral("135 degrees"));
        QCOMPARE(vizo->mFieldOfViewTexts.value("fastSD"), QStringLiteral("170 degrees"));
        QCOMPARE(ridi->mFieldOfViewTexts.value("wvga30"), QStringLiteral("170 degrees"));
        QCOMPARE(hd1080->mFieldOfViewTexts.value("fullHD"), QStringLiteral("111 degrees"));
        QCOMPARE(hd1080->mFieldOfViewTexts.value("fastSD"), QStringLiteral("111 degrees"));
        QVERIFY(!vyra->mRecordingTimeTexts.contains("fullHD-med"));
        QCOMPARE(vyra3->mRecordingTimeTexts.value("actionHD-med"), QStringLiteral("19 min per GB"));
        QCOMPARE(vyra3->mRecordingTimeTexts.value("actionHD-low"), QStringLiteral("12 min per GB"));
        QCOMPARE(vyra3->mVideoModeNames.value("wvga60"), QStringLiteral("WVGA - %1 FPS"));
        QCOMPARE(vyra3->mVideoResolutionTexts.value("fastSD"), QStringLiteral("848x480"));
        QCOMPARE(vyra3->mVideoResolutionTexts.value("ridurovIV"), QStringLiteral("1280 x 720"));
        QCOMPARE(vyra3->mBitRateTexts.value("med"), QStringLiteral("Medium"));
        // The addresses match: the titles map is the names map under another member name.
        QCOMPARE(&vyra3->mVideoModeTitles, &vyra3->mVideoModeNames);

        // Every mode of every switch, for every bit rate the model offers,
        // has battery-life and recording-time texts (still mode excepted).
        const QStringList identities{usb("115B", "A271"), usb("115B", "A251"), usb("115B", "A531"), usb("115B", "A532"),
                                     usb("0D64", "5566"), usb("0D64", "1700"), usb("0D64", "1800"), usb("0D64", "1900")};
        for (const QString& identity : identities)
        {
            auto camera = makeCamera(identity, card.root());
            // Models with two bit rates use the words low and high; the others use low, med and
            // high.
            const bool twoRates = camera->supportedBitRates().size() == 2;
            const QStringList words = twoRates ? QStringList{"low", "high"} : QStringList{"low", "med", "high"};
            for (bool hi : {true, false})
            {
                for (const QString& entry : camera->supportedVideoFormats(hi))
                {
                    const QString mode = entry.section('|', 0, 0);
                    // Empty modes and the stills mode have no battery or recording texts.
                    if (mode.isEmpty() || mode == QLatin1String("5MpStills"))
                        continue;
                    for (const QString& word : words)
                    {
                        const QString key = mode + '-' + word;
                        QVERIFY2(camera->mBatteryLifeTexts.contains(key), qPrintable(identity + ' ' + key));
                        // The lo switch of the 1080 model is exempt from recording-time texts.
                        if (camera->mCameraType != kCameraType1080 || hi)
                            QVERIFY2(camera->mRecordingTimeTexts.contains(key), qPrintable(identity + ' ' + key));
                    }
                }
            }
            QCOMPARE(camera->mVideoModeNames.size(), 9);
            QCOMPARE(camera->mFieldOfViewTexts.size(), 9);
            QCOMPARE(camera->mAspectRatioTexts.size(), 9);

            const auto before = camera->mBatteryLifeTexts;
            // Building the maps a second time leaves the battery texts unchanged.
            camera->initTextMaps();
            QCOMPARE(camera->mBatteryLifeTexts, before);
        }
    }

    void autoPlayer()
    {
        // The preference starts off; setting it and starting the player both report success.
        QVERIFY(!RunAutoPlayerUtils::autoPlayerRunPreference());
        QVERIFY(RunAutoPlayerUtils::setAutoPlayerRunPreference(true));
        QVERIFY(RunAutoPlayerUtils::startAutoplayer());
    }
};

MW_TEST_MAIN(TestCameraModels)
#include "tst_cameramodels.moc"
