#pragma once

#include <QRegExp>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Colours every match of a pattern (the hashtag pattern of HashTextEdit)
// in a dark shade of the brand green, paragraph by paragraph: a match never spans two
// paragraphs. The document owns the highlighter.
class HashHighlighterEx : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // The colour of a tag: RGB 109, 120, 0, the brand green (198, 219, 0)
    // darkened to read on the editors' white.
    static const QColor kTagColor;

    HashHighlighterEx(const QString& pattern, QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    QRegExp mPattern;
    QTextCharFormat mTagFormat;
};
