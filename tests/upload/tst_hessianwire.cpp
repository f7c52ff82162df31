/*
 * Tests of the Hessian wire format: HessianOutput's bytes for calls and values, and what
 * HessianInput makes of replies. Most cases render to text through the written helper or
 * HessianTest::parseReply and compare that text with an expected string. Dedicated tests cover
 * binary chunk framing, the 16-bit limit on string lengths, a round trip through
 * FakeUploadEngine's call decoder, the reader's memory budget and its nesting limit. A reply is
 * read in the order startReply, getResult, completeReply.
 */
#include "FakeUploadEngine.h"
#include "HessianTestUtils.h"

#include <HessianExceptions.h>
#include <HessianInput.h>
#include <HessianOutput.h>
#include <MwTestSupport.h>

#include <functional>
#include <memory>

using namespace hessian::Wrappers;
using HessianTest::escaped;
using HessianTest::parseReply;

// Each case turns its input into text: the written bytes (escaped), the
// description of a parsed value, or "error: " and the message.
using WireCase = std::function<QString()>;
Q_DECLARE_METATYPE(WireCase)

namespace
{
// Runs the writer on a fresh HessianOutput and an empty body. An io_exception becomes "error: "
// plus its message, and otherwise the escaped bytes are returned; other exception types are not
// caught.
QString written(const std::function<void(hessian::HessianOutput&, std::string&)>& write)
{
    hessian::HessianOutput out;
    std::string body;
    try {
        write(out, body);
    } catch (const hessian::exceptions::io_exception& e) {
        return QStringLiteral("error: ") + QString::fromLatin1(e.what());
    }
    return escaped(body);
}

QString writtenValue(Object* value)
{
    // Takes ownership so the value is deleted after writing, including when writeObject throws.
    std::unique_ptr<Object> owner(value);
    return written([&](hessian::HessianOutput& out, std::string& body) { out.writeObject(body, value); });
}

// N - 1 drops the literal's terminator while keeping the embedded \x00 bytes that replies are full
// of.
template <size_t N>
std::string lit(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string reply(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Returns a raw pointer: the caller owns the map, either through writeValue's unique_ptr or its
// own.
Map* mapOf(std::initializer_list<std::pair<const std::string, Object*>> entries)
{
    return new Map(Map::Entries(entries));
}
} // namespace

class TestHessianWire : public QObject
{
    Q_OBJECT

private slots:
    void wireCases_data();
    void wireCases();
    void binaryChunking_data();
    void binaryChunking();
    void refusesTextOverSixteenBits();
    void textRoundTripsThroughAServiceReader_data();
    void textRoundTripsThroughAServiceReader();
    void deepNestingIsRefused();
    void valuesStayWithinTheMemoryBudget();
};

void TestHessianWire::wireCases_data()
{
    QTest::addColumn<WireCase>("run");
    QTest::addColumn<QString>("expected");

    // The opening is 'c', two version bytes, 'm' and the method name behind a 16-bit length
    // (0x000A = 10 for "createNode").
    QTest::newRow("createNode call opening") << WireCase([] {
        return escaped(hessian::HessianOutput().startCall("createNode"));
    }) << QStringLiteral("c\\x01\\x00m\\x00\\x0AcreateNode");
    // The calls must come in this order: startCall builds the opening, setParameter appends each
    // argument, and completeCall appends the closing 'z'.
    QTest::newRow("whole call") << WireCase([] {
        return written([](hessian::HessianOutput& out, std::string& body) {
            body = out.startCall("m");
            Boolean t(true);
            out.setParameter(body, &t);
            out.completeCall(body);
        });
    }) << QStringLiteral("c\\x01\\x00m\\x00\\x01mTz");
    // Integers are four big-endian two's-complement bytes, so -2 becomes FF FF FF FE.
    QTest::newRow("Integer -2") << WireCase([] { return writtenValue(new Integer(-2)); })
                                << QStringLiteral("I\\xFF\\xFF\\xFF\\xFE");
    QTest::newRow("Long 1") << WireCase([] { return writtenValue(new Long(1)); })
                            << QStringLiteral("L\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x01");
    // The eight date bytes hold 1300000000 itself (0x4D7C6D00, shown as "M|m\x00"), not a scaled
    // value.
    QTest::newRow("Date kept as is") << WireCase([] { return writtenValue(new Date(1300000000)); })
                                     << QStringLiteral("d\\x00\\x00\\x00\\x00M|m\\x00");
    // 2.5 is the IEEE-754 pattern 0x4004000000000000 in big-endian order; '@' is the byte 0x40.
    QTest::newRow("Double 2.5") << WireCase([] { return writtenValue(new Double(2.5)); })
                                << QStringLiteral("D@\\x04\\x00\\x00\\x00\\x00\\x00\\x00");
    // Keys are written in byte order whatever the insertion order, and the map closes with 'z'.
    QTest::newRow("map keys in byte order") << WireCase([] {
        return writtenValue(mapOf({{"nid", new Integer(7)}, {"asset_id", new String("a")}}));
    }) << QStringLiteral("MS\\x00\\x08asset_idS\\x00\\x01aS\\x00\\x03nidI\\x00\\x00\\x00\\x07z");
    QTest::newRow("list") << WireCase([] {
        return writtenValue(new List({new Null, new Boolean(false), new Xml("<a/>")}));
    }) << QStringLiteral("VNFX\\x00\\x04<a/>z");
    // The length counts characters, not bytes: "aéz" takes 4 bytes but is written with count 3.
    QTest::newRow("e-acute written with count 3") << WireCase([] {
        return writtenValue(new String("a\xC3\xA9z"));
    }) << QStringLiteral("S\\x00\\x03a\\xC3\\xA9z");
    // The four-byte UTF-8 emoji is written as two three-byte surrogate encodings, and the count is
    // 3 (one unit for 'a', two for the emoji).
    QTest::newRow("emoji counted and written as a surrogate pair") << WireCase([] {
        return writtenValue(new String("a\xF0\x9F\x98\x80"));
    }) << QStringLiteral("S\\x00\\x03a\\xED\\xA0\\xBD\\xED\\xB8\\x80");
    QTest::newRow("emoji then a value read back in step") << WireCase([] {
        std::string body;
        std::unique_ptr<Map> map(mapOf({{"t", new String("\xF0\x9F\x9A\xB4 go")}, {"z", new Integer(5)}}));
        hessian::HessianOutput().writeObject(body, map.get());
        // The reply is framed as 'r', 1, NUL, the written map and 'z'; the entry after the emoji
        // must still parse as Integer 5.
        return parseReply("r\x01" + std::string(1, '\0') + body + "z");
    }) << QStringLiteral("Map{t: String(=\\xB4 go), z: Integer(5)}");
    QTest::newRow("bare Object refused") << WireCase([] { return writtenValue(new Object); })
                                         << QStringLiteral("error: HessianOutput::writeObject(): come on, really, "
                                                           "what kind of Object is Object");
    QTest::newRow("Ref written as null") << WireCase([] { return writtenValue(new Ref(3)); }) << QStringLiteral("N");

    // The reader keeps only the low 8 bits of each decoded character, so é (C3 A9) becomes 0xE9
    // and € becomes 0xAC.
    QTest::newRow("two-byte character read as one byte") << WireCase([] {
        return parseReply(lit("r\x01\x00S\x00\x01\xC3\xA9z"));
    }) << QStringLiteral("String(\\xE9)");
    QTest::newRow("three-byte character keeps its low byte") << WireCase([] {
        return parseReply(lit("r\x01\x00S\x00\x01\xE2\x82\xACz"));
    }) << QStringLiteral("String(\\xAC)");
    // A continuation byte without a lead, and a four-byte lead, are both refused.
    QTest::newRow("lone continuation byte") << WireCase([] {
        return parseReply(lit("r\x01\x00S\x00\x01\xA9z"));
    }) << QStringLiteral("error: bad utf-8 encoding");
    QTest::newRow("four-byte lead") << WireCase([] {
        return parseReply(lit("r\x01\x00S\x00\x01\xF0\x9F\x98\x80z"));
    }) << QStringLiteral("error: bad utf-8 encoding");
    // The length bytes are read as unsigned, so 0xC8 means 200 and not -56; a match is collapsed
    // to "200 letters" to keep the failure text short.
    QTest::newRow("unsigned count 0xC8") << WireCase([] {
        const QString text = parseReply(reply(QByteArray("r\x01\x00S\x00\xC8", 6) + QByteArray(200, 'q') + 'z'));
        return text == QStringLiteral("String(%1)").arg(QString(200, QLatin1Char('q'))) ? QStringLiteral("200 letters")
                                                                                         : text;
    }) << QStringLiteral("200 letters");
    QTest::newRow("nid reply") << WireCase([] {
        return parseReply(lit("r\x01\x00MS\x00\x03nidI\x00\x00\x00\x07zz"));
    }) << QStringLiteral("Map{nid: Integer(7)}");
    // Dropping the reply's own closing 'z' leaves the reader looking for one more byte past the
    // end.
    QTest::newRow("nid reply truncated") << WireCase([] {
        return parseReply(lit("r\x01\x00MS\x00\x03nidI\x00\x00\x00\x07z"));
    }) << QStringLiteral("error: StringInputStream::read(): read past end of stream");
    // Nothing after the reply's closing 'z' is read.
    QTest::newRow("bytes after the end ignored") << WireCase([] {
        return parseReply(lit("r\x01\x00Tz<html>"));
    }) << QStringLiteral("Boolean(1)");
    QTest::newRow("HTML page") << WireCase([] { return parseReply("<html><body>busy</body></html>"); })
                               << QStringLiteral("error: expected hessian reply at <");
    QTest::newRow("no end of reply") << WireCase([] { return parseReply(lit("r\x01\x00TT")); })
                                     << QStringLiteral("error: expected end of reply at T");
    // A message starting with '[' is split at ']' into a code ("[E42") and a text ("Node locked");
    // otherwise the code field and the message are kept as they are.
    QTest::newRow("fault split at ]") << WireCase([] {
        return parseReply(lit("r\x01\x00" "f"
                                           "S\x00\x04" "code" "S\x00\x05" "Fault"
                                           "S\x00\x07" "message" "S\x00\x10" "[E42]Node locked"
                                           "S\x00\x06" "detail" "MS\x00\x01kNz" "z"));
    }) << QStringLiteral("Fault([E42|Node locked)");
    QTest::newRow("fault without ]") << WireCase([] {
        return parseReply(lit("r\x01\x00" "f"
                                           "S\x00\x04" "code" "S\x00\x05" "Fault"
                                           "S\x00\x07" "message" "S\x00\x04" "gone"
                                           "S\x00\x06" "detail" "N" "z"));
    }) << QStringLiteral("Fault(Fault|gone)");
    QTest::newRow("fault without detail") << WireCase([] {
        return parseReply(lit("r\x01\x00" "f"
                                           "S\x00\x04" "code" "S\x00\x05" "Fault"
                                           "S\x00\x07" "message" "S\x00\x17" "chunk checksum mismatch"
                                           "z"));
    }) << QStringLiteral("Fault(Fault|chunk checksum mismatch)");
    // A detail entry is optional, but when present it must be a map.
    QTest::newRow("fault detail not a map") << WireCase([] {
        return parseReply(lit("r\x01\x00" "f"
                                           "S\x00\x04" "code" "S\x00\x05" "Fault"
                                           "S\x00\x07" "message" "S\x00\x04" "gone"
                                           "S\x00\x06" "detail" "Tz"));
    }) << QStringLiteral("error: expected map at T");
    // The second value for "k" is still read through its closing 'z', so the markers that follow
    // line up; only the first value is kept.
    QTest::newRow("duplicate key keeps the first value") << WireCase([] {
        return parseReply(lit("r\x01\x00MS\x00\x01kI\x00\x00\x00\x01S\x00\x01kVNzzz"));
    }) << QStringLiteral("Map{k: Integer(1)}");
    QTest::newRow("map key not a string") << WireCase([] {
        return parseReply(lit("r\x01\x00MI\x00\x00\x00\x01Nzz"));
    }) << QStringLiteral("error: expected string at I");
    // A list's 't' type and 'l' length entries are read and dropped.
    QTest::newRow("list with t and l skipped") << WireCase([] {
        return parseReply(lit("r\x01\x00Vt\x00\x01xl\x00\x00\x00\x01I\x00\x00\x00\x05zz"));
    }) << QStringLiteral("List[Integer(5)]");
    // A Null key renders as an empty key that sorts first; a Ref renders "<ref>" whatever its
    // number.
    QTest::newRow("typed map, ref, date, xml, null key") << WireCase([] {
        return parseReply(lit("r\x01\x00Mt\x00\x01tS\x00\x01rR\x00\x00\x00\x02"
                                           "S\x00\x01" "dd\x00\x00\x00\x00\x00\x00\x00\x09"
                                           "NX\x00\x01xzz"));
    }) << QStringLiteral("Map{: Xml(x), d: Date(9), r: Ref(<ref>)}");
    QTest::newRow("header tag not handled") << WireCase([] {
        return parseReply(lit("r\x01\x00H\x00\x01xTz"));
    }) << QStringLiteral("error: HessianInput::readObject(): tag H cannot be handled");
    // A non-final 'b' chunk must be followed by another chunk tag.
    QTest::newRow("binary chunks broken by another tag") << WireCase([] {
        return parseReply(lit("r\x01\x00" "b\x00\x01" "aTz"));
    }) << QStringLiteral("error: expected bytes at T");
}

void TestHessianWire::wireCases()
{
    QFETCH(WireCase, run);
    QFETCH(QString, expected);
    QCOMPARE(run(), expected);
}

void TestHessianWire::binaryChunking_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunks"); // lengths; the last one is the 'B' chunk

    // Chunks hold at most 32768 bytes; for example 70000 = 2 × 32768 + 4464, and even an empty
    // value gets a final 'B' chunk of length 0.
    QTest::newRow("empty") << 0 << QList<int>{0};
    QTest::newRow("one full chunk") << 32768 << QList<int>{32768};
    QTest::newRow("one byte over") << 32769 << QList<int>{32768, 1};
    QTest::newRow("70000 bytes") << 70000 << QList<int>{32768, 32768, 4464};
}

void TestHessianWire::binaryChunking()
{
    QFETCH(int, size);
    QFETCH(QList<int>, chunks);

    std::vector<unsigned char> data(static_cast<size_t>(size));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 7 + i / 256) & 0xFF);
    Binary binary(data);
    hessian::HessianOutput out;
    std::string body;
    out.writeObject(body, &binary);

    size_t pos = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        // Checks the three header bytes exist before reading them, so a short body fails the test
        // instead of reading past the string.
        QVERIFY(pos + 3 <= body.size());
        QCOMPARE(body[pos], i + 1 == chunks.size() ? 'B' : 'b');
        // Each chunk header is its tag and a 16-bit big-endian length; pos then skips the header
        // and the chunk's data.
        const int length = (static_cast<unsigned char>(body[pos + 1]) << 8) | static_cast<unsigned char>(body[pos + 2]);
        QCOMPARE(length, chunks.at(i));
        pos += 3 + size_t(length);
    }
    // The chunks must cover the body exactly, with no trailing bytes.
    QCOMPARE(pos, body.size());

    hessian::HessianInput in(new hessian::StringInputStream(std::string("r\x01\x00", 3) + body + "z"));
    in.startReply();
    std::unique_ptr<Object> result(in.getResult());
    in.completeReply();
    auto* read = dynamic_cast<Binary*>(result.get());
    QVERIFY(read);
    // Reading the reply back must rebuild the original bytes across every chunk boundary.
    QVERIFY(read->value() == data);
}

