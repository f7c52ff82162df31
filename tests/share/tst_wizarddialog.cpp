// The wizard dialog: its buttons page by page, the commit and cancel hooks,
// a hook that waits and the user's cancel meanwhile, buttons that act on a
// click only, its sizes and placement, the modal run through the responder,
// and the step bar's layout and painting.

#include <MwDuringWait.h>
#include <MwTestSupport.h>
#include <VBusyWait.h>
#include <VModalResponder.h>
#include <VWizardDialog.h>
#include <VWizardPage.h>
#include <VWizardProgressLabel.h>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

namespace
{
// Parallel to kButtonObjects: the same index names the same button. The order here is the row
// order that visibleButtons reports.
const char* const kButtonNames[] = {"Back", "Exit", "Extra", "Finish", "Next", "Cancel"};
const char* const kButtonObjects[] = {"mWizardBackButton", "mWizardExitButton", "mWizardExtraButton",
                                      "mWizardOkButton",   "mWizardNextButton", "mWizardCancelButton"};

// A name not in the list gives nullptr. The loop bound of 6 is the length of both arrays.
QPushButton* button(QWidget& dialog, const QString& name)
{
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(kButtonNames[i]))
            return dialog.findChild<QPushButton*>(QLatin1String(kButtonObjects[i]));
    }
    return nullptr;
}

// The names of the buttons the user sees, in row order.
QString visibleButtons(QWidget& dialog)
{
    // Joined with single spaces, for example "Back Finish Cancel". Each listed name must resolve
    // to a button, or the isVisible call dereferences null.
    QStringList shown;
    for (const char* name : kButtonNames) {
        if (button(dialog, QLatin1String(name))->isVisible())
            shown << QLatin1String(name);
    }
    return shown.join(QLatin1Char(' '));
}

// Fails the test for a missing or hidden button, so a click can never reach a button the user
// could not see. QVERIFY returns only from this helper, and the caller carries on.
void click(QWidget& dialog, const QString& name)
{
    QPushButton* target = button(dialog, name);
    QVERIFY(target);
    QVERIFY2(target->isVisible(), qPrintable(name));
    QTest::mouseClick(target, Qt::LeftButton);
}

class TestPage : public VWizardPage
{
public:
    // With no extra text the page offers no extra button, as extraButtonFollowsTheCurrentPage
    // checks on its plain page.
    explicit TestPage(const QString& extraText = QString()) : mExtraText(extraText) {}
    QString extraButtonText() override { return mExtraText; }
    void extraButtonClicked() override { ++mExtraClicks; }
    void initPage() override { ++mInitCalls; }
    bool commitChanges() override
    {
        ++mCommitCalls;
        return true;
    }
    bool cancelChanges() override
    {
        ++mCancelCalls;
        return true;
    }

    QString mExtraText;
    int mExtraClicks = 0;
    int mInitCalls = 0;
    int mCommitCalls = 0;
    int mCancelCalls = 0;
};

// A wizard whose hooks answer as told and count their calls.
class TestWizard : public VWizardDialog
{
public:
    // Always the first-time-experience type, which formAsBuilt reads back through type().
    explicit TestWizard(QWidget* parent = nullptr) : VWizardDialog(SubViewFirstTimeExperienceWizard, parent) {}

    // Returns whatever the test set, so refusingHooksKeepTheWizardOpen can refuse first and accept
    // later.
    bool commitChanges() override
    {
        ++mCommitCalls;
        return mCommitAnswer;
    }
    bool cancelChanges() override
    {
        ++mCancelCalls;
        return mCancelAnswer;
    }
    // Counts the pages' pageFinished signals that reach the wizard.
    void handlePageFinished() override { ++mPageFinishedCalls; }

    bool mCommitAnswer = true;
    bool mCancelAnswer = true;
    int mCommitCalls = 0;
    int mCancelCalls = 0;
    int mPageFinishedCalls = 0;
};

// A wizard whose Finish waits, as a web sign-in does, until the wait is
// finished or the user cancels it; only a finished wait commits.
class WaitingWizard : public VWizardDialog
{
public:
    WaitingWizard() : VWizardDialog(SubViewShareWizard)
    {
        // busyWait() is both sender and context, so the counter lives exactly as long as the wait
        // object.
        QObject::connect(busyWait(), &VBusyWait::cancelRequested, busyWait(), [this] { ++mAborts; });
    }

