// The XML reader of the program's own formats: documents declaring entities
// and documents over the size bound are refused before the DOM parser sees
// them, whatever their encoding; the documents the program writes read as
// before.

#include <VXmlDocumentReader.h>

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace
{
// One internal entity of `size` characters referenced `count` times: read by
// a parser that expands entities it takes size * count characters.
QByteArray expandingDocument(int size, int count)
{
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE cxmp [\n <!ENTITY big \"" + QByteArray(size, 'a')
                          + "\">\n]>\n<cxmp version=\"1.0\"><object caption=\"";
    // Every reference goes inside one caption attribute, so the document is only size + 5 * count
    // bytes plus a fixed frame.
    for (int i = 0; i < count; ++i)
        document += "&big;";
    return document + "\"/></cxmp>\n";
}

// Returns the text as bytes in the named Qt codec: "UTF-16" starts with a byte order mark, while
// "UTF-16LE" does not.
QByteArray encoded(const char* codec, const QString& text)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}
} // namespace

// Registers Failure_t with the meta-type system so it can be a column type for QTest::addColumn
// and QFETCH.
Q_DECLARE_METATYPE(VXmlDocumentReader::Failure_t)

class TestXmlDocumentReader : public QObject
{
    Q_OBJECT

private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<VXmlDocumentReader::Failure_t>("failure");
        // Expected errorLine of the refusal; 0 means the line is not compared.
        QTest::addColumn<int>("line");
        // 48 KB that a parser expanding entities makes 64 million characters.
        QTest::newRow("repeated large internal entity")
            << expandingDocument(8192, 8192) << VXmlDocumentReader::kDeclaresEntities << 3;
        QTest::newRow("nested entities") << QByteArray(
            "<!DOCTYPE a [<!ENTITY a0 \"xxxxxxxxxx\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">"
            "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\"><!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\">"
            "<!ENTITY a4 \"&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;\"><!ENTITY a5 \"&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;\">"
            "<!ENTITY a6 \"&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;\"><!ENTITY a7 \"&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;\">"
            "<!ENTITY a8 \"&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;\"><!ENTITY a9 \"&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;\">"
            "]><a>&a9;</a>") << VXmlDocumentReader::kDeclaresEntities << 1;
        QTest::newRow("parameter entity") << QByteArray("<!DOCTYPE a [\n<!ENTITY % p \"<!ELEMENT a ANY>\">\n%p;\n]>\n<a/>")
                                          << VXmlDocumentReader::kDeclaresEntities << 2;
        // It is refused for declaring an entity, before anything would fetch the SYSTEM target.
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>")
            << VXmlDocumentReader::kDeclaresEntities << 1;
        QTest::newRow("UTF-16 with byte order mark")
            << encoded("UTF-16", QString::fromLatin1(expandingDocument(100, 10)))
            << VXmlDocumentReader::kDeclaresEntities << 3;
        // Without a byte order mark, the reader has to recognise little-endian UTF-16 from the
        // bytes alone to find the declaration.
        QTest::newRow("UTF-16 without byte order mark")
            << encoded("UTF-16LE", QString::fromLatin1(expandingDocument(100, 10)))
            << VXmlDocumentReader::kDeclaresEntities << 3;
        QTest::newRow("UTF-32 with byte order mark")
            << encoded("UTF-32", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-32\"?>\n<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"))
            << VXmlDocumentReader::kDeclaresEntities << 2;
        // An encoding name no codec matches fails before any line is known, hence 0.
        QTest::newRow("unknown encoding") << QByteArray("<?xml version='1.0' encoding='x-no-such'?><a/>")
                                          << VXmlDocumentReader::kUnknownEncoding << 0;
        // 3 + 4096 + 4 = 4103 bytes, over the bound of 4096 picked below for this failure.
        QTest::newRow("over the bound") << QByteArray("<a>" + QByteArray(4096, 'x') + "</a>")
                                        << VXmlDocumentReader::kTooLarge << 0;
        QTest::newRow("not well formed") << QByteArray("<a><b></a>") << VXmlDocumentReader::kNotWellFormed << 1;
    }

    // Each is refused from its bytes and from a file, and leaves an empty
    // document; a file over the bound is not even read.
    void refused()
    {
        QFETCH(QByteArray, data);
        QFETCH(VXmlDocumentReader::Failure_t, failure);
        QFETCH(int, line);
        // Only the size row gets the small bound; the others get 1 MiB so that the 49 KB entity
        // document fails for its entities, not its size.
        const qint64 bound = failure == VXmlDocumentReader::kTooLarge ? 4096 : 1024 * 1024;
        QDomDocument document;
        // Loading content first lets the check after the read prove that a refusal clears the
        // document instead of leaving earlier content.
        document.setContent(QStringLiteral("<earlier/>"));
        VXmlDocumentReader reader(bound);
        QVERIFY(!reader.readData(data, &document));
        QCOMPARE(reader.failure(), failure);
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(document.documentElement().isNull());
        if (line > 0)
            QCOMPARE(reader.errorLine(), line);

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("document.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
        file.close();
        // A fresh reader, so the failure checked below comes from readFile alone.
        VXmlDocumentReader fromFile(bound);
        QVERIFY(!fromFile.readFile(file.fileName(), &document));
        QCOMPARE(fromFile.failure(), failure);
        QVERIFY(document.documentElement().isNull());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("caption");
        // A DOCTYPE without an internal subset, a predefined entity and character references are
        // all accepted: only declared entities are refused.
        QTest::newRow("as the program writes it")
            << QByteArray("<!DOCTYPE cxmp>\n<cxmp version=\"1.0\">\n <object caption=\"R&amp;R &#233;t&#xe9;\"/>\n</cxmp>\n")
            << QStringLiteral("R&R \u00e9t\u00e9");
        QTest::newRow("UTF-8 with byte order mark")
            << QByteArray("\xef\xbb\xbf<cxmp><object caption=\"\xc3\xa9t\xc3\xa9\"/></cxmp>") << QStringLiteral("\u00e9t\u00e9");
        QTest::newRow("UTF-16 with byte order mark")
            << encoded("UTF-16", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><cxmp><object caption=\"\u65e5\"/></cxmp>"))
            << QStringLiteral("\u65e5");
        // The bytes are decoded by the declared encoding, not as UTF-8.
        QTest::newRow("declared Latin-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><cxmp><object caption=\"\xe9t\xe9\"/></cxmp>")
            << QStringLiteral("\u00e9t\u00e9");
        // An internal subset holding only an element declaration passes, so the refusal is not of
        // any DTD.
        QTest::newRow("element declarations only")
            << QByteArray("<!DOCTYPE cxmp [<!ELEMENT cxmp ANY>]><cxmp><object caption=\"c\"/></cxmp>") << QStringLiteral("c");
        // The word ENTITY in a comment does not trigger a refusal, so the check is not a plain
        // text search.
        QTest::newRow("the words in a comment") << QByteArray("<cxmp><!-- no ENTITY here --><object caption=\"c\"/></cxmp>")
                                                << QStringLiteral("c");
    }

    void read()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, caption);
        // Default bound.
        VXmlDocumentReader reader;
        QDomDocument document;
        // On failure, the reader's errorString is printed with the test message.
        QVERIFY2(reader.readData(data, &document), qPrintable(reader.errorString()));
        QCOMPARE(reader.failure(), VXmlDocumentReader::kNoFailure);
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("cxmp"));
        QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("object")).attribute(QStringLiteral("caption")),
                 caption);
    }

    void boundIsInclusive()
    {
        // 3 + 100 + 4 = 107 bytes: a bound of 107 accepts it and a bound of 106 refuses it.
        const QByteArray data = "<a>" + QByteArray(100, 'x') + "</a>";
        QDomDocument document;
        QVERIFY(VXmlDocumentReader(data.size()).readData(data, &document));
        QVERIFY(!VXmlDocumentReader(data.size() - 1).readData(data, &document));
    }

    void missingFile()
    {
        VXmlDocumentReader reader;
        QDomDocument document;
        // The folder does not exist, so the file cannot be opened at all.
        QVERIFY(!reader.readFile(QStringLiteral("/nonexistent/folder/document.xml"), &document));
        QCOMPARE(reader.failure(), VXmlDocumentReader::kCannotOpen);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestXmlDocumentReader)
#include "tst_xmldocumentreader.moc"