void TestHessianWire::refusesTextOverSixteenBits()
{
    hessian::HessianOutput out;
    std::string body = out.startCall("createNode");
    const size_t before = body.size();

    String longest(std::string(65535, 'a'));
    out.setParameter(body, &longest);
    // 65535 characters is the largest count that fits: the body grows by the tag, two length bytes
    // and 65535 bytes.
    QCOMPARE(body.size(), before + 3 + 65535);

    // 65536 characters, and 40000 two-byte characters (80000 bytes, a count
    // that fits but a byte length that would wrap).
    for (const std::string& text : {std::string(65536, 'a'), [] {
             std::string s;
             for (int i = 0; i < 40000; ++i)
                 s += "\xC3\xA9";
             return s;
         }()}) {
        std::string call = out.startCall("createNode");
        String value(text);
        // 40000 two-byte characters make 80000 bytes, but the count field holds characters, so it
        // must read 40000 (0x9C40).
        if (text.size() == 80000) {
            out.setParameter(call, &value);
            // Both calls use the same method name, so before points at the string tag in this call
            // too.
            QCOMPARE(static_cast<unsigned char>(call[before + 1]), 40000 >> 8);
            QCOMPARE(static_cast<unsigned char>(call[before + 2]), 40000 & 0xFF);
            continue;
        }
        QVERIFY_EXCEPTION_THROWN(out.setParameter(call, &value), hessian::exceptions::io_exception);
        Map::Entries entries;
        entries[text] = new Null;
        Map keyed(entries);
        // The same limit applies to map keys.
        QVERIFY_EXCEPTION_THROWN(out.setParameter(call, &keyed), hessian::exceptions::io_exception);
    }
}

