/*
 * A multi-step dialog that shows one page at a time in a stacked widget, above a progress label
 * that lists the step names. Pages are added with addPage before startWizard, which counts them,
 * shows the first and runs the dialog modally. Back and Next move mCurrentIndex, emit a signal,
 * show the new page, then refresh which buttons are visible. Finish and Cancel pass through the
 * commitChanges and cancelChanges hooks. A busy-wait helper watches the action buttons; while it
 * is busy the navigation handlers do nothing, and Cancel ends the wait instead.
 */
#include "VWizardDialog.h"

#include "VWizardPage.h"
#include "VWizardProgressLabel.h"
#include "ui_WizardDialog.h"

#include <QsLog.h>
#include <VBusyWait.h>
#include <VModalResponder.h>

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

VWizardDialog::VWizardDialog(SubViewType_t type, QWidget* parent)
    : QDialog(parent), VSubView(type), mUi(new Ui_WizardDialog), mBusyWait(new VBusyWait(this))
{
    mUi->setupUi(this);
    // A click, the space bar on a focused button and Return on the default
    // button all end in clicked(); a press that slides off the button and
    // is released elsewhere does not.
    connect(mUi->mWizardOkButton, &QPushButton::clicked, this, &VWizardDialog::onFinishButtonClicked);
    connect(mUi->mWizardBackButton, &QPushButton::clicked, this, &VWizardDialog::onBackButtonClicked);
    connect(mUi->mWizardNextButton, &QPushButton::clicked, this, &VWizardDialog::onNextButtonClicked);
    connect(mUi->mWizardCancelButton, &QPushButton::clicked, this, &VWizardDialog::onCancelButtonClicked);
    connect(mUi->mWizardExitButton, &QPushButton::clicked, this, &VWizardDialog::onCancelButtonClicked);
    connect(mUi->mWizardExtraButton, &QPushButton::clicked, this, &VWizardDialog::onExtraButtonClicked);
    // Cancel and Exit are not registered with the busy wait; onCancelButtonClicked handles them
    // during a wait.
    for (QWidget* action : {static_cast<QWidget*>(mUi->mWizardOkButton), static_cast<QWidget*>(mUi->mWizardBackButton),
                            static_cast<QWidget*>(mUi->mWizardNextButton),
                            static_cast<QWidget*>(mUi->mWizardExtraButton)})
        mBusyWait->addActionWidget(action);
    // Cancel shows by default; setUseExitButton swaps it for Exit.
    mUi->mWizardExitButton->hide();
    mUi->mWizardCancelButton->show();
    mUi->mWizardExtraButton->hide();
}

VWizardDialog::~VWizardDialog()
{
    QLOG_TRACE() << "VWizardDialog::~VWizardDialog()";
    delete mUi;
}

void VWizardDialog::addPage(QWidget* page, const QString& stepName)
{
    if (!page)
        return;
    // A null page returns above before a step name is added, which keeps mStepNames aligned index
    // for index with the stacked pages.
    mUi->mWizardStackedWidget->addWidget(page);
    // A plain widget has no such signal; the page is added all the same.
    if (page->metaObject()->indexOfSignal("pageFinished()") >= 0)
        connect(page, SIGNAL(pageFinished()), this, SLOT(handlePageFinished()));
    mStepNames.append(stepName);
    mUi->mProgressLabel->setStepsText(mStepNames, mFinishText);
}

int VWizardDialog::startWizard()
{
    // mPageCount is set only here, so a page added after the start is not counted by isLastPage;
    // Next also checks the live stack count.
    mPageCount = mUi->mWizardStackedWidget->count();
    showPage(0);
    updateButtonVisiblity();
    // Accepted maps to 1; rejection or any other result maps to 0.
    return VModalResponder::exec(*this) == QDialog::Accepted ? 1 : 0;
}

QString VWizardDialog::pageDescription(int index) const
{
    return index >= 0 && index < mStepNames.size() ? mStepNames.at(index) : QString();
}

VWizardPage* VWizardDialog::currentPageWidget() const
{
    return qobject_cast<VWizardPage*>(mUi->mWizardStackedWidget->currentWidget());
}

// A width of -1 leaves the button's size limits alone; any other value fixes the button to exactly
// that width.
static void setButtonText(QPushButton* button, const QString& text, int width)
{
    button->setText(text);
    if (width != -1) {
        button->setMinimumWidth(width);
        button->setMaximumWidth(width);
    }
}

void VWizardDialog::setNextButtonText(const QString& text, int width)
{
    setButtonText(mUi->mWizardNextButton, text, width);
}

void VWizardDialog::setFinishButtonText(const QString& text, int width)
{
    setButtonText(mUi->mWizardOkButton, text, width);
}