    // mCommitCalls counts every entry, while mCommitted counts only a wait that finished. A Scope
    // that does not start, as for a second press during the wait, refuses at once. exec() returns
    // when the wait is finished or cancelled, and only the finished case commits.
    bool commitChanges() override
    {
        ++mCommitCalls;
        VBusyWait::Scope busy(busyWait());
        if (!busy.started())
            return false;
        busyWait()->exec();
        if (busy.cancelled())
            return false;
        ++mCommitted;
        return true;
    }
    bool cancelChanges() override
    {
        ++mCancelCalls;
        return true;
    }

    int mCommitCalls = 0;
    int mCommitted = 0;
    int mCancelCalls = 0;
    int mAborts = 0;
};

// Runs the wizard's modal start with the dialog shown for drive, which
// clicks and checks as a user would; the run's answer is the dialog's
// result once drive is done.
int runWizard(VWizardDialog& wizard, const std::function<void(VWizardDialog&)>& drive)
{
    // Replaces the modal run. The dialog is shown, waited for until exposed, handed to drive, and
    // then answered with its result. If it is still visible it answers -1, and if it never became
    // exposed it answers -2.
    VModalResponder::setResponder([&](const VModalResponder::Request& request) {
        auto* dialog = qobject_cast<VWizardDialog*>(request.dialog);
        if (!dialog)
            return int(QDialog::Rejected);
        // Clears any earlier result, so a stale accept cannot be mistaken for one made by drive.
        dialog->setResult(-1);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return -2;
        drive(*dialog);
        return dialog->isVisible() ? -1 : dialog->result();
    });
    const int answer = wizard.startWizard();
    // Cleared even when a check inside drive failed, since a failing check returns only from the
    // lambda; cleanup() clears again after each test.
    VModalResponder::clearResponder();
    return answer;
}

int stackIndex(QWidget& dialog)
{
    // -1 while the stack holds no page, as in formAsBuilt.
    return dialog.findChild<QStackedWidget*>(QStringLiteral("mWizardStackedWidget"))->currentIndex();
}

// A step bar that records what it draws, in order.
class RecordingBar : public VWizardProgressLabel
{
public:
    struct Draw
    {
        QString what;
        QRect rect;
    };
    QList<Draw> mDraws;

    QStringList sequence() const
    {
        QStringList names;
        for (const Draw& draw : mDraws)
            names << draw.what;
        return names;
    }

protected:
    void drawPiece(QPainter& painter, Piece_t piece, const QRect& target) override
    {
        // Indexed by the Piece_t value, so this order must stay that of the enum.
        static const char* const names[] = {"leftActive",  "leftInactive",   "bodyActive",     "bodyInactive",
                                            "rightCap",    "separatorLeft",  "separatorRight", "separatorNone"};
        mDraws.append({QLatin1String(names[piece]), target});
        VWizardProgressLabel::drawPiece(painter, piece, target);
    }
    void drawStepText(QPainter& painter, int step, int x) override
    {
        // Only the text's x is recorded; its width and height are left zero.
        mDraws.append({QStringLiteral("text%1").arg(step), QRect(x, 0, 0, 0)});
        VWizardProgressLabel::drawStepText(painter, step, x);
    }
    void drawFinishText(QPainter& painter, const QRect& rect) override
    {
        mDraws.append({QStringLiteral("finish"), rect});
        VWizardProgressLabel::drawFinishText(painter, rect);
    }
};

const int kBarTextFlags = int(Qt::AlignLeft) | int(Qt::AlignVCenter) | int(Qt::TextSingleLine);

// Measures with a Helvetica font against the bar's own rect and flags, giving the widths the bar's
// layout is compared with.
int barTextWidth(const QWidget& bar, const QString& text)
{
    return QFontMetrics(QFont(QStringLiteral("Helvetica")), const_cast<QWidget*>(&bar))
        .boundingRect(bar.rect(), kBarTextFlags, text)
        .width();
}
} // namespace

class TestWizardDialog : public QObject
{
    Q_OBJECT

private slots:
    // A responder left by a failed test could otherwise answer the next test's modal run.
    void cleanup() { VModalResponder::clearResponder(); }

