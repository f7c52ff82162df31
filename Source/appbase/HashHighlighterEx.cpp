/*
 * Colours each match of a regular expression in every text block the document rehighlights, with
 * one fixed foreground format built in the constructor.
 */
#include "HashHighlighterEx.h"

#include <QTextDocument>

const QColor HashHighlighterEx::kTagColor(109, 120, 0, 255);

HashHighlighterEx::HashHighlighterEx(const QString& pattern, QTextDocument* document)
    : QSyntaxHighlighter(document), mPattern(pattern, Qt::CaseSensitive, QRegExp::RegExp)
{
    mTagFormat.setForeground(kTagColor);
}

void HashHighlighterEx::highlightBlock(const QString& text)
{
    int index = mPattern.indexIn(text);
    while (index >= 0) {
        const int length = mPattern.matchedLength();
        if (length <= 0)
            break;  // a pattern that matches nothing would never move on
        setFormat(index, length, mTagFormat);
        // The search resumes after the match, so matches never overlap.
        index = mPattern.indexIn(text, index + length);
    }
}
