/*
 * Checks VJson's writer and reader. In log mode the writer drops password values at any depth,
 * while request mode keeps them. Output is compact, with keys in ascending order and non-ASCII
 * escaped to plain ASCII. The reader rejects malformed text with an invalid value, and reads
 * objects, arrays, escapes and nulls back into QVariant maps and lists.
 */
#include <QtTest>

#include "VJson.h"

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void passwordsLeftOutOnlyInLogMode();
    void nonAsciiEscapedAndReadBack();
    void keysAscendingCompact();
    void badTextGivesError_data();
    void badTextGivesError();
    void objectsAndArrays();
};

void TestJson::passwordsLeftOutOnlyInLogMode()
{
    QVariantMap inner;
    inner.insert(QStringLiteral("password"), QStringLiteral("inner-secret"));
    inner.insert(QStringLiteral("name"), QStringLiteral("n"));
    QVariantMap inList;
    // The key's casing differs at each level to show that the password match ignores case.
    inList.insert(QStringLiteral("PassWord"), QStringLiteral("list-secret"));
    inList.insert(QStringLiteral("keep"), 1);
    inner.insert(QStringLiteral("items"), QVariantList{inList});
    QVariantMap map;
    map.insert(QStringLiteral("Password"), QStringLiteral("outer-secret"));
    // password_hint survives in log mode, so only a key equal to password, in any case, is
    // dropped.
    map.insert(QStringLiteral("password_hint"), QStringLiteral("hint"));
    map.insert(QStringLiteral("user"), inner);

    const QByteArray log = VJson::write(map, VJson::kPasswords_Omit);
    QCOMPARE(log, QByteArrayLiteral(
                      "{\"password_hint\":\"hint\",\"user\":{\"items\":[{\"keep\":1}],\"name\":\"n\"}}"));

    const QByteArray body = VJson::write(map, VJson::kPasswords_Include);
    for (const char* secret : {"outer-secret", "inner-secret", "list-secret"})
        QVERIFY2(body.contains(secret), secret);
    // Read back, the request-mode output must equal Qt's own JSON for the same map, so nothing but
    // formatting may differ.
    QCOMPARE(VJson::read(body).value.toMap(), VJson::read(QJsonDocument::fromVariant(map).toJson()).value.toMap());
}

void TestJson::nonAsciiEscapedAndReadBack()
{
    const QString text = QStringLiteral("Z\u00fcrich \u6771\u4eac \U0001F600");
    QVariantMap map;
    map.insert(QStringLiteral("city"), text);
    const QByteArray json = VJson::write(map);
    QCOMPARE(json, QByteArrayLiteral("{\"city\":\"Z\\u00fcrich \\u6771\\u4eac \\ud83d\\ude00\"}"));
    for (const char c : json)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    const VJson::ReadResult back = VJson::read(json);
    QVERIFY(back.ok());
    QCOMPARE(back.value.toMap().value(QStringLiteral("city")).toString(), text);
}

void TestJson::keysAscendingCompact()
{
    QVariantMap map;
    map.insert(QStringLiteral("b"), 1);
    map.insert(QStringLiteral("a"), QStringLiteral("x y"));
    // "B" sorts before "a" because keys are ordered by character code, not case-insensitively.
    map.insert(QStringLiteral("B"), QVariant::fromValue(nullptr));
    map.insert(QStringLiteral("c"), true);
    QCOMPARE(VJson::write(map), QByteArrayLiteral("{\"B\":null,\"a\":\"x y\",\"b\":1,\"c\":true}"));
    QCOMPARE(VJson::write(QVariantMap()), QByteArrayLiteral("{}"));
}

void TestJson::badTextGivesError_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("open brace") << QByteArray("{");
    QTest::newRow("words") << QByteArray("not json");
    QTest::newRow("missing value") << QByteArray("{\"a\":}");
    QTest::newRow("trailing garbage") << QByteArray("{\"a\":1} x");
    QTest::newRow("html") << QByteArray("<html><body>502</body></html>");
    QTest::newRow("bad utf-8 in string") << QByteArray("{\"a\":\"\xff\xfe\"");
    // The explicit length keeps the embedded NUL, where the C-string constructor would stop at it.
    QTest::newRow("nul") << QByteArray("{\"a\"\0:1}", 9);
}

void TestJson::badTextGivesError()
{
    QFETCH(QByteArray, text);
    const VJson::ReadResult result = VJson::read(text);
    QVERIFY(!result.ok());
    // A failed read must also leave value invalid, so callers can test either one.
    QVERIFY(!result.value.isValid());
}

void TestJson::objectsAndArrays()
{
    const VJson::ReadResult object = VJson::read("{\"id\":42,\"name\":\"M\\u00fcller\",\"n\":null}");
    QVERIFY(object.ok());
    QCOMPARE(object.value.type(), QVariant::Map);
    const QVariantMap map = object.value.toMap();
    QCOMPARE(map.value(QStringLiteral("id")).toInt(), 42);
    QCOMPARE(map.value(QStringLiteral("name")).toString(), QStringLiteral("M\u00fcller"));
    // A JSON null is kept as a present key with a null value, not dropped.
    QVERIFY(map.contains(QStringLiteral("n")) && map.value(QStringLiteral("n")).isNull());

    // Whitespace around the top-level value is accepted.
    const VJson::ReadResult array = VJson::read(" [1, \"two\", {}] ");
    QVERIFY(array.ok());
    QCOMPARE(array.value.type(), QVariant::List);
    QCOMPARE(array.value.toList().size(), 3);
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
