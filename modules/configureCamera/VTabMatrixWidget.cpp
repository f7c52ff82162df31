/*
 * Builds a two-by-two grid of corner label, top tab row, side tab column and page area, then
 * places a QTabBar and a SideTabBar into it and forwards their changes as signals. Three plain
 * frames, children of the matrix made before the grid, are moved by moveBackgroundFrames to sit
 * behind the page area and the two selected tabs; that runs on resize, show and every tab change,
 * so the highlights follow the selection. The page stack can be swapped for one taken from
 * elsewhere, and the matrix then owns it.
 */
#include "VTabMatrixWidget.h"

#include "ConfigureCameraResources.h"
#include "SideTabBar.h"

#include <VStringUtils.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabBar>

void Ui_TabMatrixWidget::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("TabMatrixWidget"));
    // Zero margins on the outer grid so the background frame fills the form.
    gridLayout_2 = new QGridLayout(form);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 0, 0, 0);

    mBackgroundFrame = new QFrame(form);
    mBackgroundFrame->setObjectName(QStringLiteral("mBackgroundFrame"));
    mBackgroundFrame->setFrameShape(QFrame::StyledPanel);
    mBackgroundFrame->setFrameShadow(QFrame::Raised);
    gridLayout = new QGridLayout(mBackgroundFrame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(1, 1, 0, 0);

    mCornerLabel = new QLabel(mBackgroundFrame);
    mCornerLabel->setObjectName(QStringLiteral("mCornerLabel"));
    // Row 0 holds the corner label and the top tab row, row 1 the side tab column and the page
    // area; showTopTabs and showSideTabs hide whole cells.
    gridLayout->addWidget(mCornerLabel, 0, 0);

    mTopTabContainerFrame = new QFrame(mBackgroundFrame);
    mTopTabContainerFrame->setObjectName(QStringLiteral("mTopTabContainerFrame"));
    mTopTabContainerFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The VTabMatrixWidget constructor raises this to 52.
    mTopTabContainerFrame->setMinimumHeight(36);
    mTopTabContainerFrame->setFrameShape(QFrame::StyledPanel);
    mTopTabContainerFrame->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(mTopTabContainerFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(mTopTabContainerFrame, 0, 1);

    mSideTabContainerFrame = new QFrame(mBackgroundFrame);
    mSideTabContainerFrame->setObjectName(QStringLiteral("mSideTabContainerFrame"));
    mSideTabContainerFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The VTabMatrixWidget constructor lowers this to 130.
    mSideTabContainerFrame->setMinimumWidth(140);
    mSideTabContainerFrame->setFrameShape(QFrame::StyledPanel);
    mSideTabContainerFrame->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(mSideTabContainerFrame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(mSideTabContainerFrame, 1, 0);

    mStackedWidgetContainer = new QFrame(mBackgroundFrame);
    mStackedWidgetContainer->setObjectName(QStringLiteral("mStackedWidgetContainer"));
    mStackedWidgetContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_2 = new QVBoxLayout(mStackedWidgetContainer);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(10, 10, 10, 10);
    mStackedWidget = new QStackedWidget(mStackedWidgetContainer);
    mStackedWidget->setObjectName(QStringLiteral("mStackedWidget"));
    verticalLayout_2->addWidget(mStackedWidget);
    gridLayout->addWidget(mStackedWidgetContainer, 1, 1);

    gridLayout_2->addWidget(mBackgroundFrame, 0, 0);
    retranslateUi(form);
}

void Ui_TabMatrixWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("TabMatrixWidget", "Form"));
    // The corner stays blank; only its visibility is changed later.
    mCornerLabel->setText(QString());
}

namespace
{
QFrame* makeHighlightFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

// The box layout, under root, that holds the widget directly.
QBoxLayout* boxLayoutHolding(QLayout* root, QWidget* widget, int& index)
{
    // Searches depth first through nested layouts; index receives the widget's position in the
    // layout that holds it directly.
    if (!root)
        return nullptr;
    // When the widget sits directly in a layout that is not a box layout, this is null and the
    // search ends with null, though index has already been written.
    auto* box = qobject_cast<QBoxLayout*>(root);
    const int at = root->indexOf(widget);
    if (at >= 0)
    {
        index = at;
        return box;
    }
    for (int i = 0; i < root->count(); ++i)
    {
        if (QLayout* child = root->itemAt(i)->layout())
        {
            if (QBoxLayout* found = boxLayoutHolding(child, widget, index))
                return found;
        }
    }
    return nullptr;
}
} // namespace

