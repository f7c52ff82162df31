// The camera settings map: change marking and writing into file lines.

#include "SettingsMap.h"

#include <MwTestSupport.h>

// Each test builds its own SettingsMap, so no state carries over between the two slots.
class TestSettingsMap : public QObject
{
    Q_OBJECT

private slots:
    // Covers what marks the map dirty. Only settingChanged with a value that differs from the
    // stored one sets the flag. insert, and a repeat of the stored value, leave it clear.
    // resetChanged and clear both clear it.
    void marking()
    {
        SettingsMap map;
        map.insert("BR", "H");
        QVERIFY(!map.isDirty());
        // "H" is already stored by insert, so this call changes nothing and the map stays clean.
        map.settingChanged("BR", "H");
        QVERIFY(!map.isDirty());
        map.settingChanged("BR", "L");
        QVERIFY(map.isDirty());
        QCOMPARE(map.find("BR"), QStringLiteral("L"));
        map.settingChanged("BR", "M");
        QVERIFY(map.isDirty());

        // resetChanged only clears the flag. "BR" keeps "M", so the next step starts clean.
        map.resetChanged();
        QVERIFY(!map.contains("NEW"));
        QCOMPARE(map.find("NEW"), QString());
        // find on a missing key and on an empty value both give an empty string, so only contains
        // shows that the key was added. Adding a new key counts as a change even when its value is
        // empty.
        map.settingChanged("NEW", QString());
        QVERIFY(map.contains("NEW"));
        QVERIFY(map.isDirty());

        map.resetChanged();
        // While marking is suspended, values are still stored but the flag is not set.
        // setChanged(true) can still set it by hand.
        map.suspendMarkingDirty(true);
        map.settingChanged("BR", "H");
        QCOMPARE(map.find("BR"), QStringLiteral("H"));
        QVERIFY(!map.isDirty());
        map.setChanged(true);
        QVERIFY(map.isDirty());

        // clear empties the entries, clears the flag, and ends the suspension, as the last check
        // shows.
        map.clear();
        QVERIFY(map.entries().isEmpty());
        QVERIFY(!map.isDirty());
        map.settingChanged("BR", "H");
        QVERIFY(map.isDirty());  // marking no longer suspended
    }

    // Each row gives the map's key=value entries, the line prefix, the minimum, the file lines,
    // and the lines expected after updateString with ":" as separator. Worked example: for RES=P
    // with SFPS=1 and minimum 3, the RES line becomes "1RES:P/3", because the still frame rate is
    // raised to the minimum. With no SFPS entry and minimum 0 it becomes "P/". With RES=A the
    // "/rate" part is dropped.
    void updateString_data()
    {
        QTest::addColumn<QStringList>("entries");  // key=value
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        // Shared input lines for the still rows. Only lines whose key the map holds are rewritten,
        // so "1SFPS:x" always stays as it is.
        const QStringList res{"1RES:A", "1SFPS:x"};
        QTest::newRow("still") << QStringList{"RES=P", "SFPS=5"} << "1" << 3 << res << QStringList{"1RES:P/5", "1SFPS:x"};
        QTest::newRow("still raised") << QStringList{"RES=P", "SFPS=1"} << "1" << 3 << res << QStringList{"1RES:P/3", "1SFPS:x"};
        QTest::newRow("still empty") << QStringList{"RES=P"} << "1" << 0 << res << QStringList{"1RES:P/", "1SFPS:x"};
        QTest::newRow("video") << QStringList{"RES=A", "SFPS=10"} << "1" << 3 << QStringList{"1RES:P/10"} << QStringList{"1RES:A"};
        // The map holds no RES or SFPS, and no line carries the EV key, so every line is left
        // alone.
        QTest::newRow("missing line") << QStringList{"EV=2"} << "1" << 3 << res << res;
        // Only the first line with the key is rewritten. The second "EV:1" is kept.
        QTest::newRow("first of two") << QStringList{"EV=2"} << "" << 3 << QStringList{"EV:0", "EV:1"}
                                      << QStringList{"EV:2", "EV:1"};
        // The prefix must precede the key exactly. "1EXT_MIC" and "2MIC" lines keep their values.
        QTest::newRow("prefix") << QStringList{"MIC=40"} << "1" << 3 << QStringList{"1EXT_MIC:30", "1MIC:33", "2MIC:33"}
                                << QStringList{"1EXT_MIC:30", "1MIC:40", "2MIC:33"};
        // "DATA:" also occurs inside the first line, but the line that starts with the key is the
        // one rewritten.
        QTest::newRow("line of the key first")
            << QStringList{"DATA=new"} << "" << 3 << QStringList{"CAMERA NAME:MY DATA:1", "DATA:old"}
            << QStringList{"CAMERA NAME:MY DATA:1", "DATA:new"};
        // A line that only contains the key is replaced whole, leading blanks and extra characters
        // included, by key, separator and value.
        QTest::newRow("key inside a longer line") << QStringList{"BR=H"} << "" << 3 << QStringList{"  xBR:L"}
                                                   << QStringList{"BR:H"};
    }

    // Checks that updateString rewrites the list in place and leaves both the map's entries and
    // its dirty flag untouched.
    void updateString()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, prefix);
        QFETCH(int, minimum);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        SettingsMap map;
        for (const QString& entry : entries)
            map.insert(entry.section('=', 0, 0), entry.section('=', 1));
        const auto before = map.entries();
        map.updateString(lines, QStringLiteral(":"), prefix, minimum);
        QCOMPARE(lines, expected);
        QCOMPARE(map.entries(), before);
        QVERIFY(!map.isDirty());
    }
};

MW_TEST_MAIN(TestSettingsMap)
#include "tst_settingsmap.moc"
