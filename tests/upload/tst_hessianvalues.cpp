/*
 * Table-driven Qt tests for the Hessian value wrappers and their map helpers. Each row of
 * helpers_data pairs a lambda that turns a result into text with the text expected, and helpers
 * runs the lambda and compares the two. A separate test counts destructor calls to show that
 * destroying a Map frees every nested value. The last data-driven test feeds raw reply bytes to
 * hessian::maskSecretsInReply and compares the masked bytes exactly.
 */
#include <HessianTrace.h>
#include <HessianWrappers.h>
#include <MwTestSupport.h>

#include <functional>
#include <memory>

using namespace hessian::Wrappers;

using ValueCase = std::function<QString()>;
// Registers the std::function type so QTest can store it in a data column and QFETCH can read it
// back.
Q_DECLARE_METATYPE(ValueCase)

namespace
{
// Maps each byte to one QChar (Latin-1), so a lone byte 0xE9 becomes U+00E9; the explicit size
// keeps embedded NUL bytes.
QString text(const std::string& s)
{
    return QString::fromLatin1(s.data(), int(s.size()));
}

// Renders any wrapper through its own toString, so every row compares the wrapper's text form.
QString text(const Object& value)
{
    return text(value.toString());
}

// A string that counts its destruction.
class CountedString : public String
{
public:
    // The counter is owned by the caller and must outlive every CountedString that points at it.
    CountedString(const std::string& value, int* deleted) : String(value), mDeleted(deleted) {}
    // Each destruction adds one to the shared counter, which lets the test count how many nested
    // values were freed.
    ~CountedString() override { ++*mDeleted; }

private:
    int* mDeleted;
};

// Wraps the new Map in a unique_ptr so the map and the values it holds are freed when the row's
// lambda returns.
std::unique_ptr<Map> mapOf(std::initializer_list<std::pair<const std::string, Object*>> entries)
{
    return std::unique_ptr<Map>(new Map(Map::Entries(entries)));
}

// N - 1 drops the literal's terminating NUL but keeps embedded \x00 bytes, which the const char*
// QByteArray constructor would stop at.
template <size_t N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, int(N - 1));
}

// Joins reason, cause and detail with '|' and shows a null QString as "<null>", so a null field
// can be told apart from an empty one.
QString errorText(const EngineError_t& e)
{
    const auto part = [](const QString& s) { return s.isNull() ? QStringLiteral("<null>") : s; };
    return part(e.reason) + QLatin1Char('|') + part(e.cause) + QLatin1Char('|') + part(e.detailMessage);
}
} // namespace

class TestHessianValues : public QObject
{
    Q_OBJECT

private slots:
    void helpers_data();
    void helpers();
    void nestedValuesAreFreedWithTheirMap();
    void secretsAreHiddenInTraceBytes_data();
    void secretsAreHiddenInTraceBytes();
};

