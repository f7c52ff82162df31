/*
 * Scans an Atom entry and takes the video id from the entry's self link. The text must have entry
 * as its root element, and readEntry() looks only at that entry's direct children.
 */
#include "YouTubeFeedParser.h"

#include <QStringList>

YouTubeFeedParser::YouTubeFeedParser(const QString& text) : QXmlStreamReader(text) {}

bool YouTubeFeedParser::read()
{
    while (!atEnd()) {
        readNext();
        if (!isStartElement())
            continue;
        // Any other start element here, such as a feed element wrapping entries, raises an error.
        // The reader's atEnd() then holds, so read() returns false.
        if (name() == QLatin1String("entry"))
            readEntry();
        else
            raiseError(QStringLiteral("The XMLStream is not a valid YouTube Feed"));
    }
    return !hasError();
}

void YouTubeFeedParser::readEntry()
{
    while (readNextStartElement()) {
        if (name() == QLatin1String("link")) {
            const QXmlStreamAttributes attributes = this->attributes();
            if (attributes.value(QLatin1String("rel")) == QLatin1String("self")) {
                const QStringList pieces =
                    attributes.value(QLatin1String("href")).toString().split(QStringLiteral("uploads/"));
                // For an href ending in "uploads/abc" the id is "abc". A link without "uploads/"
                // gives an empty id.
                mVideoId = pieces.value(1);
            }
        }
        // Skipping each child whole means a link nested deeper is never looked at.
        skipCurrentElement();
    }
}
