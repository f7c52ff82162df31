#pragma once

#include <QString>
#include <QXmlStreamReader>

// Reads the video id from the Atom entry the site answers an upload with:
// the part of the self link after "uploads/".
class YouTubeFeedParser : public QXmlStreamReader
{
public:
    explicit YouTubeFeedParser(const QString& text);

    // True when the text was read without error.
    bool read();
    QString getVideoId() const { return mVideoId; }

private:
    void readEntry();

    QString mVideoId;
};
