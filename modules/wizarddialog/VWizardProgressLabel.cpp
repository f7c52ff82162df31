/*
 * Paints the wizard's step bar from eight pictures loaded from resources. The first paint after
 * setStepsText() has cleared the layout measures the texts and shares the room left over after the
 * steps and the finish segment evenly among the steps. Drawing then runs left to right: the left
 * cap; per step a body, its rich text and a separator; and last the right cap with the finish
 * text.
 */
#include "VWizardProgressLabel.h"

#include "WizardDialogModule.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QTextOption>

namespace
{
// Indexed by Piece_t, so this order must match the enum's order.
const char* const kPieceResources[VWizardProgressLabel::PieceCount] = {
    ":/module_wizarddialog/images/progress_left_active.png",
    ":/module_wizarddialog/images/progress_left_inactive.png",
    ":/module_wizarddialog/images/progress_inner_active.png",
    ":/module_wizarddialog/images/progress_inner_inactive.png",
    ":/module_wizarddialog/images/progress_right_inactive.png",
    ":/module_wizarddialog/images/spacerLeftActive.png",
    ":/module_wizarddialog/images/spacerRightActive.png",
    ":/module_wizarddialog/images/spacerNoneActive.png",
};

// Room a step takes beside its text, and the finish segment beside its text.
const int kStepPadding = 28;
// Matches the 14 added to the finish width in calculateTextLayout().
const int kFinishPadding = 14;
// The left cap's last column is overdrawn by the first body.
const int kLeftCapEnd = 3;
// A separator overlaps the body's last column; the next body starts here.
const int kSeparatorAdvance = 21;
const int kFinishTextInset = 11;
const int kStepTextMargin = 6;
const int kTextFlags = int(Qt::AlignLeft) | int(Qt::AlignVCenter) | int(Qt::TextSingleLine);

QFont barFont()
{
    return QFont(QStringLiteral("Helvetica"));
}
} // namespace

VWizardProgressLabel::VWizardProgressLabel(QWidget* parent) : QLabel(parent)
{
    // The pictures live in the module's resources, which must be registered before they can load.
    mwInitWizardDialogResources();
    for (int i = 0; i < PieceCount; ++i)
        mPieces[i].load(QLatin1String(kPieceResources[i]));
    mStepDocument.setDocumentMargin(kStepTextMargin);
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    mStepDocument.setDefaultTextOption(option);
}

void VWizardProgressLabel::setStepsText(const QStringList& steps, const QString& finishText)
{
    mSteps = steps;
    mFinishText = finishText;
    mLayout.clear();
    update();
}

void VWizardProgressLabel::setCurrentStep(int step)
{
    mCurrentStep = step;
    update();
}

QImage VWizardProgressLabel::pieceImage(Piece_t piece) const
{
    return piece >= 0 && piece < PieceCount ? mPieces[piece] : QImage();
}

void VWizardProgressLabel::calculateTextLayout(QPainter& painter)
{
    painter.setFont(barFont());
    const int width = this->width();
    mLayout.clear();
    int stepsWidth = 0;
    for (int i = 0; i < mSteps.size(); ++i) {
        // Only this plain form is measured; the bold form that drawStepText() paints is not.
        const QString text = tr("%1  %2").arg(i + 1).arg(mSteps.at(i));
        StepDrawData data;
        data.textRect = painter.boundingRect(rect(), kTextFlags, text);
        data.textWidth = data.textRect.width();
        data.stepWidth = data.textWidth + kStepPadding;
        stepsWidth += data.stepWidth;
        mLayout.append(data);
    }
    mFinishWidth = painter.boundingRect(rect(), kTextFlags, mFinishText).width() + kFinishPadding;
    // Example: a label 600 wide with text widths 80 and 100 gives steps 108 and 128 (236). A
    // finish text 60 wide gives 74, so the spacing is (600 - 236 - 74) / 2 = 145.
    mFinishRect = QRect(width - mFinishWidth, 0, mFinishWidth, height());
    // Without steps there is nothing to share the room between.
    mSpacing = mSteps.isEmpty() ? 0 : (width - stepsWidth - mFinishWidth) / mSteps.size();
}

void VWizardProgressLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Computed once and reused on later paints; only setStepsText() clears it again.
    if (mLayout.isEmpty())
        calculateTextLayout(painter);
    painter.setPen(Qt::black);
    painter.setFont(barFont());

    const int c = mCurrentStep;
    const int s = mSpacing;
    // The left cap is active only while the first step is current.
    drawPiece(painter, c == 0 ? LeftCapActive : LeftCapInactive,
              QRect(0, 0, kLeftCapEnd + 1, mPieces[LeftCapInactive].height()));
    int x = kLeftCapEnd;
    for (int i = 0; i < mLayout.size(); ++i) {
        const int w = mLayout.at(i).textWidth;
        const Piece_t body = i == c ? BodyActive : BodyInactive;
        // Example: with s = 145 and w = 80, step 0's body covers x 3 to 228. Its separator then
        // starts at 228 and the next body at 249. The spacing uses stepWidth, but the drawing only
        // uses textWidth.
        drawPiece(painter, body, QRect(x, 0, s + w + 1, mPieces[body].height()));
        drawStepText(painter, i, x);
        // For the current step, the separator's left side shows active. Right before the current
        // step, its right side shows active.
        const Piece_t separator = i == c ? SeparatorLeftActive
                                         : (i + 1 == c ? SeparatorRightActive : SeparatorNoneActive);
        drawPiece(painter, separator,
                  QRect(x + s + w, 0, mPieces[separator].width(), mPieces[separator].height()));
        x += s + w + kSeparatorAdvance;
    }
    const int W = width();
    // The cap starts one padding left of the finish segment, so it is 14 wider than mFinishWidth.
    drawPiece(painter, RightCap, QRect(W - mFinishWidth - kFinishPadding, 0, mFinishWidth + kFinishPadding, height()));
    drawFinishText(painter, QRect(W - mFinishWidth - kFinishTextInset, 0, mFinishWidth + kFinishTextInset, height()));
}

void VWizardProgressLabel::drawPiece(QPainter& painter, Piece_t piece, const QRect& target)
{
    // Skips empty targets, which a negative spacing can produce, and any picture that failed to
    // load.
    if (target.width() > 0 && !mPieces[piece].isNull())
        painter.drawImage(target, mPieces[piece]);
}

void VWizardProgressLabel::drawStepText(QPainter& painter, int step, int x)
{
    // The step name is escaped, so markup in a name shows as plain text.
    mStepDocument.setHtml(tr("<b>%1</b> %2").arg(step + 1).arg(mSteps.value(step).toHtmlEscaped()));
    painter.save();
    // Centred in the bar's height, as the step's plain text was measured.
    const int y = (height() - qRound(mStepDocument.size().height())) / 2;
    painter.translate(x, y);
    // The clip is the label's own rectangle, moved into the translated coordinates, so text never
    // spills outside the bar.
    painter.setClipRect(rect().translated(-x, -y));
    mStepDocument.drawContents(&painter);
    painter.restore();
}

void VWizardProgressLabel::drawFinishText(QPainter& painter, const QRect& rect)
{
    painter.setPen(Qt::black);
    painter.drawText(rect, kTextFlags, mFinishText);
}
