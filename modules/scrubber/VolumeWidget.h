#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QSlider;
class QToolButton;
class QVBoxLayout;

// The form of the volume popup: a vertical slider over a mute button.
class Ui_VolumeWidget
{
public:
    QGridLayout* gridLayout_2 = nullptr;
    QFrame* VolumeWidgetFrame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSlider* VolumeSlider = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QToolButton* mMuteButton = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};

// The popup above the scrubber's volume button: a volume from 0 to 100 with
// a mute button under it. It reports the volume as a fraction and relays
// clicks on the mute button; muting itself is its owner's business.
//
// It closes on a click elsewhere, on a move, resize, close, (de)activation or
// state change of the main window (mainWidget), and on Escape or Return. For
// 300 ms after it hides, parentCanShow() is false, so the click on the volume
// button that closed it cannot open it again at once.
class VolumeWidget : public QWidget
{
    Q_OBJECT

public:
    // The parent is the anchor above which the popup opens, and its owner.
    explicit VolumeWidget(QWidget* parent);
    ~VolumeWidget() override;

    void setVisible(bool visible) override;

    float volume() const;
    void setVolume(float value);
    void stepVolume(bool up);
    bool parentCanShow() const { return mParentCanShow; }
    void updateMuteButtonState();

public slots:
    // Places the popup centred over the anchor and shows it.
    void show();

signals:
    void volumeChanged(float value);
    void muteClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

protected slots:
    void onSliderValueChanged(int value);

private slots:
    void parentCanShowTimerTimeout();

private:
    void setSliderValue(int value);
    void watchMainWidget(bool watch);

    Ui_VolumeWidget mUi;
    QWidget* mAnchorWidget;
    QString mMuteOnButtonStyleSheet;
    QString mMuteOffButtonStyleSheet;
    bool mParentCanShow = true;
    // The main window while the popup is shown; it may go first.
    QPointer<QWidget> mWatchedMainWidget;
};
