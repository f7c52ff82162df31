// The camera settings file: reading every template, writing back, the clock,
// the UTC offset, inversion, the debug copy, the backup and the refusals.

#include "Camera.h"
#include "FirmwareIO.h"

#include <MwTestSupport.h>
#include <VAppSettings.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>

namespace
{
// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same; callers that must tell them apart check QFile::exists instead.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Truncates, so the file holds exactly the given bytes; the QVERIFY2 fails the running test with
// the path when the file cannot be opened.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// Collapses existing CR LF pairs to LF before expanding every LF, so no line gets a doubled CR;
// for example "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
QByteArray toCrLf(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    bytes.replace("\n", "\r\n");
    return bytes;
}

// A card holding a model's settings template (or given bytes) as FW_RTC.txt.
struct Card
{
    // Removed with the Card, so every card's files disappear after its test.
    QTemporaryDir dir;
    std::unique_ptr<Camera> camera;

    // A null settings array writes no file, which leaves the card without FW_RTC.txt; an empty but
    // non-null array such as QByteArray("") writes an empty file. The refusal and reset tests
    // depend on this difference.
    Card(const QString& identity, const QByteArray& settings)
    {
        if (!settings.isNull())
            writeBytes(path(), settings);
        QString id = identity, root = dir.path(), volume = QStringLiteral("CAM");
        // The camera is given the temporary directory as its root, so every file it reads or
        // writes lands in that directory.
        camera.reset(Camera::cameraFromPnpId(id, root, volume));
    }
    QString path() const { return dir.path() + QStringLiteral("/FW_RTC.txt"); }
    QString sibling(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

// Returns an empty array when the resource is absent, which readTemplate turns into a failure
// through its isEmpty check.
QByteArray templateBytes(const QString& name)
{
    // Called before each read so the ":/firmware/" resources are registered even when this is the
    // first access.
    mwInitCameraResources();
    return readBytes(QStringLiteral(":/firmware/") + name);
}

// Builds the device identity from which cameraFromPnpId picks the model, for example usb("0D64",
// "1900") gives "USBSTOR\DISK&VID_0D64&PID_1900".
QString usb(const char* vid, const char* pid)
{
    return QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(QLatin1String(vid), QLatin1String(pid));
}

// Joins the map's entries as key=value with ';' in the map's own iteration order, which
// readTemplate compares against a sorted expectation.
QString describe(const SettingsMap& map)
{
    QStringList items;
    for (auto it = map.entries().constBegin(); it != map.entries().constEnd(); ++it)
        items << it.key() + QLatin1Char('=') + it.value();
    return items.join(QLatin1Char(';'));
}

// Sorts the expected items so each data row can list its settings in any order; empty items from a
// stray ';' are dropped.
QString sorted(const QString& items)
{
    QStringList list = items.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    list.sort();
    return list.join(QLatin1Char(';'));
}

// tzset makes the C library read the new TZ at once, so later local-time conversions in the same
// process follow the zone.
void setTimeZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

// The fixed instant every test's clock returns; each expected "2024/01/15 10:20:30" is this
// instant written in UTC, and local-time writers shift it by the zone.
const QDateTime kClock(QDate(2024, 1, 15), QTime(10, 20, 30), Qt::UTC);
} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts in UTC with the fixed clock and default application settings, so a zone or
    // settings file from a previous test cannot change the expected bytes.
    void init()
    {
        setTimeZone("UTC");
        FirmwareIO::setClockForTesting([] { return kClock; });
        VAppSettings::resetForTesting();
    }

    // Removes the fixed clock and the settings that debugCopyAndBackup loads, and restores UTC for
    // whatever runs next.
    void cleanup()
    {
        FirmwareIO::setClockForTesting(nullptr);
        VAppSettings::resetForTesting();
        setTimeZone("UTC");
    }