void TestHessianValues::helpers_data()
{
    QTest::addColumn<ValueCase>("run");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* name, ValueCase run, const QString& expected) {
        QTest::newRow(name) << run << expected;
    };
    // A default-constructed Object renders as "<missing>"; Null renders as "<Null>" and its value
    // is 0.
    row("Object", [] { return text(Object()); }, QStringLiteral("<missing>"));
    row("Null", [] { return text(Null()) + QString::number(Null().value()); }, QStringLiteral("<Null>0"));
    row("Boolean", [] { return text(Boolean(true)) + text(Boolean(false)); }, QStringLiteral("10"));
    // The minimum int is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // an int.
    row("Integer", [] { return text(Integer(-2147483647 - 1)); }, QStringLiteral("-2147483648"));
    row("Long", [] { return text(Long(-3)) + QLatin1Char(' ') + text(Long(9223372036854775807LL)); },
        QStringLiteral("-3 9223372036854775807"));
    row("Date", [] { return text(Date(1300000000)) + QString::fromStdString(Date(1).typeName()); },
        QStringLiteral("1300000000Date"));
    // Doubles use fixed notation with six decimals; for the largest double that is 309 integer
    // digits + '.' + 6 decimals = 316 characters.
    row("Double", [] { return text(Double(2.5)); }, QStringLiteral("2.500000"));
    row("huge Double", [] { return QString::number(text(Double(1.7976931348623157e308)).size()); },
        QStringLiteral("316"));
    row("String, Xml", [] { return text(String("a\xE9")) + text(Xml("<x/>")); }, QStringLiteral("a\u00E9<x/>"));
    // These three types render fixed placeholders instead of their contents.
    row("Binary, List, Ref", [] { return text(Binary({1, 2})) + text(List({})) + text(Ref(4)); },
        QStringLiteral("<binary><not yet implemented><ref>"));
    row("Fault", [] { return text(Fault("E1", "gone")) + QLatin1Char('/') + text(Fault("a", "b").value()); },
        QStringLiteral("HessianFault: {code=E1, message=gone}/HessianFault: {code=a, message=b}"));
    // Map text has one "{ key => value}\n" line per entry in byte order of the keys, so asset_id
    // comes before nid.
    row("Map::toString", [] { return text(*mapOf({{"nid", new Integer(42)}, {"asset_id", new String("a1")}})); },
        QStringLiteral("{ asset_id => a1}\n{ nid => 42}\n"));
    // Values under secret-looking keys print as XXXXXX whatever their type, even the Integer under
    // sessionToken; "Password" sorts first because uppercase bytes come before lowercase ones.
    row("Map::toString hides secrets", [] {
        return text(*mapOf({{"authorization", new String("AWS key:sig")}, {"uri", new String("http://s/x")},
                            {"Password", new String("pw")}, {"sessionToken", new Integer(5)}}));
    }, QStringLiteral("{ Password => XXXXXX}\n{ authorization => XXXXXX}\n{ sessionToken => XXXXXX}\n"
                      "{ uri => http://s/x}\n"));
    // A nullptr map gives a null QString, while an empty map gives an empty but non-null one, so
    // the first three digits read 1, 0, 1.
    row("hessianMapToString", [] {
        const QString empty = hessianMapToString(mapOf({}).get());
        return QString::number(hessianMapToString(nullptr).isNull()) + QString::number(empty.isNull())
               + QString::number(empty.isEmpty()) + hessianMapToString(mapOf({{"k", new String("\xE9")}}).get());
    }, QStringLiteral("101{ k => \u00E9}\n"));

    // Counts 16-bit units: the two-byte é counts 1 (5 in total), the euro sign counts 1, and a
    // four-byte emoji counts 2, so "a" + emoji gives 3.
    row("utf8CharCount", [] {
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(utf8CharCount("h\xC3\xA9llo"))
            .arg(utf8CharCount(""))
            .arg(utf8CharCount("\xE2\x82\xAC"))
            .arg(utf8CharCount(std::string(65537, 'a')))
            .arg(utf8CharCount("a\xF0\x9F\x98\x80")); // a surrogate pair counts 2
    }, QStringLiteral("5 0 1 1 3"));

    // Only an Integer entry yields its value. A Long, a digit string, a nullptr value, a key in
    // the wrong case and a null map all give the default -1.
    row("extractMapIntegerValue", [] {
        const auto map = mapOf({{"nid", new Integer(42)}, {"long", new Long(7)}, {"digits", new String("9")},
                                {"null", nullptr}});
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(extractMapIntegerValue(map.get(), QStringLiteral("nid"), -1))
            .arg(extractMapIntegerValue(map.get(), QStringLiteral("long"), -1))
            .arg(extractMapIntegerValue(map.get(), QStringLiteral("digits"), -1))
            .arg(extractMapIntegerValue(map.get(), QStringLiteral("null"), -1))
            .arg(extractMapIntegerValue(map.get(), QStringLiteral("NID"), -1))
            .arg(extractMapIntegerValue(nullptr, QStringLiteral("nid"), -1));
    }, QStringLiteral("42 -1 -1 -1 -1 -1"));
    // Any non-null value is rendered as text (Null as "<Null>", a nested map as its lines). A
    // missing key and a null map both give an empty string.
    row("extractMapStringValue", [] {
        const auto map = mapOf({{"nid", new Integer(42)}, {"n", new Null}, {"m", new Map({{"a", new Long(1)}})},
                                {"empty", new String("")}});
        return text(extractMapStringValue(map.get(), QStringLiteral("nid"))) + QLatin1Char('|')
               + text(extractMapStringValue(map.get(), QStringLiteral("n"))) + QLatin1Char('|')
               + text(extractMapStringValue(map.get(), QStringLiteral("m"))) + QLatin1Char('|')
               + text(extractMapStringValue(map.get(), QStringLiteral("missing"))) + QLatin1Char('|')
               + text(extractMapStringValue(nullptr, QStringLiteral("nid")));
    }, QStringLiteral("42|<Null>|{ a => 1}\n||"));
    // An empty string value and a missing key both come back as a null QString, hence "11".
    row("extractMapQStringValue", [] {
        const auto map = mapOf({{"t", new String("caf\xE9")}, {"empty", new String("")}});
        return extractMapQStringValue(map.get(), QStringLiteral("t")) + QLatin1Char('|')
               + QString::number(extractMapQStringValue(map.get(), QStringLiteral("empty")).isNull())
               + QString::number(extractMapQStringValue(map.get(), QStringLiteral("missing")).isNull());
    }, QStringLiteral("caf\u00E9|11"));
    // Only a key with a non-null value counts: ".error" mapped to a Null object is found, but a
    // key mapped to nullptr is not.
    row("mapContainsKey", [] {
        const auto map = mapOf({{".error", new Null}, {"null", nullptr}});
        return QStringLiteral("%1%2%3%4")
            .arg(mapContainsKey(map.get(), QStringLiteral(".error")))
            .arg(mapContainsKey(map.get(), QStringLiteral("null")))
            .arg(mapContainsKey(map.get(), QStringLiteral("x")))
            .arg(mapContainsKey(nullptr, QStringLiteral(".error")));
    }, QStringLiteral("1000"));

    // Fields come from the map nested under ".error". A non-string detailMessage is rendered as
    // text, so Integer 3 becomes "3".
    row("extractError: full", [] {
        auto map = mapOf({{".error", new Map({{"_reason", new String("unauthorized")}, {"cause", new String("c")},
                                               {"detailMessage", new Integer(3)}})}});
        return errorText(extractError(map.get()));
    }, QStringLiteral("unauthorized|c|3"));
    // Fields absent from the nested map stay null QStrings.
    row("extractError: partial", [] {
        auto map = mapOf({{".error", new Map({{"cause", new String("c")}})}});
        return errorText(extractError(map.get()));
    }, QStringLiteral("<null>|c|<null>"));
    // When ".error" holds anything but a map, every field stays null.
    row("extractError: not a map", [] {
        auto map = mapOf({{".error", new String("unauthorized")}});
        return errorText(extractError(map.get()));
    }, QStringLiteral("<null>|<null>|<null>"));
    // A nullptr ".error" gives all-null fields, and the top-level "_reason" is not read.
    row("extractError: null entry", [] {
        auto map = mapOf({{".error", nullptr}, {"_reason", new String("r")}});
        return errorText(extractError(map.get()));
    }, QStringLiteral("<null>|<null>|<null>"));
    row("extractError: no map", [] { return errorText(extractError(nullptr)); },
        QStringLiteral("<null>|<null>|<null>"));
}

