/*
 * Checks ToolBar and CustomStyle. ToolBar's factory methods make tool buttons and push buttons
 * parented to the bar; the bar keeps a fixed height, icon size and layout, and its buttons stay a
 * fixed size when the window grows. getChildren appends the bar's tool buttons before its push
 * buttons. CustomStyle paints a selected branch indicator as a brand-coloured bar as wide as the
 * list, paints nothing for the other elements tested, and uses the windows style as its base.
 */
#include <CameraConstants.h>
#include <CustomStyle.h>
#include <MwTestSupport.h>
#include <ToolBar.h>

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

class TestToolBarStyle : public QObject
{
    Q_OBJECT

private slots:
    void barShape()
    {
        QWidget view;
        auto* layout = new QVBoxLayout(&view);
        auto* bar = new ToolBar(&view);
        layout->addStretch();
        // The stretch above puts the bar at the bottom, where any extra height in the window would
        // reach it unless its size is held.
        layout->addWidget(bar);
        QToolButton* button = bar->makeToolButton(QStringLiteral("myTrashButton"), QStringLiteral("Move to Trash"),
                                                  QStringLiteral("Trash"), false);
        QCOMPARE(button->parentWidget(), static_cast<QWidget*>(bar));
        // Making a button only parents it; the bar gains an action only through addWidget.
        QVERIFY(!bar->actions().size());
        bar->addWidget(button);
        // Arguments are name, text, icon padding, tooltip and enabled, as pushButtonText shows;
        // here it is padded and enabled.
        bar->addWidget(bar->makePushButton(QStringLiteral("mPostOnlineButton"), QStringLiteral("Share"), true,
                                           QString(), true));
        view.resize(800, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // These numbers are the bar's own settings, checked after a real layout pass on an exposed
        // window.
        QCOMPARE(bar->height(), 55);
        QVERIFY(!bar->isMovable());
        QCOMPARE(bar->iconSize(), QSize(24, 24));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(bar->layout()->spacing(), 3);
        QCOMPARE(bar->layout()->contentsMargins(), QMargins(5, 5, 5, 5));

        QCOMPARE(button->size(), QSize(34, 36));
        QCOMPARE(button->objectName(), QStringLiteral("myTrashButton"));
        QCOMPARE(button->text(), QStringLiteral("Trash"));
        QCOMPARE(button->toolTip(), QStringLiteral("Move to Trash"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // A taller bar layout does not stretch it either.
        view.resize(1200, 700);
        // Lets the layout apply the new size before the sizes are read again.
        QApplication::processEvents();
        QCOMPARE(button->size(), QSize(34, 36));
        QCOMPARE(bar->height(), 55);
    }

    void pushButtonText_data()
    {
        QTest::addColumn<bool>("pad");
        QTest::addColumn<QString>("text");
        // With padding, five spaces go before the text to leave room for an icon.
        QTest::newRow("padded for the icon") << true << "     Share";
        QTest::newRow("plain") << false << "Share";
    }

    void pushButtonText()
    {
        QFETCH(bool, pad);
        QFETCH(QString, text);
        // With no parent, the stack bar owns the buttons it makes as children and deletes them.
        ToolBar bar(nullptr);
        QPushButton* button =
            bar.makePushButton(QStringLiteral("mShareButton"), QStringLiteral("Share"), pad, QStringLiteral("Tip"), false);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->objectName(), QStringLiteral("mShareButton"));
        QCOMPARE(button->toolTip(), QStringLiteral("Tip"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->parentWidget(), static_cast<QWidget*>(&bar));
    }

    void childrenToolButtonsFirst()
    {
        ToolBar bar(nullptr);
        QPushButton* push = bar.makePushButton(QStringLiteral("push"), QStringLiteral("P"), false, QString(), true);
        QToolButton* first = bar.makeToolButton(QStringLiteral("first"), QString(), QString(), true);
        QToolButton* second = bar.makeToolButton(QStringLiteral("second"), QString(), QString(), true);
        bar.addWidget(push);
        bar.addWidget(second);
        bar.addWidget(first);
        QWidget other;
        // out starts with one entry, which shows that getChildren appends to the list rather than
        // replacing it.
        QList<QWidget*> out{&other};
        // Tool buttons first, whatever the order of making; each kind in the
        // bar's child order, which follows the adding.
        bar.getChildren(out);
        QCOMPARE(out, (QList<QWidget*>{&other, second, first, push}));
        // A second call appends the same three again.
        bar.getChildren(out);
        QCOMPARE(out, (QList<QWidget*>{&other, second, first, push, second, first, push}));
    }

    void selectedRowIsABrandBar_data()
    {
        QTest::addColumn<int>("element");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("selected branch") << int(QStyle::PE_IndicatorBranch) << true << true;
        QTest::newRow("unselected branch") << int(QStyle::PE_IndicatorBranch) << false << false;
        QTest::newRow("selected item background") << int(QStyle::PE_PanelItemViewRow) << true << false;
        QTest::newRow("focus frame") << int(QStyle::PE_FrameFocusRect) << true << false;
    }

    void selectedRowIsABrandBar()
    {
        QFETCH(int, element);
        QFETCH(bool, selected);
        QFETCH(bool, drawn);
        CustomStyle style;
        QWidget list;
        list.resize(120, 300);
        QImage image(200, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOption option;
        // The option rectangle starts at 10,5; the list widget is 120 wide, which sets the bar's
        // width, not the option's 20.
        option.rect = QRect(10, 5, 20, 18);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        {
            QPainter painter(&image);
            painter.setPen(Qt::black);
            // Black is set so the check below shows that drawPrimitive leaves the painter's pen as
            // it found it.
            style.drawPrimitive(QStyle::PrimitiveElement(element), &option, &painter, &list);
            // The painter's own pen is left as it was.
            QCOMPARE(painter.pen().color(), QColor(Qt::black));
        }
        const QRgb brand = TRAVLEN_COLOR.rgb();
        const QRgb white = QColor(Qt::white).rgb();
        if (!drawn) {
            QImage blank(image.size(), image.format());
            blank.fill(Qt::white);
            // The whole image must still equal a plain white one, so nothing at all was painted.
            QCOMPARE(image, blank);
            return;
        }
        // From the option's left and top edges, as wide as the list, 25 rows.
        QCOMPARE(image.pixel(10, 5), brand);
        // The bar's last column is 10 + 120 - 1 = 129 and its last row is 5 + 25 - 1 = 29; the
        // white pixels at x 130 and 9 and at y 4 and 30 lie one step past each edge.
        QCOMPARE(image.pixel(129, 29), brand);
        QCOMPARE(image.pixel(60, 17), brand);
        QCOMPARE(image.pixel(130, 17), white);
        QCOMPARE(image.pixel(9, 17), white);
        QCOMPARE(image.pixel(60, 4), white);
        QCOMPARE(image.pixel(60, 30), white);
    }

    void styleOverWindows()
    {
        CustomStyle style;
        QVERIFY(style.baseStyle());
        // The base style's object name is lowercased before comparing.
        QCOMPARE(style.baseStyle()->objectName().toLower(), QStringLiteral("windows"));
    }
};

MW_TEST_MAIN(TestToolBarStyle)
#include "tst_toolbarstyle.moc"
