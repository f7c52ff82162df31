#pragma once

#include <QColor>
#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class SideTabBar;

class Ui_TabMatrixWidget
{
public:
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* mBackgroundFrame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* mCornerLabel = nullptr;
    QFrame* mTopTabContainerFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* mSideTabContainerFrame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* mStackedWidgetContainer = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QStackedWidget* mStackedWidget = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// Frames one page stack with a row of top tabs above it and a column of side
// tabs to its left. The matrix never turns the stack's pages itself: it
// reports tab changes and its owner picks the page. Its look comes from three
// highlight frames behind the selected top tab, the selected side tab and the
// content area, and from the style sheets under ":/TabMatrix/".
class VTabMatrixWidget : public QWidget
{
    Q_OBJECT

public:
    VTabMatrixWidget(QWidget* parent, const QColor& fillColour);
    ~VTabMatrixWidget() override;

    // Puts a new transparent matrix where the stack sits in its parent's box
    // layout and moves the stack into it. Null, with nothing moved, when the
    // stack has no parent widget or does not sit in a box layout of it.
    static VTabMatrixWidget* createFromExistingStackedWidget(QStackedWidget* stack);

    QTabBar* topTabBar() const { return mTopTabBar; }
    SideTabBar* sideTabBar() const { return mSideTabBar; }
    QStackedWidget* stackedWidget() const { return mCurrentStack; }

    // The matrix owns the stack from now on; the previous one is deleted.
    void setStackedWidget(QStackedWidget* stack);

    void showTopTabs(bool show);
    void showSideTabs(bool show, bool showTabs);

    void getBackgroundRects(QRect& content, QRect& selectedTopTab, QRect& selectedSideTab) const;
    void moveBackgroundFrames();

    // Width of the widget the owner places at the right side of each top tab.
    int mTopTabButtonWidth = 0;

    Ui_TabMatrixWidget ui;

signals:
    void topTabChanged(int index);
    void sideTabChanged(int index);
    void sideTabChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void handleTopTabChanged(int index);
    void handleSideTabChanged(int index);

private:
    QFrame* mTabContentBackgroundFrame = nullptr;
    QFrame* mSelectedTopTabBackgroundFrame = nullptr;
    QFrame* mSelectedSideTabBackgroundFrame = nullptr;
    QTabBar* mTopTabBar = nullptr;
    SideTabBar* mSideTabBar = nullptr;
    QSpacerItem* mLeadingSpacer = nullptr;
    QColor mFillColour;
    QStackedWidget* mCurrentStack = nullptr;
};
