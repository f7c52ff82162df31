// The byte-length validator of the camera name and the tick scale.

#include "TickWidget.h"
#include "Utf8Validator.h"

#include <MwTestSupport.h>

#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{
// Any pixel that differs from this white was painted by the scale.
const QRgb kBackground = qRgb(255, 255, 255);

// Renders a TickWidget offscreen into a white image, so the pixel tests need no shown window. The
// labels go straight into mLabels, and ticks is the number of ticks between neighbouring labels.
QImage renderScale(const QStringList& labels, int ticks, int width, int height)
{
    TickWidget scale(nullptr);
    scale.mLabels = labels;
    scale.setTickCountBetweenLabels(ticks);
    scale.resize(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBackground);
    // Only DrawChildren is passed, not DrawWindowBackground, so the widget's background is not
    // filled and untouched pixels stay white.
    scale.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns of one pixel row that hold the colour.
QList<int> columnsOf(const QImage& image, int y, QRgb colour, int from, int to)
{
    QList<int> columns;
    for (int x = from; x <= to; ++x)
    {
        if (image.pixel(x, y) == colour)
            columns << x;
    }
    return columns;
}
} // namespace

class TestValidatorTickScale : public QObject
{
    Q_OBJECT

private slots:
    // The limit is 20 UTF-8 bytes. For example, 10 two-byte characters make 20 bytes and pass,
    // while 11 make 22 and fail. Six three-byte characters plus "ab" make 20 and pass. CR, LF, tab
    // and DEL are refused at any length.
    void byteLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const QString twoByte = QStringLiteral("\u00e9");
        QTest::newRow("20 ascii") << QString(20, QLatin1Char('a')) << true;
        QTest::newRow("21 ascii") << QString(21, QLatin1Char('a')) << false;
        QTest::newRow("10 two-byte") << twoByte.repeated(10) << true;
        QTest::newRow("11 two-byte") << twoByte.repeated(11) << false;
        QTest::newRow("6 three-byte and 2 ascii") << QStringLiteral("\u65e5").repeated(6) + "ab" << true;
        QTest::newRow("7 three-byte") << QStringLiteral("\u65e5").repeated(7) << false;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("carriage return") << QStringLiteral("Cam\rX") << false;
        QTest::newRow("line feed") << QStringLiteral("Cam\nX") << false;
        QTest::newRow("tab") << QStringLiteral("Cam\tX") << false;
        QTest::newRow("delete") << QStringLiteral("Cam\x7f") << false;
        QTest::newRow("blank and punctuation") << QStringLiteral("My Cam #1 (x)") << true;
    }

    void byteLimit()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        Utf8Validator validator(20, nullptr);
        QString input = text;
        int pos = 3;
        const QValidator::State state = validator.validate(input, pos);
        // The result is either Acceptable or Invalid, never Intermediate. The input and the cursor
        // position come back unchanged.
        QCOMPARE(state, accepted ? QValidator::Acceptable : QValidator::Invalid);
        QCOMPARE(input, text);
        QCOMPARE(pos, 3);
    }

    // Keys past the limit are dropped: 25 x's leave 20. Twelve ü's, at two bytes each, stop at 10,
    // which is 20 bytes.
    void typingStopsAtTheLimit()
    {
        QLineEdit edit;
        edit.setValidator(new Utf8Validator(20, &edit));
        QTest::keyClicks(&edit, QString(25, QLatin1Char('x')));
        QCOMPARE(edit.text(), QString(20, QLatin1Char('x')));
        edit.clear();
        for (int i = 0; i < 12; ++i)
        {
            // A key press that carries text inserts that character even with Key_unknown.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00fc"));
            QApplication::sendEvent(&edit, &press);
        }
        QCOMPARE(edit.text(), QStringLiteral("\u00fc").repeated(10));
    }

    void pastingRefusedTextLeavesTheName_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("too long") << QStringLiteral("0123456789abc");
        QTest::newRow("carriage return") << QStringLiteral("a\rb");
        QTest::newRow("line feed") << QStringLiteral("a\nb");
        QTest::newRow("tab") << QStringLiteral("a\tb");
    }

    // "Camera one" is 10 bytes, and "0123456789abc" is 13 more, which exceeds 20. Both paste() and
    // insert() refuse it. A valid "!" still goes in afterwards, which shows the edit is not stuck.
    void pastingRefusedTextLeavesTheName()
    {
        QFETCH(QString, pasted);
        QLineEdit edit;
        edit.setValidator(new Utf8Validator(20, &edit));
        edit.setText(QStringLiteral("Camera one"));
        QApplication::clipboard()->setText(pasted);
        // Moves the cursor to the end without selecting, so the paste appends instead of replacing
        // text.
        edit.end(false);
        edit.paste();
        QCOMPARE(edit.text(), QStringLiteral("Camera one"));
        edit.insert(pasted);
        QCOMPARE(edit.text(), QStringLiteral("Camera one"));
        edit.insert(QStringLiteral("!"));
        QCOMPARE(edit.text(), QStringLiteral("Camera one!"));
    }

    // Labels -4, 0 and 4 with 3 ticks between each pair, over 200 px. The ticks fall in steps of
    // 26 px: dark at 26, 52 and 78 to the left of the middle label, light at 130, 156 and 182 to
    // the right.
    void exposureScaleTicksAndMiddleLabel()
    {
        const int height = 30;
        const QImage image = renderScale({"-4", "0", "4"}, 3, 200, height);
        const QRgb dark = TickWidget::kDarkColour.rgb();
        const QRgb light = TickWidget::kLightColour.rgb();
        // Rows clear of the labels: just below the top and just above the tick ends.
        for (int y : {height - 7, 5})
        {
            QCOMPARE(columnsOf(image, y, dark, 16, 184), (QList<int>{26, 52, 78}));
            QCOMPARE(columnsOf(image, y, light, 16, 184), (QList<int>{130, 156, 182}));
        }
        // Nothing below the ticks' ends.
        QCOMPARE(columnsOf(image, height - 5, dark, 16, 184), QList<int>());
        QCOMPARE(columnsOf(image, height - 5, light, 16, 184), QList<int>());
        // The middle label "0" lies between the third and fourth ticks and ends at 103.
        int right = -1;
        int left = 1000;
        // Scans the band between the third and fourth ticks for the extent of the "0". The right
        // edge is accepted anywhere from 96 to 103, because glyph widths vary with the font.
        for (int y = 6; y < height - 7; ++y)
        {
            for (int x = 80; x < 129; ++x)
            {
                if (image.pixel(x, y) != kBackground)
                {
                    right = qMax(right, x);
                    left = qMin(left, x);
                }
            }
        }
        QVERIFY2(right >= 96 && right <= 103, qPrintable(QString::number(right)));
        QVERIFY(left > 80);
    }

    // With zero ticks, only the two end labels are painted: "1" within the first 40 px and "255"
    // from x 150 on. No dark pixel appears at row 20.
    void endLabelsOnlyWithoutTicks()
    {
        const QImage image = renderScale({"1", "255"}, 0, 200, 30);
        const QRgb dark = TickWidget::kDarkColour.rgb();
        bool leftDrawn = false;
        bool rightDrawn = false;
        for (int y = 0; y < 30; ++y)
        {
            for (int x = 0; x < 200; ++x)
            {
                if (image.pixel(x, y) == kBackground)
                    continue;
                QVERIFY2(x < 40 || x >= 150, qPrintable(QStringLiteral("paint at %1,%2").arg(x).arg(y)));
                (x < 40 ? leftDrawn : rightDrawn) = true;
            }
        }
        QVERIFY(leftDrawn && rightDrawn);
        QVERIFY(columnsOf(image, 20, dark, 0, 199).isEmpty());
    }

    void fewerThanTwoLabelsPaintNothing_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one") << QStringList{"0"};
    }

    // With fewer than two labels, the render equals a blank white image pixel for pixel.
    void fewerThanTwoLabelsPaintNothing()
    {
        QFETCH(QStringList, labels);
        QImage blank(200, 30, QImage::Format_RGB32);
        blank.fill(kBackground);
        QCOMPARE(renderScale(labels, 3, 200, 30), blank);
    }
};

MW_TEST_MAIN(TestValidatorTickScale)
#include "tst_validatortickscale.moc"