void TestHessianWire::textRoundTripsThroughAServiceReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("Col du Galibier");
    QTest::newRow("accents") << QStringLiteral("Z\u00f6e \u00e0 v\u00e9lo");
    QTest::newRow("euro sign") << QStringLiteral("5 \u20ac");
    QTest::newRow("emoji") << QString::fromUtf8("Ride \xF0\x9F\x9A\xB4\xF0\x9F\x98\x80!");
}

// What the service reads of a call is the text the program meant.
void TestHessianWire::textRoundTripsThroughAServiceReader()
{
    QFETCH(QString, text);
    hessian::HessianOutput out;
    std::string body = out.startCall("createNode");
    // The same text goes out as a plain argument and as both the key and the value of a map, so
    // string writing is checked in both places.
    String value(text.toUtf8().toStdString());
    Map::Entries entries;
    entries[text.toUtf8().toStdString()] = new String(text.toUtf8().toStdString());
    Map keyed(entries);
    out.setParameter(body, &value);
    out.setParameter(body, &keyed);
    out.completeCall(body);

    const UploadTest::EngineCall call =
        UploadTest::FakeUploadEngine::decodeCall(QByteArray::fromStdString(body));
    // The decoder must report no error, read both arguments, and give back the original QString in
    // all three places.
    QCOMPARE(call.error, QString());
    QCOMPARE(call.arguments.size(), 2);
    QCOMPARE(call.arguments.at(0).toString(), text);
    const auto map = call.arguments.at(1).value<UploadTest::MapEntries>();
    QCOMPARE(map.size(), 1);
    QCOMPARE(map.first().first, text);
    QCOMPARE(map.first().second.toString(), text);
    // The count is of 16-bit characters.
    const size_t at = out.startCall("createNode").size();
    // The first argument starts right after the call opening, and its count must equal the
    // QString's length in UTF-16 units, so an emoji counts 2.
    QCOMPARE(static_cast<unsigned char>(body[at]), 'S');
    QCOMPARE((static_cast<unsigned char>(body[at + 1]) << 8) | static_cast<unsigned char>(body[at + 2]),
             text.size());
}