VTabMatrixWidget::VTabMatrixWidget(QWidget* parent, const QColor& fillColour)
    : QWidget(parent)
    , mFillColour(fillColour)
{
    // Runs before any ":/TabMatrix/" style sheet is read below.
    mwInitConfigureCameraResources();
    mTopTabButtonWidth = 0;
    // Made before the form so that they lie beneath all of its widgets.
    mTabContentBackgroundFrame = makeHighlightFrame(this, "mTabContentBackgroundFrame");
    mSelectedTopTabBackgroundFrame = makeHighlightFrame(this, "mSelectedTopTabBackgroundFrame");
    mSelectedSideTabBackgroundFrame = makeHighlightFrame(this, "mSelectedSideTabBackgroundFrame");

    ui.setupUi(this);
    // Until setStackedWidget is called, the form's own stack is the current one.
    mCurrentStack = ui.mStackedWidget;
    setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/TabMatrix/tabMatrixStylesheet.qss")));

    ui.mTopTabContainerFrame->setMinimumHeight(52);
    mTopTabBar = new QTabBar(ui.mTopTabContainerFrame);
    mTopTabBar->setObjectName(QStringLiteral("mTopTabBar"));
    mTopTabBar->setDrawBase(false);
    mTopTabBar->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/TabMatrix/topbarStylesheet.qss")));
    // Fixed 15-pixel gap before the top tabs; showSideTabs takes it out of the row and puts it
    // back at the front, which is why the matrix keeps a pointer to it.
    mLeadingSpacer = new QSpacerItem(15, 5, QSizePolicy::Fixed, QSizePolicy::Preferred);
    ui.horizontalLayout->addItem(mLeadingSpacer);
    ui.horizontalLayout->addWidget(mTopTabBar);
    ui.horizontalLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));

    ui.mSideTabContainerFrame->setMinimumWidth(130);
    mSideTabBar = new SideTabBar(ui.mSideTabContainerFrame);
    mSideTabBar->setObjectName(QStringLiteral("mSideTabBar"));
    mSideTabBar->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/TabMatrix/sidebarStylesheet.qss")));
    ui.verticalLayout->addWidget(mSideTabBar);

    // Tab changes go through handlers that move the highlight frames first; the side bar emits the
    // index before the name, so the frames have moved by the time the name is forwarded.
    connect(mTopTabBar, &QTabBar::currentChanged, this, &VTabMatrixWidget::handleTopTabChanged);
    connect(mSideTabBar, qOverload<int>(&SideTabBar::currentChanged), this, &VTabMatrixWidget::handleSideTabChanged);
    connect(mSideTabBar, qOverload<const QString&>(&SideTabBar::currentChanged), this,
            qOverload<const QString&>(&VTabMatrixWidget::sideTabChanged));
}

VTabMatrixWidget::~VTabMatrixWidget()
{
    // The leading spacer is ours while it is out of the top row's layout.
    if (ui.horizontalLayout->indexOf(mLeadingSpacer) < 0)
        delete mLeadingSpacer;
}

VTabMatrixWidget* VTabMatrixWidget::createFromExistingStackedWidget(QStackedWidget* stack)
{
    // Nothing is created when the stack is null or has no parent widget.
    if (!stack)
        return nullptr;
    QWidget* parent = stack->parentWidget();
    if (!parent)
        return nullptr;
    int index = -1;
    QBoxLayout* layout = boxLayoutHolding(parent->layout(), stack, index);
    if (!layout)
        return nullptr;
    // Transparent fill, so the parent's background shows through outside the highlight frames.
    auto* matrix = new VTabMatrixWidget(parent, Qt::transparent);
    // Inserted at the stack's index, which pushes the stack one place on; removing the stack then
    // leaves the matrix exactly where the stack was.
    layout->insertWidget(index, matrix, 0);
    layout->removeWidget(stack);
    // Reparents the stack into the matrix; the matrix's own empty stack is deleted.
    matrix->setStackedWidget(stack);
    return matrix;
}

void VTabMatrixWidget::setStackedWidget(QStackedWidget* stack)
{
    // Passing the current stack again would delete it below, so it is ignored.
    if (!stack || stack == mCurrentStack)
        return;
    // The first call deletes the form's own stack; later calls delete the stack given before.
    delete mCurrentStack;
    stack->setParent(ui.mStackedWidgetContainer);
    ui.verticalLayout_2->addWidget(stack);
    ui.verticalLayout_2->update();
    if (stack->layout())
        stack->layout()->update();
    // Shown explicitly, as changing a widget's parent leaves it hidden.
    stack->show();
    mCurrentStack = stack;
}