    void formAsBuilt()
    {
        TestWizard wizard;
        QCOMPARE(wizard.objectName(), QStringLiteral("WizardDialog"));
        QCOMPARE(wizard.type(), SubViewFirstTimeExperienceWizard);
        QVERIFY(wizard.isQDialogExtended());
        QCOMPARE(wizard.widget(), static_cast<QWidget*>(&wizard));
        // The width is fixed at 462, while the height may range from 640 to 693.
        QCOMPARE(wizard.minimumSize(), QSize(462, 640));
        QCOMPARE(wizard.maximumSize(), QSize(462, 693));
        // No page is added, so the stack has no current page.
        QCOMPARE(stackIndex(wizard), -1);
        QVERIFY(button(wizard, QStringLiteral("Next"))->isDefault());
        QVERIFY(!button(wizard, QStringLiteral("Exit"))->autoDefault());
        QVERIFY(!button(wizard, QStringLiteral("Cancel"))->autoDefault());
        QCOMPARE(button(wizard, QStringLiteral("Finish"))->text(), QStringLiteral("Finish"));
        QVERIFY(wizard.findChild<VWizardProgressLabel*>(QStringLiteral("mProgressLabel")));
    }

    // The buttons shown on each page while the user walks forward (by clicks
    // and by Return on the default button) and back again.
    void buttonsPageByPage_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("useExit");
        QTest::addColumn<bool>("showBack");
        QTest::addColumn<QStringList>("shown");  // one entry a page