// A list is never larger than its reply's bytes allow: its values are
// counted against the budget as they are read.
void TestHessianWire::valuesStayWithinTheMemoryBudget()
{
    // 20000 Null values make a reply of about 20000 bytes, yet they exceed a budget of 65536, so
    // each value is charged more than its one byte.
    const std::string nulls = lit("r\x01\x00V") + std::string(20000, 'N') + "zz";
    const auto parse = [](const std::string& reply, size_t budget) -> QString {
        hessian::HessianInput input(new hessian::StringInputStream(reply));
        // The budget is set before startReply, so it is in force for every value read.
        input.setMemoryBudget(budget);
        try {
            input.startReply();
            std::unique_ptr<Object> result(input.getResult());
            input.completeReply();
            // Casting the result to List assumes the reply holds a list, which every reply built
            // here does.
            return QString::number(static_cast<List*>(result.get())->value().size());
        } catch (const hessian::exceptions::io_exception& e) {
            return QString::fromLatin1(e.what());
        }
    };
    // size_t(-1) sets the largest possible budget, so all 20000 values are read.
    QCOMPARE(parse(nulls, size_t(-1)), QStringLiteral("20000"));
    QCOMPARE(parse(nulls, 65536), QStringLiteral("HessianInput: the reply's values take more than 65536 bytes"));
    // Text and bytes count too.
    const std::string text = lit("r\x01\x00VS\xff\xff") + std::string(65535, 'a') + "zz";
    // A single 65535-byte string also exceeds 65536, so its charge is more than its byte count; a
    // budget of 2 × 65536 lets it through.
    QCOMPARE(parse(text, 65536), QStringLiteral("HessianInput: the reply's values take more than 65536 bytes"));
    QCOMPARE(parse(text, 2 * 65536), QStringLiteral("1"));
}

void TestHessianWire::deepNestingIsRefused()
{
    // Builds depth levels that alternate a list 'V' and a map 'M' with key "k", then a Null, one
    // closing 'z' per level and the reply's 'z'.
    const auto nested = [](int depth) {
        std::string r("r\x01\x00", 3);
        for (int i = 0; i < depth; ++i)
            r += i % 2 ? std::string("MS\x00\x01k", 5) : std::string("V");
        r += "N";
        for (int i = depth - 1; i >= 0; --i)
            r += "z";
        return r + "z";
    };
    // Depth 64 still parses, while 65 and 100 are refused with the same message before any deeper
    // value is read.
    QVERIFY(parseReply(nested(64)).startsWith(QLatin1String("List[")));
    QCOMPARE(parseReply(nested(65)), QStringLiteral("error: HessianInput: values nested deeper than 64 levels"));
    QCOMPARE(parseReply(nested(100)), QStringLiteral("error: HessianInput: values nested deeper than 64 levels"));
}

MW_TEST_MAIN(TestHessianWire)
#include "tst_hessianwire.moc"