    // hi and lo are the expected settings of the two switch positions, global the settings shared
    // by both; each column holds ';'-separated key=value items.
    void readTemplate_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("hi");
        QTest::addColumn<QString>("lo");
        QTest::addColumn<QString>("global");
        // Every row expects SFPS=3 in a map the template's lines do not otherwise fill, so the
        // value is one the reader supplies itself.
        const QString sfps = QStringLiteral("SFPS=3");
        QTest::newRow("1080") << usb("115B", "A271") << "FW_RTC_Travlen1080.txt" << sfps << sfps
                              << "SW HI=A;SW LO=B;BR=D;EV=-1;SHRP=3;AE=C;CTST=56;MIC=33";
        QTest::newRow("720") << usb("115B", "A251") << "FW_RTC_Travlen.txt" << sfps << sfps
                             << "BR=D;EV=-1;SHRP=3;AE=C;CTST=56;MIC=33";
        // The GPS and Vizo rows expect the same per-switch items in both maps except RES, so the
        // shared part is kept in one string.
        const QString gps = "BR=H;EV=0;SHRP=3;AE=C;CTST=62;MIC=33;SILENT=0;GPS_PWR=0;GPS_REC=1;SFPS=3";
        QTest::newRow("gps") << usb("115B", "A531") << "FW_RTC_TravlenGPS.txt" << "RES=A;" + gps << "RES=C;" + gps
                             << "FPS=30;PWR_TIME=0;CAMERA NAME=TRAVLEN GPS;DATA=Travlen GPS Camera";
        const QString vizo = "BR=H;EV=0;SHRP=3;AE=C;CTST=62;MIC=33;EXT_MIC=40;SILENT=0;GPS_PWR=0;GPS_REC=1;AWB=0;SFPS=3";
        QTest::newRow("vizo") << usb("115B", "A532") << "FW_RTC_TravlenVizo.txt" << "RES=D;" + vizo << "RES=A;" + vizo
                              << "FPS=30;PWR_TIME=0;CAMERA NAME=TRAVLEN+;DATA=Travlen+ Camera";
        const QString vyraGlobal = "CAMERA NAME=TravlenVYRA;FPS=30;DATA=TravlenVYRA Camera";
        QTest::newRow("vyra") << usb("0D64", "5566") << "FW_RTC_TravlenVyra.txt"
                              << "RES=C;BR=H;MIC=17;SILENT=0;LSR=0;SFPS=3" << sfps << vyraGlobal;
        QTest::newRow("vyra japan") << usb("0D64", "5566") << "FW_RTC_TravlenVyra_Japan.txt"
                                    << "RES=C;BR=H;MIC=17;SILENT=0;LSR=1;SFPS=3" << sfps << vyraGlobal;
        const QString ridi = "BR=H;EV=0;SHRP=3;AE=C;CTST=62;MIC=33;EXT_MIC=30;SILENT=0;LSR=0;LED=0;GPS_PWR=0;GPS_REC=1;AWB=0;SFPS=3";
        QTest::newRow("ridi1700") << usb("0D64", "1700") << "FW_RTC_TravlenRidi1700.txt" << "RES=D;" + ridi
                                  << "RES=A;" + ridi
                                  << "FPS=30;BT_TIME=45;CAMERA NAME=Travlen+2;UTC_OFFSET=12;DCF_PREFIX=FILE;"
                                     "BT_MAC=00:00:00:00:00:00;DATA=Travlen+2 CAMERA";
        // LED and lasers are stored inverted by this model: file 1 reads 0.
        const QString vyra2 = "RES=D;BR=H;MIC=17;LED=0;LSR=0;SILENT=0;EV=0;SHRP=3;AE=C;CTST=62;AWB=0;SFPS=3";
        const QString vyra2Global = "CAMERA NAME=TravlenVYRA2;FPS=30;DATA=TravlenVYRA2 Camera";
        QTest::newRow("vyra2") << usb("0D64", "1800") << "FW_RTC_TravlenVyra2.txt" << vyra2 << sfps << vyra2Global;
        QTest::newRow("vyra2 japan") << usb("0D64", "1800") << "FW_RTC_TravlenVyra2_Japan.txt" << vyra2 << sfps
                                     << vyra2Global;
        // Only the Japan row of this model leaves LSR out of both switch maps; the other items are
        // shared.
        const QString vyra3 = "BR=H;EV=0;SHRP=3;AE=C;CTST=62;SILENT=0;LED=0;AWB=0;SFPS=3";
        QTest::newRow("vyra3") << usb("0D64", "1900") << "FW_RTC_TravlenVyra3.txt" << "RES=A;MIC=30;LSR=0;" + vyra3
                               << "RES=D;MIC=45;LSR=0;" + vyra3
                               << "FPS=30;CAMERA NAME=Travlen VYRA3;DCF_PREFIX=FILE;DATA=Travlen VYRA3 CAMERA";
        QTest::newRow("vyra3 japan") << usb("0D64", "1900") << "FW_RTC_TravlenVyra3_Japan.txt" << "RES=A;MIC=30;" + vyra3
                                     << "RES=D;MIC=45;" + vyra3
                                     << "FW variant=NLS;FPS=30;CAMERA NAME=Travlen VYRA3;DCF_PREFIX=FILE;"
                                        "DATA=Travlen VYRA3 CAMERA";
    }

