#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// Reads an XML file of the program's own formats (side-cars, update
// descriptions, session scripts) into a DOM document, refusing what none of
// these formats needs and what lets a small file take unbounded memory and
// time: a document larger than the size limit, and a document that declares
// entities (the DOM parser expands every reference to an internal entity
// anew, so a few kilobytes of references become gigabytes).
//
// The bytes are decoded once (byte order mark, else the encoding named in
// the XML declaration, else UTF-8) and that same text is checked and parsed.
// No namespace processing.
class VXmlDocumentReader
{
public:
    enum Failure_t
    {
        kNoFailure,
        kCannotOpen,
        kTooLarge,
        kUnknownEncoding,
        kDeclaresEntities,
        kNotWellFormed
    };

    static constexpr qint64 kDefaultMaxBytes = 16 * 1024 * 1024;

    explicit VXmlDocumentReader(qint64 maxBytes = kDefaultMaxBytes) : mMaxBytes(maxBytes) {}

    // True with the document filled; false with the document left empty and
    // the failure, its message and (for a parse error or a declaration) its
    // line and column set. A file over the limit is not read.
    bool readFile(const QString& path, QDomDocument* document);
    bool readData(const QByteArray& data, QDomDocument* document);

    qint64 maxBytes() const { return mMaxBytes; }
    Failure_t failure() const { return mFailure; }
    QString errorString() const { return mError; }
    int errorLine() const { return mLine; }
    int errorColumn() const { return mColumn; }

private:
    bool fail(Failure_t failure, const QString& message, int line = 0, int column = 0);

    qint64 mMaxBytes;
    Failure_t mFailure = kNoFailure;
    QString mError;
    int mLine = 0;
    int mColumn = 0;
};
