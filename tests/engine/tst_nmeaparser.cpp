// The engine's NMEA sentence parser, through the library's exports.

#include "EngineLibrary.h"

#include <MwTestSupport.h>

#include <cmath>
#include <cstring>

namespace
{
// Appends "*hh" with the sentence's own checksum to "$" + body.
QByteArray withChecksum(const QByteArray& body)
{
    // XORs every byte between "$" and "*" and prints the sum as two upper-case hex digits, so a
    // sum of 0x0A becomes "0A" rather than "a".
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// A record whose every field holds a value no sentence produces, so fields a
// sentence must leave alone can be told apart.
GPSDataRec untouchedRecord()
{
    GPSDataRec r;
    // Zeroing first also clears the padding and every byte of utc and date past the copied text,
    // so the seven-byte reads in fieldsOf see defined bytes.
    std::memset(&r, 0, sizeof r);
    // -7 differs from the parser's unknown markers (-9999 and -1) and from any reading in the
    // rows, so a field that was left alone still reads -7 afterwards.
    r.valid = r.fix = r.fixQuality = -7;
    r.fixMode = 'x';
    std::strcpy(r.utc, "zzzzzz");
    std::strcpy(r.date, "zzzzzz");
    r.latitude = r.longitude = -7;
    r.sog = r.cog = r.variation = r.altitude = r.pDop = r.hDop = r.vDop = r.heightOfGeoid = -7;
    r.satellitesInView = r.satellitesTracked = -7;
    return r;
}

// The record's fields by name, as numbers or texts.
QVariantMap fieldsOf(const GPSDataRec& r)
{
    // utc and date are read as seven bytes, one past six characters, so "1234" padded with zeros
    // and "123400" differ; fixMode becomes an int so 'A' compares as 65 and an empty mode as 0.
    return QVariantMap{{"valid", r.valid},
                       {"fix", r.fix},
                       {"fixQuality", r.fixQuality},
                       {"fixMode", int(r.fixMode)},
                       {"utc", QByteArray(r.utc, 7)},
                       {"date", QByteArray(r.date, 7)},
                       {"latitude", r.latitude},
                       {"longitude", r.longitude},
                       {"sog", double(r.sog)},
                       {"cog", double(r.cog)},
                       {"variation", double(r.variation)},
                       {"altitude", double(r.altitude)},
                       {"pDop", double(r.pDop)},
                       {"hDop", double(r.hDop)},
                       {"vDop", double(r.vDop)},
                       {"heightOfGeoid", double(r.heightOfGeoid)},
                       {"satellitesInView", r.satellitesInView},
                       {"satellitesTracked", r.satellitesTracked}};
}

// "name=value;..." into the expected fields; utc and date compare as their
// seven bytes with zero padding.
QVariantMap expectedFields(const QString& changes)
{
    // Every field not named in the changes must keep its untouched value, because sentences()
    // checks the whole map and not only the changed keys.
    QVariantMap expected = fieldsOf(untouchedRecord());
    for (const QString& item : changes.split(';', Qt::SkipEmptyParts)) {
        // section('=', 1) keeps everything after the first '=', so "fixMode=" yields an empty
        // value and so the expected mode 0.
        const QString name = item.section('=', 0, 0);
        const QString value = item.section('=', 1);
        // "utc=1234" becomes "1234" followed by three zero bytes. Every other named field becomes
        // a double, which sentences() compares with a tolerance.
        if (name == "utc" || name == "date")
            expected[name] = value.toLatin1().leftJustified(7, '\0');
        else if (name == "fixMode")
            expected[name] = value.isEmpty() ? 0 : int(value.at(0).toLatin1());
        else
            expected[name] = value.toDouble();
    }
    return expected;
}

// The rows below derive their variants from this sentence by swapping its "*34" checksum.
const char* kRmc = "$GPRMC,001515.00,A,3709.95705,N,11310.27908,W,0.358,147.54,011010,,,*34";
// An empty field is unknown (-9999, an unknown fix quality -1), never 0.
const QString kRmcFields = "utc=001515;valid=1;latitude=37.16595083;longitude=-113.171318;sog=0.358;cog=147.54;"
                           "date=011010;variation=-9999;fixMode=";
} // namespace

// Each slot goes through the exports of the loaded engine library; none of them uses the parser's
// code directly.
class TestNmeaParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sentences_data();
    void sentences();
    void checksumCutsTheSentence();
    void fieldExtraction();
    void positions_data();
    void positions();
    void fieldsAccumulateOverSentences();

private:
    EngineLibrary mEngine;
};

void TestNmeaParser::initTestCase()
{
    // On failure, the message gives the loader's error followed by the names in mEngine.missing.
    QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
}

