#pragma once

#include "VWidget.h"

#include <QPoint>

class QTimer;

namespace Ui
{
class PlayerFloatingWindow;
}

// The frameless inset window of the player: hosts the inset content, moves
// with its gripper and reports its swap and close controls. A drop-zone
// overlay snaps it into a corner after the user has dragged it.
class PlayerFloatingWindow : public VWidget
{
    Q_OBJECT

public:
    explicit PlayerFloatingWindow(QWidget* parent = nullptr);
    ~PlayerFloatingWindow() override;

    // Puts widget into the window's main frame with no margin.
    void setMainWidget(QWidget* widget);
    // true: the label reads "VIDEO INSET" (a swap brings the movie into the
    // inset); false: "MAP INSET".
    void setSwapButtonText(bool video);
    void refreshWindow();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The controls, for the owners and tests.
    QWidget* controlsFrame() const;
    QWidget* gripper() const;
    QWidget* swapButton() const;
    QWidget* swapLabel() const;
    QWidget* closeButton() const;
    QWidget* closeLabel() const;

signals:
    void signalHideButtonClicked();
    void signalSwapButtonClicked();

public slots:
    void onContentsChanged();
    void onTimerContentsChanged();
    void onHideButtonClicked();

protected slots:
    void handleAutoHideControlsFrameTimer();

private:
    Ui::PlayerFloatingWindow* ui = nullptr;
    QPoint mPressPosition;
    bool mDragging = false;
    QTimer* mHideTimer = nullptr;
};
