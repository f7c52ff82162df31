// The tab matrix around a page stack and its side tab column.

#include "SideTabBar.h"
#include "VTabMatrixWidget.h"

#include <MwTestSupport.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace
{
QList<QPushButton*> buttonsInLayoutOrder(SideTabBar& bar)
{
    QList<QPushButton*> buttons;
    for (int i = 0; i < bar.layout()->count(); ++i)
    {
        if (auto* button = qobject_cast<QPushButton*>(bar.layout()->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Returns the id the button has in its button group. The value -2 marks a button with no group at
// all, which keeps it apart from the -1 that QButtonGroup::id gives for a button the group does
// not hold.
int buttonGroupId(QPushButton* button)
{
    QButtonGroup* group = button->group();
    return group ? group->id(button) : -2;
}

// Both signals of a side bar, recorded in the order they came.
struct SideSignals
{
    // Each emission adds one entry: an index as a decimal string, or a name as it is. This lets a
    // test check both the values and that the int signal came before the string signal.
    QStringList events;
    explicit SideSignals(SideTabBar& bar)
    {
        // qOverload picks one of the two currentChanged overloads. The lambdas capture this, so a
        // SideSignals must not be destroyed while its bar can still emit.
        QObject::connect(&bar, qOverload<int>(&SideTabBar::currentChanged),
                         [this](int index) { events << QString::number(index); });
        QObject::connect(&bar, qOverload<const QString&>(&SideTabBar::currentChanged),
                         [this](const QString& name) { events << name; });
    }
};
} // namespace

class TestTabMatrix : public QObject
{
    Q_OBJECT

private slots:
    // The first addTab makes index 0 current and checks its button without emitting either signal.
    // Each addTab answers the new tab's index, here 0, 1 and 2 in turn.
    void addedTabsStartAtTheFirstSilently()
    {
        SideTabBar bar(nullptr);
        SideSignals spy(bar);
        QCOMPARE(bar.currentIndex(), -1);
        QCOMPARE(bar.addTab("a", "A"), 0);
        QCOMPARE(bar.addTab("b", "B"), 1);
        QCOMPARE(bar.addTab("c", "C"), 2);
        QCOMPARE(bar.count(), 3);
        QCOMPARE(bar.currentIndex(), 0);
        const auto buttons = buttonsInLayoutOrder(bar);
        QCOMPARE(buttons.size(), 3);
        QVERIFY(buttons[0]->isChecked());
        QVERIFY(!buttons[1]->isChecked() && !buttons[2]->isChecked());
        QVERIFY(spy.events.isEmpty());
    }

    // Each row gives the index passed to insertTab, the position the tab should land at, and the
    // object names in layout order afterwards. With two tabs present, both 99 and -5 land at
    // position 2, so an out-of-range index appends.
    void insertPositionsAndIds_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("far past the end") << 99 << 2 << QStringList{"a", "b", "new"};
        QTest::newRow("negative") << -5 << 2 << QStringList{"a", "b", "new"};
        QTest::newRow("at the end") << 2 << 2 << QStringList{"a", "b", "new"};
        QTest::newRow("front") << 0 << 0 << QStringList{"new", "a", "b"};
        QTest::newRow("middle") << 1 << 1 << QStringList{"a", "new", "b"};
    }

    void insertPositionsAndIds()
    {
        QFETCH(int, index);
        QFETCH(int, position);
        QFETCH(QStringList, order);
        SideTabBar bar(nullptr);
        bar.addTab("a", "A");
        bar.addTab("b", "B");
        // insertTab answers the position the tab actually took, not the index it was asked for.
        QCOMPARE(bar.insertTab("new", index, "New"), position);
        const auto buttons = buttonsInLayoutOrder(bar);
        QStringList names;
        for (int i = 0; i < buttons.size(); ++i)
        {
            names << buttons[i]->objectName();
            // Group ids are renumbered to match layout positions. For example, inserting at 1
            // moves "b" from id 1 to id 2.
            QCOMPARE(buttonGroupId(buttons[i]), i);
        }
        QCOMPARE(names, order);
        QCOMPARE(bar.namedTabIndex("new"), position);
        QCOMPARE(bar.tabText(position), QStringLiteral("New"));
    }

    // A tab text with a line break gets a style sheet with padding-top 8px. Single-line text
    // leaves the sheet empty.
    void tallTextGetsTheTallSheet()
    {
        SideTabBar bar(nullptr);
        bar.addTab("one", "One line");
        bar.addTab("two", "Two\nlines");
        const auto buttons = buttonsInLayoutOrder(bar);
        QVERIFY(buttons[0]->styleSheet().isEmpty());
        QVERIFY(buttons[1]->styleSheet().contains("padding-top: 8px"));
    }

    // Selecting by name emits the index and then the name. Choosing the same tab again emits both
    // again, so an unchanged selection by name is not suppressed.
    void namedSelectionEmitsIndexThenNameEveryTime()
    {
        SideTabBar bar(nullptr);
        bar.addTab("globalCameraSettingsTab", "Camera");
        bar.addTab("videoSettingsTab", "Video");
        SideSignals spy(bar);
        bar.setCurrentNamedTab("videoSettingsTab");
        QCOMPARE(spy.events, (QStringList{"1", "videoSettingsTab"}));
        bar.setCurrentNamedTab("videoSettingsTab");
        QCOMPARE(spy.events, (QStringList{"1", "videoSettingsTab", "1", "videoSettingsTab"}));
        QCOMPARE(bar.currentIndex(), 1);
    }

    // The bar must be shown before the simulated mouse click. The click checks only that button
    // and emits the same index-then-name pair as a selection by name.
    void clickChecksOnlyThatTab()
    {
        SideTabBar bar(nullptr);
        bar.addTab("a", "A");
        bar.addTab("b", "B");
        bar.addTab("c", "C");
        bar.show();
        SideSignals spy(bar);
        const auto buttons = buttonsInLayoutOrder(bar);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(spy.events, (QStringList{"1", "b"}));
        QVERIFY(!buttons[0]->isChecked() && buttons[1]->isChecked() && !buttons[2]->isChecked());
        QCOMPARE(bar.currentIndex(), 1);
    }

    // With two tabs, index 2, index -1 and an unknown name are all ignored. No signal is sent, the
    // current index stays 0 and the first button stays checked.
    void unknownTabChangesNothing()
    {
        SideTabBar bar(nullptr);
        bar.addTab("a", "A");
        bar.addTab("b", "B");
        SideSignals spy(bar);
        bar.setCurrentIndex(2);
        bar.setCurrentIndex(-1);
        bar.setCurrentNamedTab("missing");
        QVERIFY(spy.events.isEmpty());
        QCOMPARE(bar.currentIndex(), 0);
        QVERIFY(buttonsInLayoutOrder(bar)[0]->isChecked());
        // The by-name and out-of-range accessors do nothing and answer empty.
        bar.setTabText("missing", "x");
        bar.setTabData(7, 5);
        QCOMPARE(bar.tabText("missing"), QString());
        QVERIFY(!bar.tabData(7).isValid());
        QVERIFY(!bar.isTabEnabled("missing"));
        // An index past the last tab gives a null rect.
        QVERIFY(bar.tabRect(3).isNull());
        // By-name and by-index accessors reach the same tab: data set on "b" reads back at index
        // 1.
        bar.setTabData("b", 42);
        QCOMPARE(bar.tabData(1).toInt(), 42);
        bar.setTabVisible("b", false);
        QVERIFY(!bar.isTabVisible("b"));
        QVERIFY(bar.isTabVisible("a"));
    }

    // createFromExistingStackedWidget puts the new matrix at the stack's own index in the parent's
    // box layout, here 2, between "second" and "after". It then moves the stack into the matrix's
    // stack container.
    void wrappingTakesTheStacksPlace()
    {
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        auto* first = new QLabel("first", &parent);
        auto* second = new QLabel("second", &parent);
        auto* stack = new QStackedWidget(&parent);
        auto* after = new QLabel("after", &parent);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(stack);
        layout->addWidget(after);
        // The page is added before wrapping, so the test shows that existing pages stay with the
        // stack.
        stack->addWidget(new QLabel("page"));

        VTabMatrixWidget* matrix = VTabMatrixWidget::createFromExistingStackedWidget(stack);
        QVERIFY(matrix);
        QCOMPARE(layout->indexOf(matrix), 2);
        QCOMPARE(layout->indexOf(stack), -1);
        QCOMPARE(layout->indexOf(after), 3);
        QCOMPARE(matrix->stackedWidget(), stack);
        QVERIFY(matrix->isAncestorOf(stack));
        QCOMPARE(stack->parentWidget(), matrix->ui.mStackedWidgetContainer);
        // The container's layout holds only the adopted stack, and the stack built from the form
        // is no longer a child of the matrix.
        QCOMPARE(matrix->ui.verticalLayout_2->count(), 1);
        QVERIFY(matrix->findChild<QStackedWidget*>("mStackedWidget") == nullptr);
    }

    // Wrapping answers null for a stack with no parent, for a null pointer, and for a stack inside
    // a QGridLayout. In each case the stack keeps its parent and layout slot, and no matrix is
    // left behind as a child.
    void unwrappableStacksStayPut()
    {
        QStackedWidget orphan;
        QVERIFY(!VTabMatrixWidget::createFromExistingStackedWidget(&orphan));
        QVERIFY(!VTabMatrixWidget::createFromExistingStackedWidget(nullptr));

        QWidget parent;
        auto* grid = new QGridLayout(&parent);
        auto* stack = new QStackedWidget(&parent);
        grid->addWidget(stack, 0, 0);
        QVERIFY(!VTabMatrixWidget::createFromExistingStackedWidget(stack));
        QCOMPARE(stack->parentWidget(), &parent);
        QCOMPARE(grid->indexOf(stack), 0);
        QVERIFY(parent.findChildren<VTabMatrixWidget*>().isEmpty());
    }

    // Passing nullptr to setStackedWidget keeps the stack built from the form, still first in
    // verticalLayout_2.
    void nullStackIsIgnored()
    {
        VTabMatrixWidget matrix(nullptr, Qt::black);
        QStackedWidget* formStack = matrix.stackedWidget();
        matrix.setStackedWidget(nullptr);
        QCOMPARE(matrix.stackedWidget(), formStack);
        QCOMPARE(matrix.ui.verticalLayout_2->indexOf(formStack), 0);
    }

    void sideTabSignalsReachTheOwnerAfterTheFramesMoved()
    {
        VTabMatrixWidget matrix(nullptr, Qt::black);
        matrix.resize(600, 400);
        matrix.sideTabBar()->addTab("videoSettingsTab", "Video");
        matrix.sideTabBar()->addTab("audioSettingsTab", "Audio");
        matrix.show();
        // Frame geometry is only meaningful once the window has been exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&matrix));
        QStringList events;
        auto* sideFrame = matrix.findChild<QFrame*>("mSelectedSideTabBackgroundFrame");
        QVERIFY(sideFrame);
        // Inside the handler for sideTabChanged(int), the selected side frame already equals the
        // side rect from getBackgroundRects. This shows the frames are moved before the signal is
        // forwarded to the owner.
        connect(&matrix, qOverload<int>(&VTabMatrixWidget::sideTabChanged), this, [&](int index) {
            QRect content, top, side;
            matrix.getBackgroundRects(content, top, side);
            QCOMPARE(sideFrame->geometry(), side);
            events << QString::number(index);
        });
        connect(&matrix, qOverload<const QString&>(&VTabMatrixWidget::sideTabChanged), this,
                [&](const QString& name) { events << name; });
        QSignalSpy topSpy(&matrix, &VTabMatrixWidget::topTabChanged);
        matrix.sideTabBar()->setCurrentIndex(1);
        QCOMPARE(events, (QStringList{"1", "audioSettingsTab"}));
        // The selected side frame starts at x 1 in matrix coordinates.
        QCOMPARE(sideFrame->geometry().left(), 1);
        matrix.topTabBar()->addTab("Position 1");
        matrix.topTabBar()->addTab("Position 2");
        matrix.topTabBar()->setCurrentIndex(1);
        // QTabBar also emits currentChanged when its first tab is added, so the test checks only
        // that at least one emission came and that the last one carried 1.
        QVERIFY(topSpy.count() >= 1);
        QCOMPARE(topSpy.last().at(0).toInt(), 1);
    }

    void sideRowsAndTheLeadingSpacer()
    {
        VTabMatrixWidget matrix(nullptr, Qt::black);
        matrix.sideTabBar()->addTab("a", "A");
        matrix.topTabBar()->addTab("Position 1");
        matrix.resize(600, 400);
        matrix.show();
        QVERIFY(QTest::qWaitForWindowExposed(&matrix));
        QHBoxLayout* row = matrix.ui.horizontalLayout;
        auto* sideFrame = matrix.findChild<QFrame*>("mSelectedSideTabBackgroundFrame");
        auto* topFrame = matrix.findChild<QFrame*>("mSelectedTopTabBackgroundFrame");
        // With both tab columns showing, the row holds three items.
        QCOMPARE(row->count(), 3);

        // With the second flag false, the side container stays visible but its tabs and the
        // selected side frame are hidden, and the row drops to two items.
        matrix.showSideTabs(true, false);
        QCOMPARE(row->count(), 2);
        QVERIFY(!matrix.sideTabBar()->isTabVisible(0));
        QVERIFY(!sideFrame->isVisible());
        QVERIFY(matrix.ui.mSideTabContainerFrame->isVisible());

        matrix.showSideTabs(true, true);
        // Calling this twice still leaves three items, so the 15 px leading spacer is never added
        // twice. The spacer always comes first, before the top tab bar.
        matrix.showSideTabs(true, true);
        QCOMPARE(row->count(), 3);
        QVERIFY(row->itemAt(0)->spacerItem());
        QCOMPARE(row->itemAt(0)->sizeHint().width(), 15);
        QCOMPARE(row->itemAt(1)->widget(), static_cast<QWidget*>(matrix.topTabBar()));
        QVERIFY(matrix.sideTabBar()->isTabVisible(0));
        QVERIFY(sideFrame->isVisible());
        QVERIFY(matrix.ui.mCornerLabel->isVisible());

        // Hiding the top tabs hides their container, the selected top frame and the corner label.
        // The check at the end shows the corner label is also hidden when the side tabs are
        // hidden.
        matrix.showTopTabs(false);
        QVERIFY(!matrix.ui.mTopTabContainerFrame->isVisible());
        QVERIFY(!topFrame->isVisible());
        QVERIFY(!matrix.ui.mCornerLabel->isVisible());

        matrix.showTopTabs(true);
        matrix.showSideTabs(false, false);
        QVERIFY(!matrix.ui.mSideTabContainerFrame->isVisible());
        QVERIFY(!matrix.ui.mCornerLabel->isVisible());
        QCOMPARE(row->count(), 2);
    }

    // Two cases only. With mTopTabButtonWidth 20, the selected top frame ends at the tab's right
    // edge. With 0, it ends 20 px short of that edge.
    void selectedTopTabFrameFollowsTheButtonWidth_data()
    {
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<int>("shortOfTheTab");
        QTest::newRow("icons beside the tabs") << 20 << 0;
        QTest::newRow("no icons") << 0 << 20;
    }

    void selectedTopTabFrameFollowsTheButtonWidth()
    {
        QFETCH(int, buttonWidth);
        QFETCH(int, shortOfTheTab);
        VTabMatrixWidget matrix(nullptr, Qt::black);
        matrix.mTopTabButtonWidth = buttonWidth;
        matrix.topTabBar()->addTab("Position 1");
        matrix.topTabBar()->addTab("Position 2");
        matrix.sideTabBar()->addTab("a", "A");
        matrix.resize(700, 400);
        matrix.show();
        QVERIFY(QTest::qWaitForWindowExposed(&matrix));
        matrix.topTabBar()->setCurrentIndex(1);
        auto* topFrame = matrix.findChild<QFrame*>("mSelectedTopTabBackgroundFrame");
        const QRect tab = matrix.topTabBar()->tabRect(1);
        // The tab corners are mapped into matrix coordinates so they can be compared with the
        // frame, which is a child of the matrix.
        const QPoint tabRight = matrix.topTabBar()->mapTo(&matrix, tab.topRight());
        const QPoint tabLeft = matrix.topTabBar()->mapTo(&matrix, tab.topLeft());
        QCOMPARE(topFrame->geometry().right(), tabRight.x() - shortOfTheTab);
        QCOMPARE(topFrame->geometry().left(), tabLeft.x());
        // The frame starts at y 2 and ends 2 px below the top of the content container, so it
        // overlaps the content background.
        QCOMPARE(topFrame->geometry().top(), 2);
        const QPoint content = matrix.ui.mStackedWidgetContainer->mapTo(&matrix, QPoint(0, 0));
        QCOMPARE(topFrame->geometry().bottom(), content.y() + 2);
        auto* contentFrame = matrix.findChild<QFrame*>("mTabContentBackgroundFrame");
        // The content frame covers exactly the area of the stack container.
        QCOMPARE(contentFrame->geometry(),
                 QRect(content, matrix.ui.mStackedWidgetContainer->size()));
    }
};

MW_TEST_MAIN(TestTabMatrix)
#include "tst_tabmatrix.moc"
