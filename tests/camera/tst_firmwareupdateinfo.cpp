// The firmware update record of a camera: reading the update description,
// installing a firmware image and the GPS-assistance data on the card.
//
// The country of the download location depends on the system locale; CTest
// runs this program under C, en_US and fr_FR.

#include "Camera.h"
#include "CameraUpdateInformation.h"
#include "FirmwareIO.h"

#include <MwTestSupport.h>
#include <VAppSettings.h>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Truncates on open, so a file written earlier in the same case is replaced whole. A failed open
// fails the test with the path as its message.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Builds the identity string the camera factory takes: usb("0D64", "1900") gives
// USBSTOR\DISK&VID_0D64&PID_1900.
QString usb(const char* vid, const char* pid)
{
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(QLatin1String(vid), QLatin1String(pid));
}

// A card with a settings file, and the camera on it.
struct Card
{
    // The temporary folder plays the card's root and is removed along with the Card.
    QTemporaryDir dir;
    std::unique_ptr<Camera> camera;

    // FW_RTC.txt is written before the camera is made, so the camera built on this root already
    // finds its firmware line.
    Card(const QString& identity, const QByteArray& settings)
    {
        writeBytes(file("FW_RTC.txt"), settings);
        QString id = identity, root = dir.path(), volume = QStringLiteral("CAM");
        camera.reset(Camera::cameraFromPnpId(id, root, volume));
    }
    QString file(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

QString fixture()
{
    return MwTest::fixturePath(QStringLiteral("camera/firmware/updates.ini"));
}

// A record of the model key as the model classes set it.
CameraUpdateInformation record(const char* modelKey, int currentFirmware)
{
    // Only the model key and the current firmware are set. Every other field keeps the value of a
    // freshly made CameraUpdateInformation.
    CameraUpdateInformation info;
    info.mModelKey = QLatin1String(modelKey);
    info.mCurrentFirmware = currentFirmware;
    return info;
}

// A card for model 1900 at V3.00, with its update flag at N and CRLF line ends. The
// firmwareInstall rows treat it as version 30000: an offer of 30100 installs, while 30000 and
// 20900 do not.
const QByteArray kVyra3Settings = "FW version:1900 V3.00\r\nUPDATE:N\r\nUPDATE_FW:N\r\nCAMERA NAME:Bike\r\nCUID:77\r\n";
} // namespace

class TestFirmwareUpdateInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every description case reads this fixture, so checking it once up front turns a missing
        // file into one clear failure.
        QVERIFY(QFile::exists(fixture()));
        // A fixed clock makes the stamp written with the GPS data predictable, so
        // assistNowReplacesDataAndStamp can compare it exactly.
        FirmwareIO::setClockForTesting([]() { return QDateTime(QDate(2024, 1, 15), QTime(10, 20, 30), Qt::UTC); });
    }

    void keys()
    {
        CameraUpdateInformation info = record("Vyra2_", 0);
        info.mAvailableVersion = 10700;
        // Each key is "Travlen", then the model key, then a suffix. Only the release-date and
        // changes keys also carry the available version, here 10700.
        QCOMPARE(info.versionIdListKey(), QStringLiteral("TravlenVyra2_VersionIdList"));
        QCOMPARE(info.updateTimeAndDateKey(), QStringLiteral("TravlenVyra2_10700ReleaseDate"));
        QCOMPARE(info.changesListkey(), QStringLiteral("TravlenVyra2_10700Changes"));
        QCOMPARE(info.md5HashKey(), QStringLiteral("TravlenVyra2_MD5Hash"));
        QCOMPARE(info.instructionsPageUrlListKey(), QStringLiteral("TravlenVyra2_InstructionsUrlList"));
        QCOMPARE(info.installNameKey(), QStringLiteral("TravlenVyra2_InstallName"));
    }

    void availableVersion_data()
    {
        QTest::addColumn<QString>("modelKey");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("singleOnly");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("index");

        // Against the fixture, the first list entry newer than the current firmware is chosen
        // along with its index. With none newer, entry 0 is taken. A model with no list falls back
        // to its single key, and an undescribed model gets version 0 and index 0.
        QTest::newRow("newer second entry") << "Vyra2_" << 10500 << false << 10700 << 1;
        QTest::newRow("none newer: first") << "Vyra2_" << 10700 << false << 10500 << 0;
        QTest::newRow("older camera: first newer") << "Vyra2_" << 10000 << false << 10500 << 0;
        QTest::newRow("one item whatever the camera") << "Vyra3_" << 40000 << false << 30100 << 0;
        // With singleOnly, entry 0 is taken even though index 1 holds a newer version for a 10500
        // camera.
        QTest::newRow("single only") << "Vyra2_" << 10500 << true << 10500 << 0;
        QTest::newRow("single key without list") << "720" << 0 << false << 20300 << 0;
        QTest::newRow("model not described") << "Vizo" << 0 << false << 0 << 0;
    }

    void availableVersion()
    {
        QFETCH(QString, modelKey);
        QFETCH(int, current);
        QFETCH(bool, singleOnly);
        QSettings settings(fixture(), QSettings::IniFormat);
        CameraUpdateInformation info = record(modelKey.toLatin1().constData(), current);
        // The index is preset to 5 so that every row proves getAvailableFirmwareVersion writes it,
        // the undescribed model included.
        info.mVariantIndex = 5;
        info.getAvailableFirmwareVersion(&settings, singleOnly);
        QTEST(info.mAvailableVersion, "version");
        QTEST(info.mVariantIndex, "index");
    }

    void downloadInfoOfTheChosenVariant_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("date");

        // The variant chosen by the available-version step decides every download field. A
        // language without its own changes list falls back to the plain list, as the French row
        // shows.
        QTest::newRow("second variant, German")
            << 10500 << "de" << "http://dl.example/vyra2/b/VYRA2_107.BIN" << "00000000000000000000000000000107"
            << "http://help.example/vyra2/107" << QStringList{"Schneller Start", "Besserer GPS-Empfang"}
            << "2013-05-01";
        QTest::newRow("second variant, no French changes")
            << 10500 << "fr" << "http://dl.example/vyra2/b/VYRA2_107.BIN" << "00000000000000000000000000000107"
            << "http://help.example/vyra2/107" << QStringList{"Faster start", "Better GPS lock"} << "2013-05-01";
        QTest::newRow("first variant, no language")
            << 10700 << "" << "http://dl.example/vyra2/a/VYRA2_105.BIN" << "00000000000000000000000000000105"
            << "http://help.example/vyra2/105" << QStringList{"First release"} << "2013-01-10";
    }

    void downloadInfoOfTheChosenVariant()
    {
        QFETCH(int, current);
        QFETCH(QString, language);
        QSettings settings(fixture(), QSettings::IniFormat);
        CameraUpdateInformation info = record("Vyra2_", current);
        info.getAvailableFirmwareVersion(&settings, false);
        // This must follow getAvailableFirmwareVersion, which fixes the variant index the download
        // fields are read with.
        info.getFirmwareDownloadInfo(&settings, language);
        QTEST(info.mDownloadUrl, "url");
        QTEST(info.mMd5Hash, "md5");
        QTEST(info.mInstructionsUrl, "instructions");
        QTEST(info.mChanges, "changes");
        QTEST(info.mReleaseDate, "date");
        // The install name is the same for both variants.
        QCOMPARE(info.mInstallName, QStringLiteral("FW1800.BIN"));
    }

    void shortListsFallBackToSingleKeys()
    {
        QSettings settings(fixture(), QSettings::IniFormat);
        CameraUpdateInformation info = record("Vyra3_", 0);
        info.getAvailableFirmwareVersion(&settings, false);
        // Index 1 lies past each one-item Vyra3_ list, so each field falls back to its single key
        // where one exists.
        info.mVariantIndex = 1; // beyond every one-item list
        QCOMPARE(info.getFirmwareDownloadUrl(&settings), QStringLiteral("http://dl.example/vyra3/"));
        QCOMPARE(info.getFirmwareDownloadFilename(&settings), QString()); // list too short, no single key
        QCOMPARE(info.getFirmwareDownloadMd5Hash(&settings), QStringLiteral("0123456789abcdef0123456789abcdef"));

        // Without any key the texts stay empty and the changes as they were.
        QStringList changes{QStringLiteral("kept")};
        // With no changes key, the list passed in is left as it was, not cleared.
        info.getUpdateChangeList(&settings, changes, QStringLiteral("de"));
        QCOMPARE(changes, QStringList{QStringLiteral("kept")});
        QCOMPARE(info.getUpdateTimeAndDate(&settings), QString());
    }

    void countryVariantOfTheSystemLocale()
    {
        // The locale this run was started with.
        const QByteArray lcAll = qgetenv("LC_ALL");
        // Under C neither prefix matches, so the base URL without a country folder is expected.
        QString expected = QStringLiteral("http://dl.example/gps/");
        if (lcAll.startsWith("en_US"))
            expected += QStringLiteral("us/");
        else if (lcAll.startsWith("fr_FR"))
            expected += QStringLiteral("fr/");
        QSettings settings(fixture(), QSettings::IniFormat);
        CameraUpdateInformation info = record("GPS", 0);
        info.getAvailableFirmwareVersion(&settings, false);
        // The GPS record's URL gets a country folder taken from the system locale.
        QCOMPARE(info.mAvailableVersion, 10200);
        QCOMPARE(info.getFirmwareDownloadUrl(&settings), expected);
        // A one-item list has no variants to choose from.
        CameraUpdateInformation vyra3 = record("Vyra3_", 0);
        // Although no available-version step ran for vyra3, its URL comes straight from the
        // one-item list with no country added.
        QCOMPARE(vyra3.getFirmwareDownloadUrl(&settings), QStringLiteral("http://dl.example/vyra3/"));
    }

    void countryOfLocaleName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("country");
        // The country is the territory part in lower case. The codeset after the dot and the
        // modifier after @ are dropped, and C, which has no territory, gives an empty string.
        QTest::newRow("en_US") << "en_US" << "us";
        QTest::newRow("codeset") << "fr_FR.UTF-8" << "fr";
        QTest::newRow("modifier") << "de_DE@euro" << "de";
        QTest::newRow("C") << "C" << "";
    }

    void countryOfLocaleName()
    {
        QFETCH(QString, name);
        QTEST(CameraUpdateInformation::countryOfLocaleName(name), "country");
    }

    // -----------------------------------------------------------------------
    // Firmware install

    void firmwareInstall_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("recordType");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QByteArray>("flagAfter");

        // Only a strictly newer offer, on a record of the card's own model, installs, and a
        // firmware line ending in _Japan is refused. After an install, Vyra, Vyra2, Vyra3 and
        // Ridi1700 cards have their flag set to Y, while the GPS camera keeps N.
        QTest::newRow("newer image, Vyra3 sets the flag")
            << usb("0D64", "1900") << kVyra3Settings << int(kCameraTypeVyra3) << 30100 << true
            << QByteArray("UPDATE_FW:Y");
        QTest::newRow("same version") << usb("0D64", "1900") << kVyra3Settings << int(kCameraTypeVyra3) << 30000
                                      << false << QByteArray("UPDATE_FW:N");
        QTest::newRow("older version") << usb("0D64", "1900") << kVyra3Settings << int(kCameraTypeVyra3) << 20900
                                       << false << QByteArray("UPDATE_FW:N");
        QTest::newRow("Japan camera")
            << usb("0D64", "1900") << QByteArray("FW version:1900 V3.00_Japan\r\nUPDATE_FW:N\r\n")
            << int(kCameraTypeVyra3) << 30100 << false << QByteArray("UPDATE_FW:N");
        QTest::newRow("record of another model") << usb("0D64", "1900") << kVyra3Settings << int(kCameraTypeGPS)
                                                 << 30100 << false << QByteArray("UPDATE_FW:N");
        // This card writes its flag in lower case. Because the check upper-cases the file, the row
        // proves the old flag was replaced rather than just matched.
        QTest::newRow("Vyra sets the flag") << usb("0D64", "5566")
                                            << QByteArray("FW version:1600 V1.00\r\nupdate_fw:n\r\n")
                                            << int(kCameraTypeVyra) << 10100 << true << QByteArray("UPDATE_FW:Y");
        QTest::newRow("Ridi1700 sets the flag")
            << usb("0D64", "1700") << QByteArray("FW version:1700 V1.00\r\nUPDATE_FW:N\r\n")
            << int(kCameraTypeRidi1700) << 10100 << true << QByteArray("UPDATE_FW:Y");
        QTest::newRow("Vyra2 sets the flag")
            << usb("0D64", "1800") << QByteArray("FW version:1800 V1.00\r\nUPDATE_FW:N\r\n")
            << int(kCameraTypeVyra2) << 10100 << true << QByteArray("UPDATE_FW:Y");
        QTest::newRow("GPS camera leaves the flag")
            << usb("115B", "A531") << QByteArray("FW version:GPS V1.00\r\nUPDATE_FW:N\r\n") << int(kCameraTypeGPS)
            << 10100 << true << QByteArray("UPDATE_FW:N");
    }

    void firmwareInstall()
    {
        QFETCH(QString, identity);
        QFETCH(QByteArray, settings);
        QFETCH(int, recordType);
        QFETCH(int, offered);
        QFETCH(bool, installed);
        QFETCH(QByteArray, flagAfter);

        Card card(identity, settings);
        QTemporaryDir download;
        // The MD5 below is this image's own digest in upper-case hex, so the digest check passes
        // and only the version and model decide.
        const QByteArray image(70000, 'i');
        const QString imagePath = download.path() + QStringLiteral("/image.bin");
        writeBytes(imagePath, image);
        // A leftover FW.BIN.tmp, which a successful install must not leave behind.
        writeBytes(card.file("FW.BIN.tmp"), "stale");

        CameraUpdateInformation& info = card.camera->mUpdateInfo;
        // The record's type may differ from the card's model, which the "record of another model"
        // row uses to get a refusal.
        info.mCameraType = recordType;
        info.mAvailableVersion = offered;
        info.mLocalFilePath = imagePath;
        info.mInstallName = QStringLiteral("FW.BIN");
        info.mMd5Hash = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex().toUpper());
        // Marked complete, so the install does not wait for a download.
        info.mDownloadComplete = true;

        // A null dialog means the install runs without showing progress.
        QCOMPARE(info.updateCameraFirmwareIfNeeded(card.camera.get(), nullptr), installed);
        QCOMPARE(QFile::exists(card.file("FW.BIN")), installed);
        if (installed)
        {
            QCOMPARE(readBytes(card.file("FW.BIN")), image);
            QVERIFY(!QFile::exists(card.file("FW.BIN.tmp")));
        }
        // The file is upper-cased before the search, so the flag is found in whatever case the
        // card wrote it.
        QVERIFY(readBytes(card.file("FW_RTC.txt")).toUpper().contains(flagAfter));
    }

    void failedCopiesLeaveTheOldImage_data()
    {
        QTest::addColumn<QString>("damage");
        // Each damage stops the install at a different point: a digest that does not match the
        // image, an image path with no file behind it, or a download marked failed.
        QTest::newRow("digest mismatch") << "md5";
        QTest::newRow("source missing") << "missing";
        QTest::newRow("download failed") << "failed";
    }

    void failedCopiesLeaveTheOldImage()
    {
        QFETCH(QString, damage);
        Card card(usb("0D64", "1900"), kVyra3Settings);
        QTemporaryDir download;
        const QString imagePath = download.path() + QStringLiteral("/image.bin");
        writeBytes(imagePath, QByteArray(5000, 'n'));
        // The card already holds an image, and a failed install must leave it byte for byte.
        writeBytes(card.file("FW.BIN"), "old image");

        CameraUpdateInformation& info = card.camera->mUpdateInfo;
        info.mAvailableVersion = 30100;
        info.mLocalFilePath = imagePath;
        info.mInstallName = QStringLiteral("FW.BIN");
        info.mDownloadComplete = true;
        if (damage == QLatin1String("md5"))
            info.mMd5Hash = QStringLiteral("0123456789abcdef0123456789abcdef");
        else if (damage == QLatin1String("missing"))
            info.mLocalFilePath = download.path() + QStringLiteral("/none.bin");
        else
            info.mDownloadComplete = false, info.mDownloadFailed = true;

        QVERIFY(!info.updateCameraFirmwareIfNeeded(card.camera.get(), nullptr));
        QCOMPARE(readBytes(card.file("FW.BIN")), QByteArray("old image"));
        QVERIFY(!QFile::exists(card.file("FW.BIN.tmp")));
        // The update flag also stays at N.
        QVERIFY(readBytes(card.file("FW_RTC.txt")).contains("UPDATE_FW:N"));
    }

    void installWaitsForTheDownload()
    {
        // mDownloadComplete is never set here at the start, so the first install has to wait for
        // the download.
        Card card(usb("0D64", "1900"), kVyra3Settings);
        QTemporaryDir download;
        const QString imagePath = download.path() + QStringLiteral("/image.bin");
        CameraUpdateInformation& info = card.camera->mUpdateInfo;
        info.mAvailableVersion = 30100;
        info.mLocalFilePath = imagePath;
        info.mInstallName = QStringLiteral("FW.BIN");

        // The download ends while the install waits.
        Camera::setDownloadWaitTimeout(5000);
        // Runs from the event loop after 100 ms, while the install waits under its 5000 ms limit.
        // It writes the image first and only then marks the download complete.
        QTimer::singleShot(100, [&]() {
            writeBytes(imagePath, "fresh image");
            info.mDownloadComplete = true;
        });
        QVERIFY(info.updateCameraFirmwareIfNeeded(card.camera.get(), nullptr));
        QCOMPARE(readBytes(card.file("FW.BIN")), QByteArray("fresh image"));

        // A download that fails while waiting.
        QFile::remove(card.file("FW.BIN"));
        // Cleared so this second call waits too. The timer sets mDownloadFailed 100 ms later, and
        // the call returns false.
        info.mDownloadComplete = false;
        QTimer::singleShot(100, [&]() { info.mDownloadFailed = true; });
        QVERIFY(!card.camera->updateFirmwareIfNeeded(&info, nullptr));

        // A download that never ends: the wait is bounded.
        info.mDownloadFailed = false;
        // A 200 ms limit while no flag ever changes. Finishing in under 3000 ms shows the limit
        // ended the wait, and no image was written.
        Camera::setDownloadWaitTimeout(200);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!card.camera->updateFirmwareIfNeeded(&info, nullptr));
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!QFile::exists(card.file("FW.BIN")));
        // The timeout is a static setting shared by all cases, so it is put back to 30 minutes for
        // the cases after this one.
        Camera::setDownloadWaitTimeout(30 * 60 * 1000);
    }

    // An install name from the update description becomes a path on the
    // card: only a plain file name is taken; any other refuses the record and
    // nothing is written inside or beside the card.
    void installNameStaysOnTheCard_data()
    {
        QTest::addColumn<QString>("installName");
        QTest::addColumn<bool>("accepted");
        // The refused rows cover both separator styles, bare dots, a control character and a line
        // break. Only the plain name is accepted.
        QTest::newRow("plain") << "FW1900.BIN" << true;
        QTest::newRow("parent") << "../outside.bin" << false;
        QTest::newRow("absolute") << "/abs.bin" << false;
        QTest::newRow("sub-folder") << "a/b.bin" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("backslash") << "..\\outside.bin" << false;
        QTest::newRow("control character") << "FW\x01.BIN" << false;
        QTest::newRow("line break") << "FW.BIN\nX" << false;
    }

    void installNameStaysOnTheCard()
    {
        QFETCH(QString, installName);
        QFETCH(bool, accepted);
        QTemporaryDir outer;
        QVERIFY(outer.isValid());
        // The card is a subfolder of outer, so anything written beside the card, not only inside
        // it, shows up in the listing.
        QString root = outer.path() + QStringLiteral("/card");
        // Folder a exists so that "a/b.bin" would have somewhere to land if the name were taken.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/a")));
        writeBytes(root + QStringLiteral("/FW_RTC.txt"), kVyra3Settings);
        QString identity = usb("0D64", "1900"), volume = QStringLiteral("CAM");
        std::unique_ptr<Camera> camera(Camera::cameraFromPnpId(identity, root, volume));

        const QString descriptionPath = outer.path() + QStringLiteral("/updates.ini");
        {
            // The writing QSettings lives in its own block, so it is destroyed and its values are
            // on disk before the file is read back.
            QSettings description(descriptionPath, QSettings::IniFormat);
            description.setValue(QStringLiteral("TravlenVyra3_VersionId"), 30100);
            description.setValue(QStringLiteral("TravlenVyra3_DownloadLocation"), QStringLiteral("http://dl.example/"));
            description.setValue(QStringLiteral("TravlenVyra3_FileName"), QStringLiteral("VYRA3.BIN"));
            description.setValue(QStringLiteral("TravlenVyra3_InstallName"), installName);
        }
        QSettings description(descriptionPath, QSettings::IniFormat);
        // The name survives the INI round trip unchanged, control characters included, so any
        // refusal comes from the record and not from the file.
        QCOMPARE(description.value(QStringLiteral("TravlenVyra3_InstallName")).toString(), installName);
        CameraUpdateInformation& info = camera->mUpdateInfo;
        // The current firmware is read from the card, so 30100 counts as newer and is offered.
        info.mCurrentFirmware = camera->firmwareVersionAsId(false);
        info.getAvailableFirmwareVersion(&description, false);
        QCOMPARE(info.mAvailableVersion, 30100);
        info.getFirmwareDownloadInfo(&description, QString());
        QCOMPARE(info.mInstallName, accepted ? installName : QString());
        // A refused name also leaves the download URL empty, so the record offers nothing to
        // fetch.
        QCOMPARE(info.mDownloadUrl.isEmpty(), !accepted);

        // The downloaded image, and the files there are before the install.
        QTemporaryDir download;
        const QString imagePath = download.path() + QStringLiteral("/image.bin");
        writeBytes(imagePath, "image");
        info.mLocalFilePath = imagePath;
        info.mDownloadComplete = true;
        // Lists every entry under outer, hidden ones too, so a leftover temporary file is caught.
        // The list is sorted so that two listings compare as equal lists.
        auto listing = [&outer]() {
            QStringList files;
            QDirIterator it(outer.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
            return files;
        };
        const QStringList before = listing();

        QCOMPARE(info.updateCameraFirmwareIfNeeded(camera.get(), nullptr), accepted);
        if (accepted)
        {
            QCOMPARE(readBytes(root + QLatin1Char('/') + installName), QByteArray("image"));
            // Exactly one new entry appears, the installed file, with no temporary file left
            // beside it.
            QCOMPARE(listing().size(), before.size() + 1);
            return;
        }
        QCOMPARE(listing(), before);

        // Asked directly, the copy refuses the name as well.
        QVERIFY(!camera->copyFileToCameraRoot(imagePath, installName, nullptr));
        QCOMPARE(listing(), before);
    }

    void copyReplacesAndShowsProgress()
    {
        Card card(usb("0D64", "1900"), kVyra3Settings);
        QTemporaryDir download;
        const QString source = download.path() + QStringLiteral("/data.bin");
        // 300 KiB where byte i is i*7 mod 256, so a dropped or misplaced chunk changes the
        // content.
        QByteArray bytes(300 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeBytes(source, bytes);
        // An existing data.bin shows that the copy replaces a file already on the card.
        writeBytes(card.file("data.bin"), "previous");

        QProgressDialog dialog;
        dialog.setRange(0, 100);
        QVERIFY(card.camera->copyFileToCameraRoot(source, QStringLiteral("data.bin"), &dialog));
        QCOMPARE(readBytes(card.file("data.bin")), bytes);
        // The camera drops its hold on the dialog once the copy ends.
        QVERIFY(card.camera->mCopyDialog.isNull());

        // An empty file copies, and its progress never divides by zero.
        const QString empty = download.path() + QStringLiteral("/empty.bin");
        writeBytes(empty, QByteArray());
        QVERIFY(card.camera->copyFileToCameraRoot(empty, QStringLiteral("empty.bin"), &dialog));
        QVERIFY(QFile::exists(card.file("empty.bin")));
        QCOMPARE(QFileInfo(card.file("empty.bin")).size(), qint64(0));

        // With autoReset off, the dialog stays at 100 instead of resetting when its value reaches
        // the maximum.
        dialog.setAutoReset(false);
        // Sets the fields updateCopyProgress reads. With mCopySize at 0, the progress is shown as
        // complete, 100, rather than divided by zero.
        card.camera->mCopyDialog = &dialog;
        card.camera->mCopySize = 0;
        // invokeMethod calls the method by name through the meta-object and returns false if no
        // such invokable exists.
        QVERIFY(QMetaObject::invokeMethod(card.camera.get(), "updateCopyProgress", Q_ARG(qint64, 0), Q_ARG(qint64, 0)));
        QCOMPARE(dialog.value(), 100);
        card.camera->mCopySize = 2048;
        // 1024 of 2048 bytes: 1024*100/2048 = 50.
        QVERIFY(QMetaObject::invokeMethod(card.camera.get(), "updateCopyProgress", Q_ARG(qint64, 1024),
                                          Q_ARG(qint64, 1024)));
        QCOMPARE(dialog.value(), 50);
        // Cleared because the dialog is a local that is destroyed before the card.
        card.camera->mCopyDialog = nullptr;
    }

    // -----------------------------------------------------------------------
    // GPS-assistance data

    void assistNowReplacesDataAndStamp()
    {
        // The 115B/A531 identity with a GPS firmware line gives a camera with GPS support.
        Card card(usb("115B", "A531"), "FW version:GPS V1.00\r\nCUID:5\r\n");
        QVERIFY(card.camera->supportsGPS());
        writeBytes(card.file("AGPS.ALP"), "old data");
        // The old stamp is longer than the new one, so the exact compare below shows the file was
        // rewritten whole, not overwritten in place.
        writeBytes(card.file("lastAssistNowFileUpdate.txt"), "Mon Jan 1 00:00:00 2001 and more");
        QTemporaryDir download;
        const QString data = download.path() + QStringLiteral("/current_14d.alp");
        writeBytes(data, QByteArray(4096, 'a'));
        card.camera->mUpdateInfo.mGpsAssistanceFilePath = data;
        card.camera->mUpdateInfo.mGpsAssistancePending = true;

        CameraUpdateInformation& info = card.camera->mUpdateInfo;
        // With the data pending, the call copies it to AGPS.ALP and writes a stamp taken from the
        // fixed clock.
        QVERIFY(info.updateCameraGpsSupportIfNeeded(card.camera.get(), nullptr));
        QCOMPARE(readBytes(card.file("AGPS.ALP")), QByteArray(4096, 'a'));
        // Qt's text date: day and month names of the system locale.
        const QByteArray stamp = readBytes(card.file("lastAssistNowFileUpdate.txt"));
        // French day and month names differ, so only the day, time and year are checked.
        if (qgetenv("LC_ALL").startsWith("fr_FR"))
            QVERIFY2(stamp.endsWith(" 15 10:20:30 2024"), stamp.constData());
        else
            QCOMPARE(stamp, QByteArray("Mon Jan 15 10:20:30 2024"));
        // No temporary copy of the data is left on the card.
        QVERIFY(!QFile::exists(card.file("AGPS.ALP.tmp")));
    }

    void assistNowRefusals()
    {
        // A camera without GPS: nothing written.
        Card plain(usb("0D64", "1900"), kVyra3Settings);
        // This camera has no GPS, so it is refused and writes neither file, even though the data
        // exists.
        QVERIFY(!plain.camera->supportsGPS());
        QTemporaryDir download;
        const QString data = download.path() + QStringLiteral("/current_14d.alp");
        writeBytes(data, "data");
        plain.camera->mUpdateInfo.mGpsAssistanceFilePath = data;
        QVERIFY(!plain.camera->mUpdateInfo.updateCameraGpsSupportIfNeeded(plain.camera.get(), nullptr));
        QVERIFY(!QFile::exists(plain.file("AGPS.ALP")));
        QVERIFY(!QFile::exists(plain.file("lastAssistNowFileUpdate.txt")));

        // No data to copy: the card keeps its files and its stamp.
        Card gps(usb("115B", "A531"), "FW version:GPS V1.00\r\n");
        writeBytes(gps.file("AGPS.ALP"), "old data");
        writeBytes(gps.file("lastAssistNowFileUpdate.txt"), "old stamp");
        // The data path has no file behind it, so the call is refused and the card keeps its data
        // and its stamp.
        gps.camera->mUpdateInfo.mGpsAssistanceFilePath = download.path() + QStringLiteral("/none.alp");
        QVERIFY(!gps.camera->mUpdateInfo.updateCameraGpsSupportIfNeeded(gps.camera.get(), nullptr));
        QCOMPARE(readBytes(gps.file("AGPS.ALP")), QByteArray("old data"));
        QCOMPARE(readBytes(gps.file("lastAssistNowFileUpdate.txt")), QByteArray("old stamp"));
    }
};

MW_TEST_MAIN(TestFirmwareUpdateInfo)
#include "tst_firmwareupdateinfo.moc"
