#include "VXmlDocumentReader.h"

#include <QDomDocument>
#include <QFile>
#include <QTextCodec>

namespace
{
// The encoding named by the XML declaration at the start of bytes that
// begin in an ASCII-compatible encoding; empty when none is named.
QByteArray declaredEncoding(const QByteArray& data)
{
    if (!data.startsWith("<?xml"))
        return {};
    const int end = data.indexOf("?>");
    if (end < 0 || end > 1024)
        return {};
    const QByteArray declaration = data.left(end);
    int at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    auto skipBlanks = [&]() {
        while (at < declaration.size() && (declaration[at] == ' ' || declaration[at] == '\t' ||
                                           declaration[at] == '\r' || declaration[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at++];
    const int close = declaration.indexOf(quote, at);
    return close < 0 ? QByteArray() : declaration.mid(at, close - at);
}

// The codec the bytes are written in: a byte order mark, UTF-16 without
// one, the declared encoding, else UTF-8. Null for an unknown encoding.
QTextCodec* codecFor(const QByteArray& data)
{
    if (QTextCodec* marked = QTextCodec::codecForUtfText(data, nullptr))
        return marked;
    if (data.size() >= 2 && data[0] == '<' && data[1] == '\0')
        return QTextCodec::codecForName("UTF-16LE");
    if (data.size() >= 2 && data[0] == '\0' && data[1] == '<')
        return QTextCodec::codecForName("UTF-16BE");
    const QByteArray name = declaredEncoding(data);
    return QTextCodec::codecForName(name.isEmpty() ? QByteArray("UTF-8") : name);
}
} // namespace

bool VXmlDocumentReader::fail(Failure_t failure, const QString& message, int line, int column)
{
    mFailure = failure;
    mError = message;
    mLine = line;
    mColumn = column;
    return false;
}

bool VXmlDocumentReader::readFile(const QString& path, QDomDocument* document)
{
    *document = QDomDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(kCannotOpen, file.errorString());
    if (!file.isSequential() && file.size() > mMaxBytes)
        return fail(kTooLarge, QStringLiteral("the file is larger than %1 bytes").arg(mMaxBytes));
    const QByteArray data = file.read(mMaxBytes + 1);
    if (data.size() > mMaxBytes)
        return fail(kTooLarge, QStringLiteral("the file is larger than %1 bytes").arg(mMaxBytes));
    return readData(data, document);
}

bool VXmlDocumentReader::readData(const QByteArray& data, QDomDocument* document)
{
    *document = QDomDocument();
    mFailure = kNoFailure;
    mError.clear();
    mLine = 0;
    mColumn = 0;
    if (data.size() > mMaxBytes)
        return fail(kTooLarge, QStringLiteral("the document is larger than %1 bytes").arg(mMaxBytes));
    QTextCodec* codec = codecFor(data);
    if (!codec)
        return fail(kUnknownEncoding,
                    QStringLiteral("the document's encoding \"%1\" is unknown").arg(QString::fromLatin1(declaredEncoding(data))));
    const QString text = codec->toUnicode(data);

    // No format of the program declares entities; the parser would expand
    // every reference to one without bound. Every declaration, general or
    // parameter, internal or external, begins with these characters.
    const int declaration = text.indexOf(QLatin1String("<!ENTITY"));
    if (declaration >= 0) {
        const int line = text.leftRef(declaration).count(QLatin1Char('\n')) + 1;
        const int column = declaration - (text.lastIndexOf(QLatin1Char('\n'), declaration) + 1) + 1;
        return fail(kDeclaresEntities, QStringLiteral("the document declares entities, which are not read"), line,
                    column);
    }

    QString message;
    int line = 0;
    int column = 0;
    if (!document->setContent(text, false, &message, &line, &column)) {
        *document = QDomDocument();
        return fail(kNotWellFormed, message, line, column);
    }
    return true;
}
