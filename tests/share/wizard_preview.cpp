// Shows a three-page wizard with its step bar, an extra button on the second
// page and a hashtag editor with coloured tags and its completion popup, for
// a look under a virtual screen:
//   wizard_preview [page 0..2] [quit after ms] [busy]
// On page 1 the editor types "#mou" so that the completion popup opens; with
// "busy" the wizard shows as while a hook waits.

#include <HashHighlighterEx.h>
#include <HashTextEdit.h>
#include <VBusyWait.h>
#include <VWizardDialog.h>
#include <VWizardPage.h>
#include <WizardDialogModule.h>

#include <QApplication>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace
{
class TextPage : public VWizardPage
{
public:
    TextPage(const QString& text, const QString& extra = QString()) : mExtra(extra)
    {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
        layout->addStretch(1);
    }
    QString extraButtonText() override { return mExtra; }

    QVBoxLayout* box() { return static_cast<QVBoxLayout*>(layout()); }

private:
    QString mExtra;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const int page = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1;
    const int quitAfter = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const bool busy = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("busy");

    // The module carries the wizard's style sheet; without an application
    // object it is the built-in one.
    application.setStyleSheet(WizardDialogModule(nullptr, nullptr).styleSheet());

    VWizardDialog wizard(SubViewFirstTimeExperienceWizard);
    wizard.setWindowTitle(QStringLiteral("Wizard preview"));
    wizard.setWizardWindowSize(698, 560);

    auto* first = new TextPage(QStringLiteral("Connect your camera with its USB cable. The wizard sets its clock "
                                              "and registers it."));
    auto* second = new TextPage(QStringLiteral("Describe your movie:"), QStringLiteral("Suggest tags"));
    auto* editor = new HashTextEdit(second);
    new HashHighlighterEx(QLatin1String(HashTextEdit::kHashTagPattern), editor->document());
    QStringListModel tags(QStringList{QStringLiteral("mountain"), QStringLiteral("mountain bike"),
                                      QStringLiteral("mountain pass"), QStringLiteral("river")});
    QCompleter completer(&tags);
    editor->setCompleter(&completer);
    editor->setPlainText(QStringLiteral("Down the #alpine pass with #friends  at dawn.\n"
                                        "Tags: #trail+ #downhill ride, #café stop ##twice #a-b # none\n"));
    second->box()->insertWidget(1, editor, 1);
    auto* third = new TextPage(QStringLiteral("All done. Press Finish to close the wizard."));

    wizard.addPage(first, QStringLiteral("Camera"));
    wizard.addPage(second, QStringLiteral("Describe"));
    wizard.addPage(third, QStringLiteral("Register"));
    wizard.setFinishProgressText(QStringLiteral("Finished"));
    wizard.setUseExitButton();
    wizard.setShowBackButton(true);

    QTimer::singleShot(0, [&] {
        auto* next = wizard.findChild<QPushButton*>(QStringLiteral("mWizardNextButton"));
        for (int i = 0; i < page && next->isVisible(); ++i)
            next->click();
        if (page == 1) {
            editor->setFocus();
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, QStringLiteral("#mou"));
        }
        if (busy)
            wizard.busyWait()->begin();
    });
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &application, &QApplication::quit);
    return wizard.startWizard() >= 0 ? 0 : 1;
}