        // Each entry lists one page's visible buttons in row order. The exit style swaps Cancel
        // for Exit, Exit is not shown on the last page, and Back appears only from the second page
        // when showBack is set.
        QTest::newRow("one page") << 1 << false << true << QStringList{"Finish Cancel"};
        QTest::newRow("one page, exit style") << 1 << true << true << QStringList{"Finish"};
        QTest::newRow("three pages, exit style, back")
            << 3 << true << true << QStringList{"Exit Next", "Back Exit Next", "Back Finish"};
        QTest::newRow("three pages, exit style, no back")
            << 3 << true << false << QStringList{"Exit Next", "Exit Next", "Finish"};
        QTest::newRow("two pages, cancel style")
            << 2 << false << true << QStringList{"Next Cancel", "Back Finish Cancel"};
    }
    void buttonsPageByPage()
    {
        QFETCH(int, pages);
        QFETCH(bool, useExit);
        QFETCH(bool, showBack);
        QFETCH(QStringList, shown);

        TestWizard wizard;
        for (int i = 0; i < pages; ++i)
            wizard.addPage(new TestPage, QStringLiteral("Step %1").arg(i + 1));
        if (useExit)
            wizard.setUseExitButton();
        wizard.setShowBackButton(showBack);
        QSignalSpy advancing(&wizard, &VWizardDialog::advancingToPage);
        QSignalSpy returning(&wizard, &VWizardDialog::returningToPage);

        // Even pages advance by clicking Next and odd pages by Return, which works because Next is
        // the default button.
        const int answer = runWizard(wizard, [&](VWizardDialog& dialog) {
            for (int page = 0; page < pages; ++page) {
                QCOMPARE(stackIndex(dialog), page);
                QCOMPARE(visibleButtons(dialog), shown.at(page));
                if (page + 1 == pages)
                    break;
                if (page % 2 == 0)
                    click(dialog, QStringLiteral("Next"));
                else
                    QTest::keyClick(&dialog, Qt::Key_Return);
                // The signal fires once per step, with the index of the page being entered.
                QCOMPARE(advancing.size(), page + 1);
                QCOMPARE(advancing.last().at(0).toInt(), page + 1);
            }
            // Walks back to the first page checking each page's buttons, then forward again, so
            // Finish is pressed from the last page either way.
            if (showBack) {
                for (int page = pages - 1; page > 0; --page) {
                    click(dialog, QStringLiteral("Back"));
                    QCOMPARE(returning.last().at(0).toInt(), page - 1);
                    QCOMPARE(visibleButtons(dialog), shown.at(page - 1));
                }
                for (int page = 0; page + 1 < pages; ++page)
                    click(dialog, QStringLiteral("Next"));
            }
            QCOMPARE(dialog.findChild<VWizardProgressLabel*>()->currentStep(), pages - 1);
            click(dialog, QStringLiteral("Finish"));
        });
        QCOMPARE(answer, 1);
        QCOMPARE(wizard.mCommitCalls, 1);
        QCOMPARE(wizard.mCancelCalls, 0);
        // The framework asks its pages nothing: the concrete wizard does.
        for (TestPage* page : wizard.findChildren<TestPage*>()) {
            QCOMPARE(page->mCommitCalls, 0);
            QCOMPARE(page->mInitCalls, 0);
        }
    }

    void extraButtonFollowsTheCurrentPage()
    {
        TestWizard wizard;
        auto* help = new TestPage(QStringLiteral("Help me"));
        auto* plain = new TestPage;
        auto* more = new TestPage(QStringLiteral("More"));
        wizard.addPage(help, QStringLiteral("Help"));
        wizard.addPage(plain, QStringLiteral("Plain"));
        // A plain QWidget page: currentPageWidget() is then null and no extra button is shown.
        wizard.addPage(new QWidget, QStringLiteral("Widget"));
        wizard.addPage(more, QStringLiteral("More"));
        runWizard(wizard, [&](VWizardDialog& dialog) {
            QPushButton* extra = button(dialog, QStringLiteral("Extra"));
            QVERIFY(extra->isVisible());
            QCOMPARE(extra->text(), QStringLiteral("Help me"));
            click(dialog, QStringLiteral("Extra"));
            // The extra button calls only the current page's hook and does not change page.
            QCOMPARE(help->mExtraClicks, 1);
            QCOMPARE(stackIndex(dialog), 0);

            click(dialog, QStringLiteral("Next"));
            QVERIFY(!extra->isVisible());
            QCOMPARE(dialog.currentPageWidget(), plain);

            click(dialog, QStringLiteral("Next"));
            QVERIFY(!extra->isVisible());
            QVERIFY(!dialog.currentPageWidget());

            click(dialog, QStringLiteral("Next"));
            QVERIFY(extra->isVisible());
            QCOMPARE(extra->text(), QStringLiteral("More"));
            click(dialog, QStringLiteral("Extra"));
            QCOMPARE(more->mExtraClicks, 1);
            QCOMPARE(help->mExtraClicks, 1);
            dialog.reject();
        });
    }

    void backOnFirstAndNextOnLastDoNothing()
    {
        TestWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.addPage(new TestPage, QStringLiteral("Two"));
        QSignalSpy advancing(&wizard, &VWizardDialog::advancingToPage);
        QSignalSpy returning(&wizard, &VWizardDialog::returningToPage);
        runWizard(wizard, [&](VWizardDialog& dialog) {
            auto* bar = dialog.findChild<VWizardProgressLabel*>();
            // The buttons are hidden there, so their slots are called directly.
            QVERIFY(QMetaObject::invokeMethod(&dialog, "onBackButtonClicked"));
            QCOMPARE(stackIndex(dialog), 0);
            QCOMPARE(dialog.currentPageIndex(), 0);
            QCOMPARE(returning.size(), 0);

            click(dialog, QStringLiteral("Next"));
            QCOMPARE(advancing.size(), 1);
            // A second advance on the last page changes neither the stack, the step bar nor the
            // signal count, and the wizard stays open.
            QVERIFY(QMetaObject::invokeMethod(&dialog, "onNextButtonClicked"));
            QCOMPARE(stackIndex(dialog), 1);
            QCOMPARE(bar->currentStep(), 1);
            QCOMPARE(advancing.size(), 1);
            QVERIFY(dialog.isVisible());
            dialog.reject();
        });
    }

    void pageFinishedReachesTheWizard()
    {
        TestWizard wizard;
        auto* page = new TestPage;
        wizard.addPage(page, QStringLiteral("One"));
        // Emitted before the wizard runs: the signal reaches the wizard's hook as soon as the page
        // is added.
        emit page->pageFinished();
        QCOMPARE(wizard.mPageFinishedCalls, 1);
        QCOMPARE(wizard.pageDescription(0), QStringLiteral("One"));
        // Out-of-range indices, above or below, give an empty description.
        QCOMPARE(wizard.pageDescription(1), QString());
        QCOMPARE(wizard.pageDescription(-1), QString());
    }

    void refusingHooksKeepTheWizardOpen_data()
    {
        QTest::addColumn<bool>("useExit");
        QTest::addColumn<QString>("closer");
        QTest::newRow("finish") << false << QStringLiteral("Finish");
        QTest::newRow("cancel") << false << QStringLiteral("Cancel");
        QTest::newRow("exit") << true << QStringLiteral("Exit");
    }
    void refusingHooksKeepTheWizardOpen()
    {
        QFETCH(bool, useExit);
        QFETCH(QString, closer);
        // Finish is only shown on the last page, so the Finish row walks two pages forward, while
        // Cancel and Exit are pressed from the second page.
        const bool finishing = closer == QLatin1String("Finish");
        TestWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.addPage(new TestPage, QStringLiteral("Two"));
        wizard.addPage(new TestPage, QStringLiteral("Three"));
        if (useExit)
            wizard.setUseExitButton();
        wizard.mCommitAnswer = false;
        wizard.mCancelAnswer = false;
        const int answer = runWizard(wizard, [&](VWizardDialog& dialog) {
            click(dialog, QStringLiteral("Next"));
            if (finishing)
                click(dialog, QStringLiteral("Next"));
            const int page = stackIndex(dialog);
            // With both hooks refusing, the wizard stays open on the same page. After the answers
            // are switched, the same button closes it, so the hook in use is called twice.
            click(dialog, closer);
            QVERIFY(dialog.isVisible());
            QCOMPARE(stackIndex(dialog), page);
            QCOMPARE(dialog.currentPageIndex(), page);
            wizard.mCommitAnswer = true;
            wizard.mCancelAnswer = true;
            click(dialog, closer);
            QVERIFY(!dialog.isVisible());
        });
        // 1 for an accepted finish and 0 for a cancel or exit.
        QCOMPARE(answer, finishing ? 1 : 0);
        QCOMPARE(wizard.mCommitCalls, finishing ? 2 : 0);
        QCOMPARE(wizard.mCancelCalls, finishing ? 0 : 2);
    }

    void escapeRejectsWithoutCancelHook()
    {
        TestWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.mCancelAnswer = false;
        // Escape rejects with 0 without asking the cancel hook, even though this hook would
        // refuse.
        const int answer = runWizard(wizard, [](VWizardDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        QCOMPARE(answer, 0);
        QCOMPARE(wizard.mCancelCalls, 0);
        QCOMPARE(wizard.mCommitCalls, 0);
    }

    // While Finish waits the wizard is busy; the user's Cancel, Escape or
    // close end the wait and the wizard with 0, and the hook commits nothing.
    void userEndsTheWait_data()
    {
        QTest::addColumn<int>("how"); // -1: the wait is answered
        // The user-end rows come from the support library, and a -1 row is added for a wait
        // finished normally.
        MwTest::addUserEndRows("the wait");
        QTest::newRow("the wait answered") << -1;
    }
    void userEndsTheWait()
    {
        QFETCH(int, how);
        WaitingWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        QPushButton* finish = button(wizard, QStringLiteral("Finish"));
        QPushButton* cancel = button(wizard, QStringLiteral("Cancel"));
        bool finishOff = false;
        bool cancelLive = false;
        bool waitCursor = false;
        int commitsAfterSecondPress = -1;
        // The first function tells when the wait is busy, and the second acts during it; acted()
        // below confirms that it ran. The checks are stored in locals and asserted after the run.
        MwTest::DuringWait during([&] { return wizard.busyWait()->isBusy(); },
                                  [&] {
                                      finishOff = !finish->isEnabled();
                                      cancelLive = cancel->isEnabled();
                                      waitCursor = wizard.cursor().shape() == Qt::WaitCursor;
                                      // A second press starts no second wait.
                                      QTest::mouseClick(finish, Qt::LeftButton);
                                      QMetaObject::invokeMethod(&wizard, "onFinishButtonClicked");
                                      commitsAfterSecondPress = wizard.mCommitCalls;
                                      // Either the wait is finished, which commits, or the user
                                      // ends it in the way the row names.
                                      if (how < 0)
                                          wizard.busyWait()->finish();
                                      else
                                          MwTest::endByUser(&wizard, cancel, how);
                                  });
        const int answer =
            runWizard(wizard, [](VWizardDialog& dialog) { click(dialog, QStringLiteral("Finish")); });
        QVERIFY(during.acted());
        QVERIFY(finishOff);
        QVERIFY(cancelLive);
        QVERIFY(waitCursor);
        QCOMPARE(commitsAfterSecondPress, 1);
        QCOMPARE(answer, how < 0 ? 1 : 0);
        QCOMPARE(wizard.mCommitted, how < 0 ? 1 : 0);
        // The abort counter rises only when the user ended the wait.
        QCOMPARE(wizard.mAborts, how < 0 ? 0 : 1);
        // A cancel during the wait does not ask the hook.
        QCOMPARE(wizard.mCancelCalls, 0);
        QVERIFY(!wizard.isVisible());
        // The busy state is over.
        QVERIFY(finish->isEnabled());
        QCOMPARE(wizard.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(!wizard.busyWait()->isBusy());
    }

    // A press that slides off a button and is released outside does
    // nothing; a click, the space bar on the button and Return on the
    // default button act.
    void buttonsActOnAClick()
    {
        TestWizard wizard;
        for (int i = 0; i < 3; ++i)
            wizard.addPage(new TestPage, QStringLiteral("Step %1").arg(i + 1));
        runWizard(wizard, [&](VWizardDialog& dialog) {
            QPushButton* next = button(dialog, QStringLiteral("Next"));
            // A point left of the button, outside its rect, at half its height.
            const QPoint outside(-20, next->height() / 2);
            QTest::mousePress(next, Qt::LeftButton, Qt::NoModifier, next->rect().center());
            // The move carries the held left button, so the button sees the press slide off before
            // the release.
            QMouseEvent slide(QEvent::MouseMove, outside, next->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(next, &slide);
            QTest::mouseRelease(next, Qt::LeftButton, Qt::NoModifier, outside);
            // A release outside the button does not advance.
            QCOMPARE(stackIndex(dialog), 0);

            click(dialog, QStringLiteral("Next"));
            QCOMPARE(stackIndex(dialog), 1);
            QTest::keyClick(&dialog, Qt::Key_Return);
            QCOMPARE(stackIndex(dialog), 2);
            QPushButton* finish = button(dialog, QStringLiteral("Finish"));
            finish->setFocus();
            // Space on the focused Finish accepts, so the commit runs once and the result is
            // Accepted.
            QTest::keyClick(finish, Qt::Key_Space);
        });
        QCOMPARE(wizard.mCommitCalls, 1);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    void buttonTextsAndWidths()
    {
        TestWizard wizard;
        QPushButton* finish = button(wizard, QStringLiteral("Finish"));
        QPushButton* next = button(wizard, QStringLiteral("Next"));
        const int nextMin = next->minimumWidth();
        const int nextMax = next->maximumWidth();

        // Passing -1 with the Finish text gives a fixed width of 80. Passing -1 with the Next text
        // leaves that button's widths as they were.
        wizard.setFinishButtonText(QStringLiteral("Share"), -1);
        QCOMPARE(finish->text(), QStringLiteral("Share"));
        QCOMPARE(finish->minimumWidth(), 80);
        QCOMPARE(finish->maximumWidth(), 80);
        wizard.setNextButtonText(QStringLiteral("Continue"), -1);
        QCOMPARE(next->text(), QStringLiteral("Continue"));
        QCOMPARE(next->minimumWidth(), nextMin);
        QCOMPARE(next->maximumWidth(), nextMax);

        // A positive width sets both the minimum and the maximum.
        wizard.setFinishButtonText(QStringLiteral("Start using the camera"), 170);
        QCOMPARE(finish->minimumWidth(), 170);
        QCOMPARE(finish->maximumWidth(), 170);
        wizard.setNextButtonText(QStringLiteral("Register"), 120);
        QCOMPARE(next->minimumWidth(), 120);
        QCOMPARE(next->maximumWidth(), 120);
    }

    void fixedWindowSize()
    {
        TestWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.setShowProgessBar(false);
        // Minimum and maximum are both set to the given size, so a later resize cannot change the
        // window.
        wizard.setWizardWindowSize(698, 520);
        QCOMPARE(wizard.minimumSize(), QSize(698, 520));
        QCOMPARE(wizard.maximumSize(), QSize(698, 520));
        QCOMPARE(wizard.size(), QSize(698, 520));
        runWizard(wizard, [](VWizardDialog& dialog) {
            QCOMPARE(dialog.size(), QSize(698, 520));
            dialog.resize(900, 700);
            QCOMPARE(dialog.size(), QSize(698, 520));
            // The progress frame stays hidden after setShowProgessBar(false).
            QVERIFY(!dialog.findChild<QFrame*>(QStringLiteral("mWizardProgressFrame"))->isVisible());
            dialog.reject();
        });
    }

    void everyShowCentresOnTheParent()
    {
        QWidget parent;
        parent.setGeometry(40, 30, 901, 755);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        TestWizard wizard(&parent);
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.setWizardWindowSize(463, 600);
        auto expected = [&] {
            const QRect area = parent.geometry();
            // The parent's centre minus half the wizard, with integer halves. For 40, 30, 901 x
            // 755 this gives x = 40 + 450 - 231 = 259 and y = 30 + 377 - 300 = 107.
            return QPoint(area.x() + area.width() / 2 - 463 / 2, area.y() + area.height() / 2 - 600 / 2);
        };
        wizard.show();
        QCOMPARE(wizard.pos(), expected());
        wizard.hide();
        parent.setGeometry(10, 20, 1100, 900);
        // Moved away and the parent changed, so the second check shows the centring is done again
        // on each show. For 10, 20, 1100 x 900 this gives 329, 170.
        wizard.move(0, 0);
        wizard.show();
        QCOMPARE(wizard.pos(), expected());
        wizard.hide();
    }

    void withoutParentCentresOnTheScreen()
    {
        TestWizard wizard;
        wizard.setWizardWindowSize(400, 300);
        wizard.show();
        const QRect area = wizard.screen()->availableGeometry();
        // With no parent, the wizard centres on its screen's available area: 400 x 300 is offset
        // by 200 and 150.
        QCOMPARE(wizard.pos(), QPoint(area.x() + area.width() / 2 - 200, area.y() + area.height() / 2 - 150));
        wizard.hide();
    }

    void responderAnswersTheModalRun_data()
    {
        QTest::addColumn<int>("dialogCode");
        QTest::addColumn<int>("expected");
        QTest::newRow("accepted") << int(QDialog::Accepted) << 1;
        QTest::newRow("rejected") << int(QDialog::Rejected) << 0;
    }
    void responderAnswersTheModalRun()
    {
        QFETCH(int, dialogCode);
        QFETCH(int, expected);
        TestWizard wizard;
        wizard.addPage(new TestPage, QStringLiteral("One"));
        wizard.addPage(new TestPage, QStringLiteral("Two"));
        QStringList asked;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            asked << request.kind;
            // The wizard is set up before it runs: page 0 with its buttons.
            if (stackIndex(*request.dialog) != 0 || !button(*request.dialog, QStringLiteral("Next"))->isVisibleTo(request.dialog))
                return -1;
            return dialogCode;
        });
        // startWizard turns Accepted into 1 and Rejected into 0.
        QCOMPARE(wizard.startWizard(), expected);
        // One run, asked as the wizard class (the test wizard has no meta-object of its own).
        QCOMPARE(asked, QStringList{QStringLiteral("VWizardDialog")});
    }

    // The step bar's pictures come from the library's own resources, also
    // where no module object was made.
    void stepBarPictures_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<QSize>("size");
        // Caps are 4 px wide, bodies 32, the right cap 50 and separators 22, all 29 px high.
        QTest::newRow("left active") << int(VWizardProgressLabel::LeftCapActive) << QSize(4, 29);
        QTest::newRow("left inactive") << int(VWizardProgressLabel::LeftCapInactive) << QSize(4, 29);
        QTest::newRow("body active") << int(VWizardProgressLabel::BodyActive) << QSize(32, 29);
        QTest::newRow("body inactive") << int(VWizardProgressLabel::BodyInactive) << QSize(32, 29);
        QTest::newRow("right cap") << int(VWizardProgressLabel::RightCap) << QSize(50, 29);
        QTest::newRow("separator left") << int(VWizardProgressLabel::SeparatorLeftActive) << QSize(22, 29);
        QTest::newRow("separator right") << int(VWizardProgressLabel::SeparatorRightActive) << QSize(22, 29);
        QTest::newRow("separator none") << int(VWizardProgressLabel::SeparatorNoneActive) << QSize(22, 29);
    }
    void stepBarPictures()
    {
        QFETCH(int, piece);
        QFETCH(QSize, size);
        VWizardProgressLabel bar;
        QCOMPARE(bar.pieceImage(VWizardProgressLabel::Piece_t(piece)).size(), size);
    }

    void stepBarPaintsItsPiecesInOrder_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("expected");
        // Each step draws a body, its text and a separator. The separator is separatorRight before
        // the active step, separatorLeft after it, and separatorNone elsewhere. The left cap is
        // active only on the first step.
        QTest::newRow("middle step") << 1
                                     << QStringList{"leftInactive",   "bodyInactive", "text0",         "separatorRight",
                                                    "bodyActive",     "text1",        "separatorLeft", "bodyInactive",
                                                    "text2",          "separatorNone", "rightCap",     "finish"};
        QTest::newRow("first step") << 0
                                    << QStringList{"leftActive",    "bodyActive",   "text0",         "separatorLeft",
                                                   "bodyInactive",  "text1",        "separatorNone", "bodyInactive",
                                                   "text2",         "separatorNone", "rightCap",     "finish"};
        QTest::newRow("last step") << 2
                                   << QStringList{"leftInactive",  "bodyInactive", "text0",          "separatorNone",
                                                  "bodyInactive",  "text1",        "separatorRight", "bodyActive",
                                                  "text2",         "separatorLeft", "rightCap",      "finish"};
    }
    void stepBarPaintsItsPiecesInOrder()
    {
        QFETCH(int, current);
        QFETCH(QStringList, expected);
        RecordingBar bar;
        bar.resize(640, 29);
        bar.setStepsText({QStringLiteral("Camera"), QStringLiteral("Account"), QStringLiteral("Register")},
                         QStringLiteral("Done"));
        bar.setCurrentStep(current);
        // grab() paints the bar off screen, which fills mDraws and the layout.
        bar.grab();
        QCOMPARE(bar.sequence(), expected);

        // Where each piece went.
        const QList<StepDrawData>& layout = bar.stepLayout();
        QCOMPARE(layout.size(), 3);
        const int s = bar.stepSpacing();
        QCOMPARE(bar.mDraws.at(0).rect, QRect(0, 0, 4, 29));
        // The first body starts at 3, one pixel over the 4 px left cap.
        int x = 3;
        for (int i = 0; i < 3; ++i) {
            const int w = layout.at(i).textWidth;
            // The body spans x to x + s + w inclusive. Its 22 px separator starts on that last
            // column, and the next body begins at x + s + w + 21, one pixel into the separator.
            // For example, s = 10 and w = 50 put a body over 3..63 and the next body at 84.
            QCOMPARE(bar.mDraws.at(1 + 3 * i).rect, QRect(QPoint(x, 0), QPoint(x + s + w, 28)));
            QCOMPARE(bar.mDraws.at(2 + 3 * i).rect.x(), x);
            QCOMPARE(bar.mDraws.at(3 + 3 * i).rect, QRect(x + s + w, 0, 22, 29));
            x += s + w + 21;
        }
        const int F = bar.finishWidth();
        // The right cap starts 14 px before the finish area and the finish text 11 px before it.
        // Both run to the bar's last column, 639.
        QCOMPARE(bar.mDraws.at(10).rect, QRect(QPoint(640 - F - 14, 0), QPoint(639, 28)));
        QCOMPARE(bar.mDraws.at(11).rect, QRect(QPoint(640 - F - 11, 0), QPoint(639, 28)));
        QCOMPARE(bar.finishRect(), QRect(QPoint(640 - F, 0), QPoint(639, 28)));
    }

    void stepBarLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("room to share") << 700;
        QTest::newRow("too narrow: negative spacing") << 150;
    }
    void stepBarLayout()
    {
        QFETCH(int, width);
        const QStringList steps{QStringLiteral("Connect"), QStringLiteral("Sign in"), QStringLiteral("Share it")};
        RecordingBar bar;
        bar.resize(width, 29);
        bar.setStepsText(steps, QStringLiteral("Finished"));
        QVERIFY(bar.stepLayout().isEmpty());
        bar.grab();

        int sum = 0;
        for (int i = 0; i < steps.size(); ++i) {
            const StepDrawData& data = bar.stepLayout().at(i);
            // The measured step text is the number, two spaces and the name. Each step is 28 px
            // wider than its text.
            QCOMPARE(data.textWidth, barTextWidth(bar, QStringLiteral("%1  %2").arg(i + 1).arg(steps.at(i))));
            QCOMPARE(data.stepWidth, data.textWidth + 28);
            sum += data.stepWidth;
        }
        const int F = barTextWidth(bar, QStringLiteral("Finished")) + 14;
        QCOMPARE(bar.finishWidth(), F);
        // Integer division truncating toward zero, also below zero.
        const int spacing = (width - sum - F) / 3;
        QCOMPARE(bar.stepSpacing(), spacing);
        if (width - sum - F < 0)
            QVERIFY(spacing <= 0);

        // A resize keeps the layout; new texts lay out again.
        bar.resize(width + 90, 29);
        bar.grab();
        QCOMPARE(bar.stepSpacing(), spacing);
        bar.setStepsText(steps, QStringLiteral("Finished"));
        bar.grab();
        QCOMPARE(bar.stepSpacing(), (width + 90 - sum - F) / 3);
    }

    void stepBarWithoutSteps()
    {
        RecordingBar bar;
        bar.resize(300, 29);
        bar.setStepsText(QStringList(), QStringLiteral("Done"));
        const QImage picture = bar.grab().toImage();
        QVERIFY(!picture.isNull());
        // With no steps, only the active left cap, the right cap and the finish text are drawn,
        // and the spacing stays 0.
        QCOMPARE(bar.sequence(), (QStringList{"leftActive", "rightCap", "finish"}));
        QCOMPARE(bar.stepSpacing(), 0);
    }
};

MW_TEST_MAIN(TestWizardDialog)

#include "tst_wizarddialog.moc"