void VWizardDialog::setFinishProgressText(const QString& text)
{
    mFinishText = text;
    mUi->mProgressLabel->setStepsText(mStepNames, mFinishText);
}

void VWizardDialog::setUseExitButton()
{
    mUseExitButton = true;
    mUi->mWizardExitButton->show();
    mUi->mWizardCancelButton->hide();
}

void VWizardDialog::setShowProgessBar(bool show)
{
    mUi->mWizardProgressFrame->setVisible(show);
}

void VWizardDialog::setShowBackButton(bool show)
{
    mShowBackButton = show;
    mUi->mWizardBackButton->setVisible(show);
}

// Equal minimum and maximum sizes keep the user from resizing the window.
void VWizardDialog::setWizardWindowSize(int width, int height)
{
    setMinimumSize(width, height);
    setMaximumSize(width, height);
    resize(width, height);
}

void VWizardDialog::handlePageFinished() {}

// Returning false keeps the dialog open on Finish; true lets it accept.
bool VWizardDialog::commitChanges()
{
    return true;
}

bool VWizardDialog::cancelChanges()
{
    return true;
}

void VWizardDialog::showEvent(QShowEvent* event)
{
    // Example: a parent at (100,50) of size 800×600 and a 400×300 dialog give a move to (300,200).
    QDialog::showEvent(event);
    QRect area;
    if (QWidget* parent = parentWidget()) {
        // A parent inside a window has its geometry relative to that window.
        area = parent->isWindow() ? parent->geometry() : QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    } else {
        // Falls back to the primary screen when the window has no native handle yet.
        QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
        if (screen)
            area = screen->availableGeometry();
    }
    if (area.isValid())
        move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
}

bool VWizardDialog::isLastPage() const
{
    // With no pages, mPageCount is 0 and the last index is -1, so page 0 never counts as last.
    return mCurrentIndex == mPageCount - 1;
}

void VWizardDialog::showPage(int index)
{
    // This does not touch the buttons; each caller follows it with updateButtonVisiblity.
    mCurrentIndex = index;
    mUi->mWizardStackedWidget->setCurrentIndex(index);
    mUi->mProgressLabel->setCurrentStep(index);
}

void VWizardDialog::updateButtonVisiblity()
{
    const bool last = isLastPage();
    mUi->mWizardOkButton->setVisible(last);
    mUi->mWizardNextButton->setVisible(!last);
    if (mUseExitButton)
        mUi->mWizardExitButton->setVisible(!last);
    // Back shows only after the first page, and only if setShowBackButton has allowed it.
    mUi->mWizardBackButton->setVisible(mShowBackButton && mCurrentIndex > 0);
    VWizardPage* page = currentPageWidget();
    const QString extraText = page ? page->extraButtonText() : QString();
    // The label is set only for non-empty text, so an empty text hides the button and leaves its
    // previous label in place.
    if (!extraText.isEmpty())
        mUi->mWizardExtraButton->setText(extraText);
    mUi->mWizardExtraButton->setVisible(!extraText.isEmpty());
}

void VWizardDialog::done(int result)
{
    // When takeDone returns true, the dialog is not closed here.
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

void VWizardDialog::onCancelButtonClicked()
{
    // During a wait Cancel means cancel: the hook is not asked.
    if (mBusyWait->isBusy()) {
        mBusyWait->cancel();
        return;
    }
    if (cancelChanges())
        reject();
}

void VWizardDialog::onFinishButtonClicked()
{
    if (mBusyWait->isBusy())
        return;
    if (commitChanges())
        accept();
}

void VWizardDialog::onBackButtonClicked()
{
    if (mCurrentIndex <= 0 || mBusyWait->isBusy())
        return;
    // The index changes before the signal, so a handler reading the dialog's state sees the page
    // being entered.
    mCurrentIndex -= 1;
    emit returningToPage(mCurrentIndex);
    showPage(mCurrentIndex);
    updateButtonVisiblity();
}

void VWizardDialog::onNextButtonClicked()
{
    // Both the counted last page and the live stack count stop Next, so it never moves past the
    // final page.
    if (isLastPage() || mCurrentIndex + 1 >= mUi->mWizardStackedWidget->count() || mBusyWait->isBusy())
        return;
    mCurrentIndex += 1;
    emit advancingToPage(mCurrentIndex);
    showPage(mCurrentIndex);
    updateButtonVisiblity();
}

void VWizardDialog::onExtraButtonClicked()
{
    if (mBusyWait->isBusy())
        return;
    // Only a VWizardPage can answer Extra; a plain widget never shows the button, because
    // updateButtonVisiblity gives it empty text.
    if (VWizardPage* page = currentPageWidget())
        page->extraButtonClicked();
}
