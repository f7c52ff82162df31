/*
 * Builds its dialog in code: a bold title, a wrapped explanation, a row of labels named for
 * style-sheet pictures, and two buttons. Both buttons set mClipVideo and then accept, so a caller
 * should read it only after exec returns Accepted. The resources are registered again on each
 * construction.
 */
#include "ShareClipSuggestionDialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, which is why it sits in this file-scope
// helper.
static void initShareSuggestionResources()
{
    Q_INIT_RESOURCE(share_suggestion_resources);
}

namespace
{
// Setting the object name lets style-sheet selectors match the label by name.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}
} // namespace

ShareClipSuggestionDialog::ShareClipSuggestionDialog(QWidget* parent) : QDialog(parent)
{
    initShareSuggestionResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ShareClipSuggestionDialog"));
    setWindowTitle(tr("Share Video"));
    resize(560, 223);
    setMinimumWidth(470);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);

    auto* content = new QFrame(this);
    content->setObjectName(QStringLiteral("mContentFrame"));
    auto* contentLayout = new QVBoxLayout(content);
    QLabel* title = makeLabel(content, "mShareSuggestionTitleLabel", tr("Hold on a sec, that movie is huge"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title is 1.3 times the inherited size, so 10 points becomes 13.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    contentLayout->addWidget(title);
    QLabel* body = makeLabel(content, "mShareSuggestionBodyTextLabel",
                             tr("Shorter videos will upload more quickly and likely be easier to watch online.  We "
                                "recommend clipping your video to 30-60 seconds using the Vivazov button."));
    body->setWordWrap(true);
    contentLayout->addWidget(body);
    // This row holds only labels at a fixed height of 45 pixels. Clicking it does nothing.
    auto* fakeButtons = new QFrame(content);
    fakeButtons->setObjectName(QStringLiteral("mShareSuggestionFakeButtonFrame"));
    fakeButtons->setFixedHeight(45);
    auto* fakeLayout = new QHBoxLayout(fakeButtons);
    fakeLayout->addWidget(makeLabel(fakeButtons, "mShareSuggestionVivazovButtonLabel", tr("VIVAZOV")));
    // The arrow has no text; its picture can only come from the style sheet.
    fakeLayout->addWidget(makeLabel(fakeButtons, "mShareSuggestionArrowLabel", QString()));
    fakeLayout->addWidget(makeLabel(fakeButtons, "mShareSuggestionLengthButtonsLabel", tr("Length")));
    fakeLayout->addStretch(1);
    contentLayout->addWidget(fakeButtons);
    layout->addWidget(content);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("mBottomButtonFrame"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch(1);
    auto* clip = new QPushButton(tr("Clip Video"), bottom);
    clip->setObjectName(QStringLiteral("mPrefsOkButton"));
    // As the default button, Clip Video is the answer when the user presses Enter.
    clip->setDefault(true);
    auto* whole = new QPushButton(tr("No thanks, share the whole thing"), bottom);
    whole->setObjectName(QStringLiteral("mShareClipCancelButton"));
    bottomLayout->addWidget(clip);
    bottomLayout->addWidget(whole);
    layout->addWidget(bottom);

    connect(clip, &QPushButton::clicked, this, &ShareClipSuggestionDialog::handleClipVideoClicked);
    connect(whole, &QPushButton::clicked, this, &ShareClipSuggestionDialog::handleShareTheWholeThingClicked);
}

void ShareClipSuggestionDialog::handleClipVideoClicked()
{
    // The flag is set before accept because accept ends exec.
    mClipVideo = true;
    accept();
}

void ShareClipSuggestionDialog::handleShareTheWholeThingClicked()
{
    mClipVideo = false;
    accept();
}