void TestHessianValues::helpers()
{
    QFETCH(ValueCase, run);
    QFETCH(QString, expected);
    QCOMPARE(run(), expected);
}

// Five CountedStrings sit at three depths: in a list, a list inside a list, an inner map that also
// holds nullptr, and the top map. None is freed while the map lives.
void TestHessianValues::nestedValuesAreFreedWithTheirMap()
{
    int deleted = 0;
    {
        auto map = mapOf({{"list", new List({new CountedString("a", &deleted), new CountedString("b", &deleted),
                                             new List({new CountedString("c", &deleted)})})},
                          {"inner", new Map({{"d", new CountedString("d", &deleted)}, {"n", nullptr}})},
                          {"e", new CountedString("e", &deleted)}});
        QCOMPARE(deleted, 0);
    }
    // All five (a, b, c, d, e) are freed once the unique_ptr leaves the inner scope.
    QCOMPARE(deleted, 5);
}

void TestHessianValues::secretsAreHiddenInTraceBytes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("expected");

    // The secret's value bytes become XXXXXX while its length prefix is left unchanged, and the
    // bytes after it are copied as they were.
    QTest::newRow("authorization")
        << raw("r\x01\x00MS\x00\x03uriS\x00\x01uS\x00\x0D" "authorizationS\x00\x03" "abczz")
        << raw("r\x01\x00MS\x00\x03uriS\x00\x01uS\x00\x0D" "authorizationS\x00\x03" "XXXXXXzz");
    // A value shorter than its declared length is replaced from its tag to the end of the reply by
    // XXXXXX.
    QTest::newRow("cut value hides the rest")
        << raw("r\x01\x00MS\x00\x08passwordS\x00\x09" "abc")
        << raw("r\x01\x00MS\x00\x08passwordXXXXXX");
    // A Null tag after a secret key is not masked.
    QTest::newRow("null value kept")
        << raw("r\x01\x00MS\x00\x05tokenNzz") << raw("r\x01\x00MS\x00\x05tokenNzz");
    // The secret word is matched anywhere inside the key and in any letter case.
    QTest::newRow("secret word inside a key, any case")
        << raw("r\x01\x00MS\x00\x0cUserPassWordS\x00\x02pwzz")
        << raw("r\x01\x00MS\x00\x0cUserPassWordS\x00\x02XXXXXXzz");
    // The binary value's bytes are skipped by their length, so a string tag inside them is not
    // taken for a key.
    QTest::newRow("secret value after binary bytes")
        << raw("r\x01\x00MS\x00\x01bB\x00\x03S\xff\xffS\x00\x05tokenS\x00\x02t1zz")
        << raw("r\x01\x00MS\x00\x01bB\x00\x03S\xff\xffS\x00\x05tokenS\x00\x02XXXXXXzz");
    QTest::newRow("plain map kept")
        << raw("r\x01\x00MS\x00\x03nidI\x00\x00\x00\x07zz")
        << raw("r\x01\x00MS\x00\x03nidI\x00\x00\x00\x07zz");
}

void TestHessianValues::secretsAreHiddenInTraceBytes()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, expected);
    // The conversions use the array's size, so NUL bytes inside the reply survive on the way to
    // and from std::string.
    QCOMPARE(QByteArray::fromStdString(hessian::maskSecretsInReply(reply.toStdString())), expected);
}

MW_TEST_MAIN(TestHessianValues)
#include "tst_hessianvalues.moc"