void TestNmeaParser::sentences_data()
{
    QTest::addColumn<QByteArray>("sentence");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("changes");

    QTest::newRow("RMC") << QByteArray(kRmc) << 1 << kRmcFields;
    // A row with result 0 and empty changes expects the record to stay untouched in every field.
    QTest::newRow("RMC, wrong checksum") << QByteArray(kRmc).replace("*34", "*35") << 0 << "";
    QTest::newRow("RMC, checksum not hexadecimal")
        << QByteArray(kRmc).replace("*34", "*G4") << 0 << "";
    // Without a checksum, a trailing CR LF is enough for the sentence to be accepted.
    QTest::newRow("RMC, no checksum, carriage return")
        << QByteArray(kRmc).replace("*34", "\r\n") << 1 << kRmcFields;
    QTest::newRow("RMC, neither checksum nor carriage return")
        << QByteArray(kRmc).replace("*34", "") << 0 << "";
    // The talker changes from P to N, and 0x34 ^ 'P' ^ 'N' = 0x34 ^ 0x50 ^ 0x4E = 0x2A, hence the
    // new checksum.
    QTest::newRow("GNRMC") << QByteArray(kRmc).replace("$GP", "$GN").replace("*34", "*2A") << 1 << kRmcFields;
    // "4807.038,S" gives -(48 + 7.038 / 60) = -48.1173. The west variation 003.1 becomes -3.1.
    QTest::newRow("RMC, west variation and mode")
        << withChecksum("GPRMC,235959,V,4807.038,S,01131.000,E,22.4,84.4,311299,003.1,W,A") << 1
        << "utc=235959;valid=0;latitude=-48.1173;longitude=11.516666667;sog=22.4;cog=84.4;date=311299;"
           "variation=-3.1;fixMode=A";
    // A time field shorter than six characters is kept as written, and the empty position and
    // speed fields read -9999.
    QTest::newRow("RMC, short time field")
        << withChecksum("GPRMC,1234,A,,,,,,,0102") << 1
        << "utc=1234;valid=1;latitude=-9999;longitude=-9999;sog=-9999;cog=-9999;date=0102;variation=-9999;"
           "fixMode=";
    QTest::newRow("RMC, empty speed and course")
        << withChecksum("GPRMC,001515.00,A,3709.95705,N,11310.27908,W,,,011010,,,A") << 1
        << "utc=001515;valid=1;latitude=37.16595083;longitude=-113.171318;sog=-9999;cog=-9999;date=011010;"
           "variation=-9999;fixMode=A";
    QTest::newRow("RMC, standing still due north")
        << withChecksum("GPRMC,001515.00,A,3709.95705,N,11310.27908,W,0.000,0.0,011010,0.0,E,A") << 1
        << "utc=001515;valid=1;latitude=37.16595083;longitude=-113.171318;sog=0;cog=0;date=011010;variation=0;"
           "fixMode=A";
    QTest::newRow("VTG") << QByteArray("$GPVTG,147.54,T,,M,0.358,N,0.663,K,*72") << 1 << "cog=147.54;sog=0.358";
    QTest::newRow("VTG, empty") << withChecksum("GPVTG,,T,,M,,N,,K,N") << 1 << "cog=-9999;sog=-9999";
    QTest::newRow("VTG, zeros") << withChecksum("GPVTG,0.0,T,,M,0.000,N,0.000,K,A") << 1 << "cog=0;sog=0";
    // An empty fix quality gives -1, and valid becomes 0.
    QTest::newRow("GGA, empty fix quality")
        << QByteArray("$GPGGA,001515,3709.95705,N,11310.27908,W,,13,1.09,1307.3,M,,M,,*76") << 1
        << "utc=001515;latitude=37.16595083;longitude=-113.171318;valid=0;fixQuality=-1;satellitesTracked=13;"
           "hDop=1.09;altitude=1307.3;heightOfGeoid=-9999";
    QTest::newRow("GGA, fix quality 0")
        << withChecksum("GPGGA,001515,3709.95705,N,11310.27908,W,0,00,0.0,0.0,M,0.0,M,,") << 1
        << "utc=001515;latitude=37.16595083;longitude=-113.171318;valid=0;fixQuality=0;satellitesTracked=0;"
           "hDop=0;altitude=0;heightOfGeoid=0";
    QTest::newRow("GGA, no satellites or dilution")
        << withChecksum("GPGGA,001515,3709.95705,N,11310.27908,W,1,,,,M,,M,,") << 1
        << "utc=001515;latitude=37.16595083;longitude=-113.171318;valid=1;fixQuality=1;satellitesTracked=-9999;"
           "hDop=-9999;altitude=-9999;heightOfGeoid=-9999";
    // In GGA, valid follows the fix quality itself, here 2, rather than being clamped to 1.
    QTest::newRow("GGA, fix quality 2")
        << withChecksum("GPGGA,001516,3709.95705,N,11310.27908,W,2,08,0.9,545.4,M,46.9,M,,") << 1
        << "utc=001516;latitude=37.16595083;longitude=-113.171318;valid=2;fixQuality=2;satellitesTracked=8;"
           "hDop=0.9;altitude=545.4;heightOfGeoid=46.9";
    // An empty altitude is unknown, as the program's own reader takes it; 0.0 is sea level.
    QTest::newRow("GGA, no altitude")
        << withChecksum("GPGGA,001516,3709.95705,N,11310.27908,W,1,04,2.5,,M,,M,,") << 1
        << "utc=001516;latitude=37.16595083;longitude=-113.171318;valid=1;fixQuality=1;satellitesTracked=4;"
           "hDop=2.5;altitude=-9999;heightOfGeoid=-9999";
    QTest::newRow("GGA, altitude 0.0")
        << withChecksum("GPGGA,001516,3709.95705,N,11310.27908,W,1,04,2.5,0.0,M,,M,,") << 1
        << "utc=001516;latitude=37.16595083;longitude=-113.171318;valid=1;fixQuality=1;satellitesTracked=4;"
           "hDop=2.5;altitude=0;heightOfGeoid=-9999";
    QTest::newRow("GSA") << QByteArray("$GPGSA,A,3,,,,,,,,,,,,,2.07,1.09,1.76*0F") << 1
                         << "fix=3;valid=1;pDop=2.07;hDop=1.09;vDop=1.76";
    QTest::newRow("GSA, no fix") << withChecksum("GPGSA,A,1,,,,,,,,,,,,,9.9,9.9,9.9") << 1
                                 << "fix=1;valid=0;pDop=9.9;hDop=9.9;vDop=9.9";
    // When the sentence ends before the dilution fields, they are unknown rather than 0.
    QTest::newRow("GSA, ten fields") << withChecksum("GPGSA,A,3,04,05,,09,12,,,24") << 1
                                     << "fix=3;valid=1;pDop=-9999;hDop=-9999;vDop=-9999";
    // An empty fix field gives fix 0, and so valid 0.
    QTest::newRow("GSA, no fix mode") << withChecksum("GPGSA,A,,,,,,,,,,,,,,,,") << 1
                                      << "fix=0;valid=0;pDop=-9999;hDop=-9999;vDop=-9999";
    QTest::newRow("GLL") << QByteArray("$GPGLL,3709.95705,N,11310.27908,W,001515.00,A,*3F") << 1
                         << "latitude=37.16595083;longitude=-113.171318;utc=001515;valid=1";
    QTest::newRow("GSV") << withChecksum("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00") << 1
                         << "satellitesInView=11";
    QTest::newRow("GSV, empty count") << withChecksum("GPGSV,1,1,") << 1 << "satellitesInView=-9999";
    QTest::newRow("GSV, none in view") << withChecksum("GPGSV,1,1,00") << 1 << "satellitesInView=0";
    // An unhandled sentence type with a correct checksum still returns 0 and changes nothing.
    QTest::newRow("other type") << withChecksum("GPZDA,201530.00,04,07,2002,00,00") << 0 << "";
    QTest::newRow("too short") << withChecksum("GP") << 0 << "";
    // Without the leading "$" the sentence is rejected.
    QTest::newRow("no dollar") << QByteArray(kRmc).mid(1) << 0 << "";
}