void VTabMatrixWidget::showTopTabs(bool show)
{
    ui.mTopTabContainerFrame->setVisible(show);
    mSelectedTopTabBackgroundFrame->setVisible(show);
    // The corner cell is shown only when both the top row and the side column are.
    ui.mCornerLabel->setVisible(show && ui.mSideTabContainerFrame->isVisible());
}

void VTabMatrixWidget::showSideTabs(bool show, bool showTabs)
{
    ui.mSideTabContainerFrame->setVisible(show);
    if (show)
    {
        ui.mCornerLabel->setVisible(ui.mTopTabContainerFrame->isVisible());
        // showTabs false hides just the buttons, keeping the column as an empty strip.
        mSideTabBar->showTabs(showTabs);
    }
    else
    {
        ui.mCornerLabel->hide();
    }
    // The side highlight follows showTabs even when the column itself is hidden.
    mSelectedSideTabBackgroundFrame->setVisible(showTabs);
    if (auto* row = qobject_cast<QHBoxLayout*>(ui.mTopTabContainerFrame->layout()))
    {
        const bool present = row->indexOf(mLeadingSpacer) >= 0;
        // The spacer indents the top tabs only while side tab buttons are shown; removeItem leaves
        // it unowned, which the destructor covers.
        if (showTabs && !present)
            row->insertItem(0, mLeadingSpacer);
        else if (!showTabs && present)
            row->removeItem(mLeadingSpacer);
        row->invalidate();
    }
}

void VTabMatrixWidget::getBackgroundRects(QRect& content, QRect& selectedTopTab, QRect& selectedSideTab) const
{
    QWidget* container = ui.mStackedWidgetContainer;
    // All three rectangles are in the matrix's own coordinates, as the highlight frames are its
    // direct children.
    content = QRect(container->mapTo(this, QPoint(0, 0)), container->size());

    selectedTopTab = QRect();
    const int top = mTopTabBar->currentIndex();
    if (top >= 0)
    {
        QRect rect = mTopTabBar->tabRect(top);
        rect.moveTopLeft(mTopTabBar->mapTo(this, rect.topLeft()));
        // Widened by the owner's per-tab widget less 20; e.g. a tab from x 100 to 199 with
        // mTopTabButtonWidth 30 ends at 209.
        rect.setRight(rect.right() + mTopTabButtonWidth - 20);
        rect.setTop(2);
        // Runs from y 2 down two pixels into the page area, e.g. to 62 when the content starts at
        // 60, overlapping the content highlight.
        rect.setBottom(content.top() + 2);
        selectedTopTab = rect;
    }

    selectedSideTab = QRect();
    const int side = mSideTabBar->currentIndex();
    if (side >= 0)
    {
        QRect rect = mSideTabBar->tabRect(side);
        // A null rect means the current index names no button; the side highlight is then left
        // out.
        if (!rect.isNull())
        {
            rect.moveTopLeft(mSideTabBar->mapTo(this, rect.topLeft()));
            rect.setLeft(1);
            // Spans from x 1 to one pixel into the page area.
            rect.setRight(content.left() + 1);
            selectedSideTab = rect;
        }
    }
}

void VTabMatrixWidget::moveBackgroundFrames()
{
    QRect content, top, side;
    getBackgroundRects(content, top, side);
    // An invalid rectangle leaves that frame where it was, so with no selected tab its highlight
    // keeps its last place.
    if (content.isValid())
        mTabContentBackgroundFrame->setGeometry(content);
    if (top.isValid())
        mSelectedTopTabBackgroundFrame->setGeometry(top);
    if (side.isValid())
        mSelectedSideTabBackgroundFrame->setGeometry(side);
}

void VTabMatrixWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole matrix, beneath its children, with the colour given at construction.
    painter.fillRect(rect(), mFillColour);
}

void VTabMatrixWidget::resizeEvent(QResizeEvent*)
{
    moveBackgroundFrames();
}

void VTabMatrixWidget::showEvent(QShowEvent*)
{
    moveBackgroundFrames();
}

void VTabMatrixWidget::handleTopTabChanged(int index)
{
    moveBackgroundFrames();
    // Frames are moved before the signal, so slots find them in place; update() then repaints the
    // fill.
    emit topTabChanged(index);
    update();
}

void VTabMatrixWidget::handleSideTabChanged(int index)
{
    moveBackgroundFrames();
    emit sideTabChanged(index);
    update();
}
