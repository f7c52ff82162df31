#pragma once

#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextDocument>

class QPainter;

// Where one step of the step bar goes: the bounding rectangle of its plain
// text, the text width and the step width (text width + 28).
struct StepDrawData
{
    QRect textRect;
    int textWidth = 0;
    int stepWidth = 0;
};

// The step bar across the top of a wizard: a left cap, one body with its
// numbered step name per step, a chevron separator after each, and a right
// cap carrying the finish text. Only the current step is drawn active.
class VWizardProgressLabel : public QLabel
{
    Q_OBJECT

public:
    // The eight pictures the bar is drawn from.
    enum Piece_t
    {
        LeftCapActive = 0,
        LeftCapInactive,
        BodyActive,
        BodyInactive,
        RightCap,
        SeparatorLeftActive,   // active on its left
        SeparatorRightActive,  // active on its right
        SeparatorNoneActive,
        PieceCount
    };

    explicit VWizardProgressLabel(QWidget* parent = nullptr);

    // Copies the step names and the finish text, drops the layout and repaints.
    void setStepsText(const QStringList& steps, const QString& finishText);
    // Makes step (0-based) the active one and repaints.
    void setCurrentStep(int step);

    QStringList stepsText() const { return mSteps; }
    QString finishText() const { return mFinishText; }
    int currentStep() const { return mCurrentStep; }
    // The layout of the last paint; empty until the bar was painted after
    // its texts changed.
    const QList<StepDrawData>& stepLayout() const { return mLayout; }
    int stepSpacing() const { return mSpacing; }
    QRect finishRect() const { return mFinishRect; }
    int finishWidth() const { return mFinishWidth; }
    // The picture of one piece (null when its resource is missing).
    QImage pieceImage(Piece_t piece) const;

protected:
    void paintEvent(QPaintEvent* event) override;

    // Lays the steps and the finish text out for the label's current width.
    void calculateTextLayout(QPainter& painter);
    // Draws one piece stretched over target. Subclasses may watch the bar
    // being drawn; they call the base to draw.
    virtual void drawPiece(QPainter& painter, Piece_t piece, const QRect& target);
    // Draws the rich text of one step with its left edge at x.
    virtual void drawStepText(QPainter& painter, int step, int x);
    // Draws the finish text into rect.
    virtual void drawFinishText(QPainter& painter, const QRect& rect);

private:
    QStringList mSteps;
    QString mFinishText;
    QList<StepDrawData> mLayout;
    int mSpacing = 0;
    QRect mFinishRect;
    int mFinishWidth = 0;
    int mCurrentStep = 0;
    QTextDocument mStepDocument;
    QImage mPieces[PieceCount];
};