void TestNmeaParser::sentences()
{
    QFETCH(QByteArray, sentence);
    QFETCH(int, result);
    QFETCH(QString, changes);

    GPSDataRec record = untouchedRecord();
    QByteArray text = sentence; // the parser writes into its text
    QCOMPARE(mEngine.GPSParserProcessNMEA(text.data(), &record), result);

    const QVariantMap actual = fieldsOf(record);
    const QVariantMap expected = expectedFields(changes);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        if (it.value().type() == QVariant::Double) {
            // The tolerance is relative, 1e-6 of the expected magnitude with a floor of 1e-6,
            // which absorbs float storage; for -9999 it allows about 0.01.
            QVERIFY2(std::fabs(value.toDouble() - it.value().toDouble()) <= 1e-6 * qMax(1.0, std::fabs(it.value().toDouble())),
                     qPrintable(it.key() + ": " + value.toString() + " != " + it.value().toString()));
        } else {
            // Ints and byte arrays must match exactly, so a stray byte in utc fails here.
            QVERIFY2(value == it.value(), qPrintable(it.key() + ": " + value.toString()));
        }
    }
}

void TestNmeaParser::checksumCutsTheSentence()
{
    QByteArray bad = QByteArray(kRmc).replace("*34", "*35");
    // A failed check still cuts the buffer at the '*', as the next line shows.
    QCOMPARE(mEngine.GPSParserCheckSumValid(bad.data()), 0);
    QCOMPARE(QByteArray(bad.constData()), QByteArray(kRmc).left(QByteArray(kRmc).indexOf('*')));

    // With no '*', the check passes and the trailing CR LF is cut off.
    QByteArray noStar = "$GPVTG,1,T\r\n";
    QCOMPARE(mEngine.GPSParserCheckSumValid(noStar.data()), 1);
    QCOMPARE(QByteArray(noStar.constData()), QByteArray("$GPVTG,1,T"));

    // Null inputs give 0. A good sentence with a null record is also refused.
    QCOMPARE(mEngine.GPSParserCheckSumValid(nullptr), 0);
    QCOMPARE(mEngine.GPSParserProcessNMEA(nullptr, nullptr), 0);
    QByteArray good(kRmc);
    QCOMPARE(mEngine.GPSParserProcessNMEA(good.data(), nullptr), 0);
}