    // Every template reads into the expected maps, from the card and as the
    // model's own template.
    void readTemplate()
    {
        QFETCH(QString, identity);
        QFETCH(QString, file);
        QFETCH(QString, hi);
        QFETCH(QString, lo);
        QFETCH(QString, global);
        // Templates are stored with LF endings only; the tests that need the card's CR LF form
        // convert them with toCrLf.
        const QByteArray bytes = templateBytes(file);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!bytes.contains('\r'));
        Card card(identity, bytes);
        // Each model must name its own template, which is the file the useTemplate pass reads.
        QCOMPARE(card.camera->defaultFirmwareFilePath(), QStringLiteral(":/firmware/") + file);
        // The first pass reads the card's FW_RTC.txt, the second the model's template; both must
        // give the same three maps.
        for (bool useTemplate : {false, true})
        {
            SettingsMap h, l, g;
            QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(h, l, g, card.camera.get(), useTemplate));
            QCOMPARE(describe(h), sorted(hi));
            QCOMPARE(describe(l), sorted(lo));
            QCOMPARE(describe(g), sorted(global));
            // A fresh read must leave all three maps clean, so a following write has nothing
            // marked as changed.
            QVERIFY(!h.isDirty() && !l.isDirty() && !g.isDirty());
        }
        // The identity of the template itself.
        QCOMPARE(card.camera->mCuid.isEmpty(), !bytes.contains("CUID:"));
        QVERIFY(!card.camera->cameraName().isEmpty());
    }

    // A round trip changes only the update flag and the clock; CR LF kept.
    void updateTimeByteExact()
    {
        // Vyra3 is read and written in CR LF form so the comparison shows the writer keeps the
        // card's line endings.
        const QByteArray original = toCrLf(templateBytes("FW_RTC_TravlenVyra3.txt"));
        Card card(usb("0D64", "1900"), original);
        // Kathmandu is UTC+5:45, so the fixed 10:20:30 UTC becomes 16:05:30 on the card; this
        // model writes local time.
        setTimeZone("Asia/Kathmandu");
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        QByteArray expected = original;
        expected.replace("UPDATE:N\r\n", "UPDATE:Y\r\n");
        expected.replace("DT:2014/07/24 11:15:36\r\n", "DT:2024/01/15 16:05:30\r\n");
        QCOMPARE(readBytes(card.path()), expected);

        // A second round trip: only the clock could change.
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        // The fixed clock gives the same time again and the flag is already Y, so the bytes must
        // be identical.
        QCOMPARE(readBytes(card.path()), expected);
    }

    // The GPS file has no clock line: one is added at the end of the GLOBAL
    // group, in UTC; the documentation keeps its line about the clock.
    void clockLineOfGps()
    {
        // The GPS model writes its clock in UTC: the St John's zone (UTC−3:30 in January) must not
        // shift the added 10:20:30.
        const QByteArray original = toCrLf(templateBytes("FW_RTC_TravlenGPS.txt"));
        Card card(usb("115B", "A531"), original);
        setTimeZone("America/St_Johns");
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        const QByteArray written = readBytes(card.path());
        // The new line sits right after the group's last setting and before the blank line that
        // opens the next group.
        QVERIFY(written.contains("\r\nCAMERA NAME:TRAVLEN GPS\r\nDT:2024/01/15 10:20:30\r\n\r\n\tCAMERA INFO\r\n"));
        QVERIFY(written.contains("\r\nUPDATE:Y\r\n"));
        QVERIFY(written.contains("\r\nFPS:60\r\n"));
        // The template's documentation line mentioning DT at the end of the file must stay as it
        // is.
        QVERIFY(written.endsWith("\tGLOBAL SETTINGS\r\nDate and Time(DT)\r\n"));

        // Written again: the added line is found, none is added twice.
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        // Because the clock line added in the first write is now found, the second write replaces
        // it rather than appending again.
        QCOMPARE(readBytes(card.path()), written);
    }

    // The clock setting is found in the settings region whatever blanks or
    // tab stand around its colon, and written with the model's separator;
    // documentation lines that name the clock are never rewritten; a file
    // without a clock setting gets one.
    void clockLineOfEveryTemplate_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("separator");  // the clock line's separator in the file; empty: no clock line
        // One entry per model; each row below either gets five separator variants or, without a
        // clock line, a single row with an empty separator.
        const struct
        {
            const char* name;
            QString identity;
            const char* file;
        } models[] = {
            {"720", usb("115B", "A251"), "FW_RTC_Travlen.txt"},
            {"1080", usb("115B", "A271"), "FW_RTC_Travlen1080.txt"},
            {"gps", usb("115B", "A531"), "FW_RTC_TravlenGPS.txt"},
            {"vizo", usb("115B", "A532"), "FW_RTC_TravlenVizo.txt"},
            {"vyra", usb("0D64", "5566"), "FW_RTC_TravlenVyra.txt"},
            {"vyra japan", usb("0D64", "5566"), "FW_RTC_TravlenVyra_Japan.txt"},
            {"ridi1700", usb("0D64", "1700"), "FW_RTC_TravlenRidi1700.txt"},
            {"vyra2", usb("0D64", "1800"), "FW_RTC_TravlenVyra2.txt"},
            {"vyra2 japan", usb("0D64", "1800"), "FW_RTC_TravlenVyra2_Japan.txt"},
            {"vyra3", usb("0D64", "1900"), "FW_RTC_TravlenVyra3.txt"},
            {"vyra3 japan", usb("0D64", "1900"), "FW_RTC_TravlenVyra3_Japan.txt"},
        };
        for (const auto& model : models)
        {
            const QByteArray bytes = templateBytes(QLatin1String(model.file));
            // A clock line is only counted where its key starts a line and is followed directly by
            // a colon, so documentation that mentions the clock elsewhere does not count.
            const bool hasClock = bytes.contains("\nRTC:") || bytes.contains("\nDT:");
            if (!hasClock)
            {
                QTest::addRow("%s, no clock line", model.name) << model.identity << model.file << QString();
                continue;
            }
            // The separators cover a bare colon, tab or blank after it, blanks on both sides and
            // tabs on both sides; the row name shows a tab as "\t".
            for (const char* separator : {":", ":\t", ": ", " : ", "\t:\t"})
                QTest::addRow("%s, \"%s\"", model.name, QByteArray(separator).replace('\t', "\\t").constData())
                    << model.identity << model.file << QString::fromLatin1(separator);
        }
    }

    void clockLineOfEveryTemplate()
    {
        QFETCH(QString, identity);
        QFETCH(QString, file);
        QFETCH(QString, separator);
        QStringList lines = QString::fromUtf8(templateBytes(file)).split(QLatin1Char('\n'));
        // Allows any run of blanks or tabs on each side of the colon, and anchors at line start so
        // text after another key cannot match.
        const QRegularExpression clock(QStringLiteral("^(RTC|DT)[\t ]*:[\t ]*"));
        int clockLine = -1;
        // Stops at the first match, so only the settings line is rewritten and later documentation
        // lines are left as they are.
        for (int i = 0; i < lines.size() && clockLine < 0; ++i)
        {
            const QRegularExpressionMatch match = clock.match(lines.at(i));
            if (match.hasMatch())
            {
                clockLine = i;
                // Keeps the key and the value and replaces only what stood between them with the
                // row's separator, for example "DT:2014/..." becomes "DT\t:\t2014/...".
                lines[i] = match.captured(1) + separator + lines.at(i).mid(match.capturedLength());
            }
        }
        // Guards the row: a clock line must be found exactly when the row has a separator.
        QCOMPARE(clockLine >= 0, !separator.isEmpty());
        // The card gets CR LF lines, as the writer produces, so the before and after line lists
        // split the same way.
        const QByteArray original = toCrLf(lines.join(QLatin1Char('\n')).toUtf8());
        Card card(identity, original);
        // Holds the model's clock key, used below to build the line the writer must produce.
        const QString timeKey = card.camera->firmwareTimeKey();
        QVERIFY(!timeKey.isEmpty());
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));

        // The expected line uses the model's own separator, not the row's, so the writer must
        // normalise whatever spacing the file had.
        const QString expectedClock =
            timeKey + card.camera->firmwareKeyValueSeparator() + QStringLiteral("2024/01/15 10:20:30");
        // The lines of a file; the writer ends the last one with CR LF too.
        auto linesOf = [](QByteArray bytes) {
            // Drops the final CR LF so the split does not yield a trailing empty line and both
            // lists count only real lines.
            if (bytes.endsWith("\r\n"))
                bytes.chop(2);
            return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        };
        const QStringList before = linesOf(original);
        const QStringList after = linesOf(readBytes(card.path()));
        // Returns everything from the first line starting with "Format" or "DATA STRUCTURE" to the
        // end, or an empty list when neither appears.
        auto documentation = [](const QStringList& text) -> QStringList {
            for (int i = 0; i < text.size(); ++i)
                if (text.at(i).startsWith(QLatin1String("Format")) || text.at(i).startsWith(QLatin1String("DATA STRUCTURE")))
                    return text.mid(i);
            return QStringList();
        };
        QVERIFY(!documentation(before).isEmpty());
        QCOMPARE(documentation(after), documentation(before));
        // The file keeps its line count when the clock line is rewritten in place and grows by
        // exactly one when a line is added.
        QCOMPARE(after.size(), before.size() + (clockLine < 0 ? 1 : 0));
        // Exactly one line equals the expected clock, so neither a duplicate nor an unchanged old
        // value is accepted.
        QCOMPARE(after.count(expectedClock), 1);
        const int written = after.indexOf(expectedClock);
        // The clock line must lie before the documentation, that is in the settings region.
        QVERIFY(written < after.size() - documentation(after).size());
        if (clockLine >= 0)
            QCOMPARE(written, clockLine);
        // No other line holds the clock setting.
        for (int i = 0; i < after.size(); ++i)
            if (i != written)
                QVERIFY2(!clock.match(after.at(i)).hasMatch(), qPrintable(after.at(i)));
    }

    // The expected strings are the zone's offset plus 12 hours: UTC gives 12:00, Kolkata +5:30
    // gives 17:30, St John's −3:30 gives 8:30, Etc/GMT+12 (−12) gives 0:00 and Kiritimati +14
    // gives 26:00. Berlin expects +1, its offset in January, the month of kClock.
    void utcOffset_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc") << QByteArray("UTC") << "12:00";
        QTest::newRow("berlin") << QByteArray("Europe/Berlin") << "13:00";
        QTest::newRow("kolkata") << QByteArray("Asia/Kolkata") << "17:30";
        QTest::newRow("kathmandu") << QByteArray("Asia/Kathmandu") << "17:45";
        QTest::newRow("kiritimati") << QByteArray("Pacific/Kiritimati") << "26:00";
        QTest::newRow("st johns") << QByteArray("America/St_Johns") << "8:30";
        QTest::newRow("new york") << QByteArray("America/New_York") << "7:00";
        QTest::newRow("marquesas") << QByteArray("Pacific/Marquesas") << "2:30";
        QTest::newRow("gmt+12") << QByteArray("Etc/GMT+12") << "0:00";
    }

    void utcOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        setTimeZone(zone);
        // The true argument selects the form compared here; only this form is checked in this
        // file.
        QCOMPARE(FirmwareIO::utcOffsetAsString(true), expected);
    }

    // The offset reaches the file; the FPS family is written back doubled.
    void utcOffsetWritten()
    {
        // The template's UTC_OFFSET is replaced on writing by the one from the current zone, not
        // the value read.
        Card card(usb("0D64", "1700"), templateBytes("FW_RTC_TravlenRidi1700.txt"));
        setTimeZone("America/St_Johns");
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        const QByteArray written = readBytes(card.path());
        // St John's is −3:30, so the offset plus 12 hours gives 8:30, with its colon kept inside
        // the value.
        QVERIFY(written.contains("\r\nUTC_OFFSET:8:30\r\n"));
        QVERIFY(written.contains("\r\nFPS:60\r\n"));
        QVERIFY(written.contains("\r\nBT_MAC:00:00:00:00:00:00\r\n"));
        // After the write the map holds the new offset, while FPS stays at the halved value 30
        // that the file stores as 60.
        QCOMPARE(global.find("UTC_OFFSET"), QStringLiteral("8:30"));
        QCOMPARE(global.find("FPS"), QStringLiteral("30"));
    }

    void ledInversion()
    {
        // Vyra2 stores LED and LSR inverted: a file 1LED:0 reads as LED 1 in the map.
        Card card(usb("0D64", "1800"), toCrLf(templateBytes("FW_RTC_TravlenVyra2.txt")).replace("1LED:1", "1LED:0"));
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        // The template's 1LSR:1 reads inverted as 0.
        QCOMPARE(hi.find("LED"), QStringLiteral("1"));
        QCOMPARE(hi.find("LSR"), QStringLiteral("0"));
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        QVERIFY(readBytes(card.path()).contains("\r\n1LED:0\r\n"));
        QVERIFY(readBytes(card.path()).contains("\r\n1LSR:1\r\n"));
        QCOMPARE(hi.find("LED"), QStringLiteral("1"));

        // Changing LED to 0 must come out as 1LED:1 in the file, while the map keeps the user's 0.
        hi.settingChanged("LED", "0");
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        QVERIFY(readBytes(card.path()).contains("\r\n1LED:1\r\n"));
        QCOMPARE(hi.find("LED"), QStringLiteral("0"));

        // A model that does not invert keeps the file values.
        Card plain(usb("0D64", "1900"), templateBytes("FW_RTC_TravlenVyra3.txt").replace("1LED:0", "1LED:1"));
        // The same maps are reused; the Vyra3 read overwrites LED with the file's 1 without
        // inverting.
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, plain.camera.get(), false));
        QCOMPARE(hi.find("LED"), QStringLiteral("1"));
    }

    void stillModeAndFlags()
    {
        QByteArray bytes = templateBytes("FW_RTC_TravlenVyra3.txt");
        // "P/10" holds a still mode and a frame rate in one value.
        bytes.replace("1RES:A", "1RES:P/10").replace("UPDATE:N", "UPDATE:Y");
        Card card(usb("0D64", "1900"), bytes);
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        // The value is split at '/': RES takes "P" and the high map's SFPS takes 10, while the low
        // map keeps its 3.
        QCOMPARE(hi.find("RES"), QStringLiteral("P"));
        QCOMPARE(hi.find("SFPS"), QStringLiteral("10"));
        QCOMPARE(lo.find("SFPS"), QStringLiteral("3"));

        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        QVERIFY(readBytes(card.path()).contains("\r\n1RES:P/10\r\n"));
        QVERIFY(readBytes(card.path()).contains("\r\nUPDATE:Y\r\n"));

        hi.settingChanged("SFPS", "0");
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        QVERIFY(readBytes(card.path()).contains("\r\n1RES:P/1\r\n"));  // the model's minimum is 1

        // Sets UPDATE to D, a value the time update must not replace with Y, as the next two
        // checks show.
        QVERIFY(FirmwareIO::setUpdateDefaultsFlag(card.camera.get()));
        QVERIFY(readBytes(card.path()).contains("\r\nUPDATE:D\r\n"));
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        QVERIFY(readBytes(card.path()).contains("\r\nUPDATE:D\r\n"));
    }

    void frameRates()
    {
        // Multiplier 1: 60 stays 60.
        Card vyra(usb("0D64", "5566"), templateBytes("FW_RTC_TravlenVyra.txt").replace("FPS:30", "FPS:60"));
        // The same three maps are reused for both cards; each read refills them from its file.
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, vyra.camera.get(), false));
        // This model's multiplier is 1, so the map holds the file's value unchanged.
        QCOMPARE(global.find("FPS"), QStringLiteral("60"));
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, vyra.camera.get(), false, false));
        QVERIFY(readBytes(vyra.path()).contains("\r\nFPS:60\r\n"));

        // Multiplier 2: a value outside the families comes back halved.
        Card vyra3(usb("0D64", "1900"), templateBytes("FW_RTC_TravlenVyra3.txt").replace("FPS:60", "FPS:100"));
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, vyra3.camera.get(), false));
        // 100 is halved to 50 on reading, and writing the map does not double it back, so the file
        // ends with FPS:50.
        QCOMPARE(global.find("FPS"), QStringLiteral("50"));
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, vyra3.camera.get(), false, false));
        QVERIFY(readBytes(vyra3.path()).contains("\r\nFPS:50\r\n"));
    }

    void oldModelLayout()
    {
        // No per-switch settings: a prefixed line lands in the global map.
        QByteArray bytes = templateBytes("FW_RTC_Travlen1080.txt");
        // Removes the plain MIC line and adds a switch-prefixed one, which this model has no
        // switch maps for.
        bytes.replace("MIC:\t33", "1MIC:30");
        Card card(usb("115B", "A271"), bytes);
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        // The prefix is dropped and the value lands in the global map.
        QCOMPARE(global.find("MIC"), QStringLiteral("30"));
        global.settingChanged("BR", "M");
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        const QByteArray written = readBytes(card.path());
        // The write keeps this model's tab separator, both for the changed BR and for the RTC
        // clock line checked next.
        QVERIFY(written.contains("\r\nBR:\tM\r\n"));
        QVERIFY(written.contains("\r\nRTC:\t2024/01/15 10:20:30\r\n"));
        QVERIFY(written.contains("\r\nZone:\t-07\r\n"));
        QVERIFY(written.endsWith("RTC - date and time, YYYY/MM/DD hh:mm:ss\r\n"));
    }

    // Free text keeps its colons, a "DT" in it is not the clock line, and a
    // setting's line is not found inside another line's value.
    void freeText()
    {
        QByteArray bytes = templateBytes("FW_RTC_TravlenVyra.txt");
        // The new name holds both "DT:" and "DATA:", which must stay part of the value.
        bytes.replace("CAMERA NAME:TravlenVYRA", "CAMERA NAME:My DT: DATA:cam");
        bytes.replace("DATA:TravlenVYRA Camera", "DATA:a:b:c");
        Card card(usb("0D64", "5566"), bytes);
        // Only the first colon separates key and value, so the name keeps its later colons.
        QCOMPARE(card.camera->cameraName(), QStringLiteral("My DT: DATA:cam"));
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        QCOMPARE(global.find("CAMERA NAME"), QStringLiteral("My DT: DATA:cam"));
        QCOMPARE(global.find("DATA"), QStringLiteral("a:b:c"));
        // The clock update must rewrite the real DT line, not the name that contains "DT:".
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        const QByteArray written = readBytes(card.path());
        QVERIFY(written.contains("\r\nCAMERA NAME:My DT: DATA:cam\r\n"));
        QVERIFY(written.contains("\r\nDT:2024/01/15 10:20:30\r\n"));
        QVERIFY(written.contains("\r\nDATA:a:b:c\r\n"));

        // On a file without a clock line the name is not taken for one either.
        QByteArray gps = templateBytes("FW_RTC_TravlenGPS.txt").replace("CAMERA NAME:TRAVLEN GPS", "CAMERA NAME:DTX");
        // The GPS template has no clock line, so a name beginning with "DT" must neither be
        // rewritten nor stop the DT line from being added.
        Card gpsCard(usb("115B", "A531"), gps);
        QVERIFY(FirmwareIO::updateTimeOnCamera(gpsCard.camera.get()));
        QVERIFY(readBytes(gpsCard.path()).contains("\r\nCAMERA NAME:DTX\r\n"));
        QVERIFY(readBytes(gpsCard.path()).contains("\r\nDT:2024/01/15 10:20:30\r\n"));
    }

    // Nothing is written over a file that could not be read, nor a value
    // that would break the file's lines.
    void refusals()
    {
        SettingsMap hi, lo, global;
        // A null array writes no file, so the read below has nothing to read.
        Card missing(usb("0D64", "1900"), QByteArray());
        QVERIFY(!FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, missing.camera.get(), false));
        // After the failed read the high map still answers SFPS with 3.
        QCOMPARE(hi.find("SFPS"), QStringLiteral("3"));
        global.insert("CAMERA NAME", "x");
        // Both the write and the time update must fail without creating the file.
        QVERIFY(!FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, missing.camera.get(), false, false));
        QVERIFY(!QFile::exists(missing.path()));
        QVERIFY(!FirmwareIO::updateTimeOnCamera(missing.camera.get()));
        QVERIFY(!QFile::exists(missing.path()));

        // An empty non-null array leaves a zero-length file on the card, which the writer must
        // refuse and leave empty.
        Card empty(usb("0D64", "1900"), QByteArray(""));
        QVERIFY(!FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, empty.camera.get(), false, false));
        QCOMPARE(readBytes(empty.path()), QByteArray());

        Card folder(usb("0D64", "1900"), QByteArray());
        // FW_RTC.txt is made a directory, so the writer must fail and leave the directory in
        // place.
        QVERIFY(QDir().mkpath(folder.path()));
        QVERIFY(!FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, folder.camera.get(), false, false));
        QVERIFY(QFileInfo(folder.path()).isDir());

        const QByteArray original = templateBytes("FW_RTC_TravlenVyra3.txt");
        Card card(usb("0D64", "1900"), original);
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        // A value holding CR LF would add a forged UPDATE:D line, so the whole write is refused
        // and the card's bytes stay as read.
        global.settingChanged("CAMERA NAME", "two\r\nUPDATE:D");
        QVERIFY(!FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        QCOMPARE(readBytes(card.path()), original);
    }

    void debugCopyAndBackup()
    {
        const QByteArray original = toCrLf(templateBytes("FW_RTC_TravlenVyra3.txt"));
        Card card(usb("0D64", "1900"), original);
        SettingsMap hi, lo, global;
        QVERIFY(FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false));
        global.settingChanged("CAMERA NAME", "Debugged");
        // The last argument asks for the debug copy: changes go to FW_RTC-debug.txt and the card's
        // file is left byte for byte as it was.
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, true));
        QCOMPARE(readBytes(card.path()), original);
        QVERIFY(readBytes(card.sibling("FW_RTC-debug.txt")).contains("\r\nCAMERA NAME:Debugged\r\n"));
        // A debug write makes no backup.
        QVERIFY(!QFile::exists(card.sibling("FW_RTC-previous.txt")));

        // With the backup switched on, the old file is kept beside the new.
        QTemporaryDir settingsDir;
        const QString ini = settingsDir.path() + QStringLiteral("/travlenSettings.ini");
        // Loads an ini file that turns on the backup; cleanup resets these settings for the next
        // test.
        writeBytes(ini, "CopyFirmwareFileBeforeWriting=true\n");
        VAppSettings::initApplicationSettings(QString(), ini, nullptr);
        // A stale backup must be replaced by the card's current file, not kept.
        writeBytes(card.sibling("FW_RTC-previous.txt"), "stale");
        QVERIFY(FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false));
        // The backup holds the file as it was just before this write.
        QCOMPARE(readBytes(card.sibling("FW_RTC-previous.txt")), original);
        QVERIFY(readBytes(card.path()).contains("\r\nCAMERA NAME:Debugged\r\n"));
        const QByteArray second = readBytes(card.path());
        // The time update also backs up first, so the backup now holds the file written by the
        // previous call.
        QVERIFY(FirmwareIO::updateTimeOnCamera(card.camera.get()));
        QCOMPARE(readBytes(card.sibling("FW_RTC-previous.txt")), second);
    }

    void firmwareUpdateFlag()
    {
        // Holds two update flag lines in different letter cases, both of which must end up set.
        const QByteArray original = "FW version:1900 V3.00\r\nupdate_fw:n\r\nUPDATE_FW:N\r\nCAMERA NAME:x\r\n";
        Card card(usb("0D64", "1900"), original);
        QTemporaryDir download;
        const QString image = download.path() + QStringLiteral("/fw.bin");
        writeBytes(image, QByteArray(5000, 'f'));

        // The camera is already at the offered version: nothing changes.
        CameraUpdateInformation info;
        info.mAvailableVersion = 30000;
        info.mDownloadComplete = true;
        info.mLocalFilePath = image;
        info.mInstallName = QStringLiteral("FW.BIN");
        // With no newer version on offer the call returns false and neither copies the image nor
        // touches the settings file.
        QVERIFY(!card.camera->updateFirmwareIfNeeded(&info, nullptr));
        QCOMPARE(readBytes(card.path()), original);

        // A newer image: copied, the flag set, CR LF kept.
        info.mAvailableVersion = 30100;
        QVERIFY(card.camera->updateFirmwareIfNeeded(&info, nullptr));
        QCOMPARE(readBytes(card.sibling("FW.BIN")), QByteArray(5000, 'f'));
        QVERIFY(!QFile::exists(card.sibling("FW.BIN.tmp")));
        // The image is written via FW.BIN.tmp and renamed, so no temporary file is left; both flag
        // lines are rewritten as "UPDATE_FW:Y" in upper case.
        QCOMPARE(readBytes(card.path()),
                 QByteArray("FW version:1900 V3.00\r\nUPDATE_FW:Y\r\nUPDATE_FW:Y\r\nCAMERA NAME:x\r\n"));

        // An unreadable settings file is not replaced.
        QVERIFY(!FirmwareIO::setFirmwareUpdateFlag(card.sibling("missing.txt")));
        // A settings file that cannot be read is reported as a failure and is not created.
        QVERIFY(!QFile::exists(card.sibling("missing.txt")));
    }

    void resetToDefaults()
    {
        // A null array leaves the card without a settings file, so the reset must create it from
        // the model's template.
        Card card(usb("115B", "A531"), QByteArray());
        QVERIFY(card.camera->resetDefaultFirmwareSettings());
        const QByteArray written = readBytes(card.path());
        QVERIFY(written.startsWith("FW version:GPS V0.0\r\n"));
        QVERIFY(written.contains("\r\nUPDATE:Y\r\n"));
        QVERIFY(written.contains("\r\nDT:2024/01/15 10:20:30\r\n"));
        // The file must be writable by its owner so later writes can replace it.
        QVERIFY(QFileInfo(card.path()).permissions() & QFile::WriteOwner);

        // Over an existing file.
        Card old(usb("115B", "A251"), "FW version:V1.40\nBR: H\n");
        // The old LF file is replaced by the 720 model's template, written with CR LF and that
        // model's RTC key and tab separator.
        QVERIFY(old.camera->resetDefaultFirmwareSettings());
        QVERIFY(readBytes(old.path()).startsWith("FW version:V0.0\r\n"));
        QVERIFY(readBytes(old.path()).contains("\r\nRTC:\t2024/01/15 10:20:30\r\n"));

        // A camera without a model identity has no template to reset to, so the reset is refused.
        Camera plain;
        QVERIFY(!plain.resetDefaultFirmwareSettings());
    }
};

// The moc output is included below because the test class is declared in this file.
MW_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
