#pragma once

// Measures a description box with hashtags as it is drawn: the contrast of
// its words and of a tag against the pixels behind them.

#include <HashHighlighterEx.h>
#include <HashTextEdit.h>
#include <MwContrast.h>

#include <QCoreApplication>

namespace MwTest
{
struct DescriptionLook
{
    TextContrast words;
    TextContrast tag;
};

inline DescriptionLook measureDescription(HashTextEdit* edit, const QString& lookName)
{
    edit->setFocus();
    const QString text = QStringLiteral("Ride along #loam today");
    edit->setPlainText(text);
    QCoreApplication::processEvents();
    const int hash = text.indexOf(QLatin1Char('#'));
    DescriptionLook look;
    look.words = measureText(grabTextRange(edit, 0, hash - 1));
    look.tag = measureText(grabTextRange(edit, hash, text.indexOf(QLatin1String(" today"))), 3,
                           HashHighlighterEx::kTagColor);
    qInfo("%s: words %s, tag %s", qPrintable(lookName), qPrintable(look.words.describe()),
          qPrintable(look.tag.describe()));
    saveLook(edit, lookName);
    return look;
}
} // namespace MwTest