void TestNmeaParser::fieldExtraction()
{
    const char* sentence = "$GPRMC,12345678901234567890,A*00";
    char field[16];
    // Field 1 holds 20 digits, but only 15 are copied into the 16-byte buffer, and the return
    // value is the count copied.
    QCOMPARE(mEngine.GPSParserParseNMEA(sentence, 1, field), 15);
    QCOMPARE(QByteArray(field), QByteArray("123456789012345"));
    QCOMPARE(mEngine.GPSParserParseNMEA(sentence, 2, field), 1);
    QCOMPARE(QByteArray(field), QByteArray("A")); // stops at the asterisk
    // Field 0 is the type, with its "$".
    QCOMPARE(mEngine.GPSParserParseNMEA(sentence, 0, field), 6);
    QCOMPARE(QByteArray(field), QByteArray("$GPRMC"));

    std::strcpy(field, "kept");
    // Asking for a field past the end returns 0 and leaves the buffer as it was.
    QCOMPARE(mEngine.GPSParserParseNMEA(sentence, 3, field), 0);
    QCOMPARE(QByteArray(field), QByteArray("kept"));
    // A null buffer also returns 0.
    QCOMPARE(mEngine.GPSParserParseNMEA(sentence, 1, nullptr), 0);
}

void TestNmeaParser::positions_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<char>("hemisphere");
    QTest::addColumn<double>("degrees");

    // The field is degrees and minutes: 37 + 9.95705 / 60 = 37.16595083.
    QTest::newRow("north") << QByteArray("3709.95705") << 'N' << 37.16595083;
    QTest::newRow("west") << QByteArray("11310.27908") << 'W' << -113.171318;
    QTest::newRow("south") << QByteArray("4807.038") << 'S' << -48.1173;
    // "0030.0" is 0 degrees and 30 minutes, which is 0.5.
    QTest::newRow("east, minutes only") << QByteArray("0030.0") << 'E' << 0.5;
    // An empty field gives 0.0 here, not the -9999 that ProcessNMEA stores.
    QTest::newRow("empty") << QByteArray("") << 'N' << 0.0;
}

void TestNmeaParser::positions()
{
    QFETCH(QByteArray, field);
    QFETCH(char, hemisphere);
    QFETCH(double, degrees);
    // The comparison uses an absolute tolerance of 1e-6 degrees.
    QVERIFY(std::fabs(mEngine.GPSParserPosition(field.constData(), hemisphere) - degrees) < 1e-6);
}

void TestNmeaParser::fieldsAccumulateOverSentences()
{
    // Each sentence type updates only its own fields.
    GPSDataRec record = untouchedRecord();
    QByteArray vtg = "$GPVTG,147.54,T,,M,0.358,N,0.663,K,*72";
    QByteArray gga = "$GPGGA,001515,3709.95705,N,11310.27908,W,,13,1.09,1307.3,M,,M,,*76";
    QByteArray gsa = "$GPGSA,A,3,,,,,,,,,,,,,2.07,1.09,1.76*0F";
    // The order matters. GGA's empty quality sets valid to 0, and GSA's fix 3 then sets it to 1.
    // Fields only VTG writes, such as cog, survive the later sentences.
    QCOMPARE(mEngine.GPSParserProcessNMEA(vtg.data(), &record), 1);
    QCOMPARE(mEngine.GPSParserProcessNMEA(gga.data(), &record), 1);
    QCOMPARE(mEngine.GPSParserProcessNMEA(gsa.data(), &record), 1);
    // The expected value is a float literal, so the stored float compares exactly without widening
    // error.
    QCOMPARE(record.cog, 147.54f);
    QCOMPARE(record.satellitesTracked, 13);
    QCOMPARE(record.fix, 3);
    QCOMPARE(record.valid, 1); // the last sentence decides
    QCOMPARE(record.fixQuality, -1); // the GGA's quality field is empty
    QCOMPARE(record.vDop, 1.76f);
}

MW_TEST_MAIN(TestNmeaParser)
#include "tst_nmeaparser.moc"
