/*
 * Tests the VStringUtils helpers. These cover HMAC-SHA1 signing against fixed digests and the
 * salted XOR scrambler against a keystream built here on its own. They also cover time and size
 * formatting, boolean and config-line parsing, small number and list helpers, text-file reading
 * and writing, and eliding text to a widget's width. Each table-driven slot has a _data slot,
 * whose columns QFETCH reads by name. formatFileSize switches the process default locale and
 * resets it to C before it returns.
 */
#include <MwTestSupport.h>
#include <VStringUtils.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QTemporaryDir>

class TestStringUtils : public QObject
{
    Q_OBJECT

private slots:
    void hmacSha1_data()
    {
        // The HMAC-SHA1 test cases of RFC 2202, digests in hex.
        QTest::addColumn<QByteArray>("key");
        // Rows give key and data as raw bytes, and the expected digest as hex text.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("digestHex");
        QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                           << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
        QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                           << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
        QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                           << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
        QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                           << QByteArray(50, '\xcd') << QByteArray("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
        QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                           << QByteArray("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
        QTest::newRow("6 long key") << QByteArray(80, '\xaa')
                                    << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                    << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
        QTest::newRow("7 long key and data")
            << QByteArray(80, '\xaa')
            << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
            << QByteArray("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
    }
    void hmacSha1()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, digestHex);
        // Key and data go in as Latin-1 QStrings, so every test byte, including those above 0x7f,
        // becomes one character with the same code.
        const QString signature = VStringUtils::encryptStringUsingHmacSha1(
            QString(QLatin1String(data.constData(), data.size())), QString(QLatin1String(key.constData(), key.size())));
        // A 20-byte SHA-1 digest is 28 Base64 characters: 7 groups of 3 bytes, the last padded,
        // each giving 4 characters.
        QCOMPARE(signature.size(), 28);
        // The row's hex digest is turned into Base64 to match the form the function returns.
        QCOMPARE(signature, QString::fromLatin1(QByteArray::fromHex(digestHex).toBase64()));
    }

    void hmacLongKeyEqualsItsDigest()
    {
        // 80 bytes exceed the 64-byte SHA-1 block, so HMAC uses the key's digest in its place;
        // signing with either key must give the same result.
        const QByteArray key(80, 'k');
        const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
        QCOMPARE(VStringUtils::encryptStringUsingHmacSha1(QStringLiteral("msg"), QString::fromLatin1(key)),
                 VStringUtils::encryptStringUsingHmacSha1(QStringLiteral("msg"),
                                                          QString(QLatin1String(digest.constData(), digest.size()))));
    }

    void scramblerRoundTripsAndUsesWholeDigests()
    {
        const QByteArray key("k-23-characters-long-ky");
        QByteArray salt("s-32-characters-long-salt-value!");
        const QByteArray original(45, 'p');
        QByteArray data = original;
        VStringUtils::encryptStringWithXor(data, key, salt);
        QVERIFY(data != original);

        // Independent keystream: SHA-1 of key + salt + big-endian counter, three blocks cut to 45.
        QByteArray stream;
        // Three zero bytes followed by c form the counter values 0, 1 and 2; the three digests
        // give 60 bytes, of which the first 45 are compared.
        for (char c = 0; c < 3; ++c)
            stream += QCryptographicHash::hash(key + salt + QByteArray(3, '\0') + QByteArray(1, c),
                                               QCryptographicHash::Sha1);
        for (int i = 0; i < original.size(); ++i)
            QCOMPARE(char(data.at(i) ^ stream.at(i)), original.at(i));

        // XOR with the same keystream undoes itself, so a second call with the same key and salt
        // restores the original.
        VStringUtils::encryptStringWithXor(data, key, salt);
        QCOMPARE(data, original);
    }

    void scramblerFillsAnEmptySalt()
    {
        QByteArray salt;
        QByteArray data;
        // The salt is passed by reference and gets filled when empty; empty data stays empty.
        VStringUtils::encryptStringWithXor(data, QByteArray("key"), salt);
        QVERIFY(data.isEmpty());
        QVERIFY(!salt.isEmpty());
        // The filled salt is date-and-time text in Qt::TextDate form, read back here as local
        // 8-bit.
        QVERIFY(QDateTime::fromString(QString::fromLocal8Bit(salt), Qt::TextDate).isValid());
    }

    void timeString_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("reference");
        QTest::addColumn<bool>("withMs");
        QTest::addColumn<QString>("text");
        // Fractions of a second are dropped, so 999 ms shows as 0:00, and the next row shows that
        // requesting milliseconds does not change this.
        QTest::newRow("under a second") << qint64(999) << qint64(0) << false << "0:00";
        QTest::newRow("under a second, ms") << qint64(999) << qint64(0) << true << "0:00";
        // Negative times clamp to 0:00.
        QTest::newRow("negative") << qint64(-5000) << qint64(0) << false << "0:00";
        QTest::newRow("59 s") << qint64(59000) << qint64(0) << false << "0:59";
        QTest::newRow("65 s") << qint64(65000) << qint64(0) << false << "1:05";
        QTest::newRow("10 min") << qint64(600000) << qint64(0) << false << "10:00";
        // From one hour on, an hour field appears, as h:mm:ss.
        QTest::newRow("1 h") << qint64(3600000) << qint64(0) << false << "1:00:00";
        QTest::newRow("1:02:05") << qint64(3725000) << qint64(0) << false << "1:02:05";
        // Milliseconds follow as a fourth, three-digit field after a colon: 61042 ms gives
        // 1:01:042.
        QTest::newRow("1:02:05 ms") << qint64(3725000) << qint64(0) << true << "1:02:05:000";
        QTest::newRow("61.042 s ms") << qint64(61042) << qint64(0) << true << "1:01:042";
        // A reference of 4000000 ms, over an hour, adds the hour field even to 65 s, giving
        // 0:01:05.
        QTest::newRow("long movie reference") << qint64(65000) << qint64(4000000) << false << "0:01:05";
    }
    void timeString()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, reference);
        QFETCH(bool, withMs);
        QFETCH(QString, text);
        QCOMPARE(VStringUtils::timeString(ms, reference, withMs), text);
    }

    void byteCountToString_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Up to 1000 the count stays in bytes. Above that it is truncated: 1999 / 1000 = 1 kByte,
        // 1000000 is still 1000 kByte, and 1000001 becomes 1 MB. Gigabytes get two decimals, so
        // 2500000000 gives 2.50 GB.
        QTest::newRow("1000") << qint64(1000) << "1000 bytes";
        QTest::newRow("negative") << qint64(-3) << "-3 bytes";
        QTest::newRow("1001") << qint64(1001) << "1 kByte";
        QTest::newRow("1999") << qint64(1999) << "1 kByte";
        QTest::newRow("1000000") << qint64(1000000) << "1000 kByte";
        QTest::newRow("1000001") << qint64(1000001) << "1 MB";
        QTest::newRow("2.5 G") << qint64(2500000000LL) << "2.50 GB";
    }
    void byteCountToString()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(VStringUtils::byteCountToString(count), text);
    }

    void formatFileSize()
    {
        // Zero and negative sizes give an empty string.
        QCOMPARE(VStringUtils::formatFileSize(0), QString());
        QCOMPARE(VStringUtils::formatFileSize(-1), QString());
        // Units are binary with two decimals, so 1536 / 1024 gives 1.50 KB; sizes under 1024 are
        // shown whole in Bytes.
        QCOMPARE(VStringUtils::formatFileSize(1536), QStringLiteral("1.50 KB"));
        QCOMPARE(VStringUtils::formatFileSize(512), QStringLiteral("512 Bytes"));
        QCOMPARE(VStringUtils::formatFileSize(3 * 1048576), QStringLiteral("3.00 MB"));
        // The decimal separator follows the default locale; C is restored afterwards so later
        // tests are unaffected.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(VStringUtils::formatFileSize(1536), QStringLiteral("1,50 KB"));
        QLocale::setDefault(QLocale::c());
    }

    void parseBoolean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("spelledOut");
        QTest::addColumn<bool>("result");
        // With spelledOut true, only recognised true words in any case, or 1, give true; text is
        // not trimmed, so " 1" gives false.
        QTest::newRow("YES, true") << "YES" << true << true;
        QTest::newRow("TrUe, true") << "TrUe" << true << true;
        QTest::newRow("1, true") << "1" << true << true;
        QTest::newRow("' 1', true") << " 1" << true << false;
        QTest::newRow("unknown, true") << "maybe" << true << false;
        QTest::newRow("empty, true") << "" << true << false;
        // With spelledOut false, anything not recognised as false gives true, including unknown
        // and empty text.
        QTest::newRow("unknown, false") << "maybe" << false << true;
        QTest::newRow("No, false") << "No" << false << false;
        QTest::newRow("0, false") << "0" << false << false;
        QTest::newRow("empty, false") << "" << false << true;
    }
    void parseBoolean()
    {
        QFETCH(QString, text);
        QFETCH(bool, spelledOut);
        QFETCH(bool, result);
        QCOMPARE(VStringUtils::parseBoolean(text, spelledOut), result);
    }

    void flagsAndSmallParsers()
    {
        // Matching is case-sensitive, so "True" stays BoolUnset; an out-of-range value such as 7
        // converts to an empty string.
        QCOMPARE(VStringUtils::parseBoolIfSet(QStringLiteral("True")), BoolUnset);
        QCOMPARE(VStringUtils::parseBoolIfSet(QStringLiteral("true")), BoolTrue);
        QCOMPARE(VStringUtils::parseBoolIfSet(QStringLiteral("false")), BoolFalse);
        QCOMPARE(VStringUtils::boolIfSetToString(7), QString());
        QCOMPARE(VStringUtils::boolIfSetToString(1), QStringLiteral("true"));

        using Pair = QPair<QString, QString>;
        // Key and value are trimmed. A line without '=' gives the key with an empty value, and
        // more than one '=' gives two empty strings.
        QCOMPARE(VStringUtils::configLineValue(QStringLiteral("  Key =  value ")), Pair("Key", "value"));
        QCOMPARE(VStringUtils::configLineValue(QStringLiteral(" lone ")), Pair("lone", ""));
        QCOMPARE(VStringUtils::configLineValue(QStringLiteral("a=b=c")), Pair("", ""));

        // Each bracket is removed on its own, so a lone closing bracket goes too.
        QCOMPARE(VStringUtils::stripBracketsFromUuid(QStringLiteral("{ab-cd}")), QStringLiteral("ab-cd"));
        QCOMPARE(VStringUtils::stripBracketsFromUuid(QStringLiteral("ab-cd}")), QStringLiteral("ab-cd"));

        bool ok = true;
        // With an ok pointer, failure returns the default and clears ok; without one, 0 comes back
        // instead of the default.
        QCOMPARE(VStringUtils::stringToInt(QStringLiteral("12x"), 7, &ok), 7);
        QVERIFY(!ok);
        QCOMPARE(VStringUtils::stringToInt(QStringLiteral("12x"), 7), 0);
        ok = true;
        // An empty string returns the default and leaves ok as it was.
        QCOMPARE(VStringUtils::stringToInt(QString(), 7, &ok), 7);
        QVERIFY(ok); // untouched
        QCOMPARE(VStringUtils::stringToDouble(QStringLiteral("2.5"), 1.0), 2.5);

        // Only the first 2 characters are read, giving 12; empty or non-digit text gives the
        // default.
        QCOMPARE(VStringUtils::getIntFromChar("123456", 2, -1), 12);
        QCOMPARE(VStringUtils::getIntFromChar("", 2, -1), -1);
        QCOMPARE(VStringUtils::getIntFromChar("ab", 0, -1), -1);

        QStringList lines{"A:1", "B:2", "C:3"};
        // The line starting with the prefix is replaced in place; with no match the list is left
        // as it is and nothing is appended.
        VStringUtils::replaceLineInList(lines, QStringLiteral("B:"), QStringLiteral("B:9"));
        QCOMPARE(lines, QStringList({"A:1", "B:9", "C:3"}));
        VStringUtils::replaceLineInList(lines, QStringLiteral("Z:"), QStringLiteral("Z:1"));
        QCOMPARE(lines.size(), 3);

        QString target = QStringLiteral("a");
        // The second argument is appended only when the third is non-empty: "b" is skipped, "c" is
        // added.
        VStringUtils::appendIfNotEmpty(target, QStringLiteral("b"), QString());
        VStringUtils::appendIfNotEmpty(target, QStringLiteral("c"), QStringLiteral("x"));
        QCOMPARE(target, QStringLiteral("ac"));

        const QDateTime when(QDate(2012, 5, 20), QTime(14, 3, 9));
        // The date is written without a time zone, and stringToDate reads that form back; empty
        // text gives an invalid date.
        QCOMPARE(VStringUtils::dateToString(when), QStringLiteral("2012-05-20T14:03:09"));
        QCOMPARE(VStringUtils::stringToDate(QStringLiteral("2012-05-20T14:03:09")), when);
        QVERIFY(!VStringUtils::stringToDate(QString()).isValid());
    }

    void textFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lines.txt"));
        // The Ex reader ends a line at \r, at \n and at \r\n alike.
        QVERIFY(VStringUtils::writeByteArrayToFile(path, QByteArray("a\rb\nc\r\n")));
        QStringList ex;
        VStringUtils::readStringListFromFileEx(path, ex);
        QCOMPARE(ex, QStringList({"a", "b", "c"}));

        QVERIFY(VStringUtils::writeStringToFile(path, QStringLiteral("x\n\ny\n")));
        QStringList plain;
        // The plain reader keeps the inner empty line but drops the empty text after the final
        // newline.
        VStringUtils::readStringListFromFile(path, plain);
        QCOMPARE(plain, QStringList({"x", "", "y"}));

        // Append mode adds "z" and a newline after the existing content.
        QVERIFY(VStringUtils::writeStringToFile(path, QStringLiteral("z"), true));
        QCOMPARE(VStringUtils::readStringFromFile(path), QStringLiteral("x\n\ny\nz\n"));
        QCOMPARE(VStringUtils::readStringFromFile(dir.filePath(QStringLiteral("missing"))), QString());
        // Writing into a folder that does not exist fails; the folder is not created.
        QVERIFY(!VStringUtils::writeStringToFile(dir.filePath(QStringLiteral("no/such/dir/f")), QStringLiteral("x")));
    }

    void bytesAreWrittenRaw()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("raw.bin"));
        QByteArray bytes;
        // All 256 byte values, so any newline or text conversion would show up as a difference on
        // reading back.
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        QVERIFY(VStringUtils::writeByteArrayToFile(path, bytes));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    void ellipsisStaysWithinWidth()
    {
        QLabel label;
        // A 60-pixel label: the shortened caption must fit in 60 pixels and end with the marker.
        label.resize(60, 20);
        const QString text = QStringLiteral("A rather long caption for a movie");
        const QString shortened = VStringUtils::ellipseString(&label, text, QStringLiteral("..."));
        QVERIFY(shortened.endsWith(QStringLiteral("...")));
        QVERIFY(label.fontMetrics().horizontalAdvance(shortened) <= 60);
        // Text narrower than the 1000-pixel width comes back unchanged and without the marker.
        QCOMPARE(VStringUtils::ellipseString(label.fontMetrics(), QStringLiteral("ab"), 1000, QStringLiteral("...")),
                 QStringLiteral("ab"));
    }
};

MW_TEST_MAIN(TestStringUtils)
#include "tst_stringutils.moc"
