#pragma once

#include <QFrame>

class QHBoxLayout;
class QToolButton;
class ScrubberSlider;

// The form of the small scrubber: the slider between two step buttons.
class Ui_ScrubberSliderSmall
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QToolButton* mPreviousStepSliderButton = nullptr;
    ScrubberSlider* mScrubberSlider = nullptr;
    QToolButton* mNextStepSliderButton = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

// A compact scrubber: the slider in its small form between a step-backward
// and a step-forward button, with positions and the length in milliseconds.
// No play button, no time label, no clips. The holder sets a positive length
// first; with a length of 0 every position is 0.
class ScrubberWidgetSmall : public QFrame, public Ui_ScrubberSliderSmall
{
    Q_OBJECT

public:
    explicit ScrubberWidgetSmall(QWidget* parent = nullptr);

    void setTotalTime(qint64 ms);
    qint64 totalTime() const { return mTotalTime; }
    void setCurrentValue(qint64 ms);
    qint64 currentValue() const;
    void setPreviousNextStepVisible(bool visible);
    void updatePreviousNextStepVisible();
    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setRange(int minimum, int maximum);

signals:
    void currentPointPressedSignal();
    void currentPointMovedSignal(qint64 value);
    void currentPointReleasedSignal();
    void currentPointChangedSignal(qint64 value);

protected slots:
    void nextStepButtonClicked();
    void previousStepButtonClicked();
    void currentPointPressed();
    void currentPointMoved(int point);
    void currentPointReleased();
    void currentPointChanged(int point);

private:
    int mMaximum = 10000;
    int mMinimum = 0;
    bool mPreviousNextStepVisible = false;
    qint64 mTotalTime = 0;
};
