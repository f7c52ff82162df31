#pragma once

#include <QColor>
#include <QMovie>
#include <QString>

class QPaintEvent;
class QWidget;

// An animated picture that re-announces each new frame without its number.
class ProgressMovies : public QMovie
{
    Q_OBJECT

public:
    explicit ProgressMovies(const QString& path);

signals:
    void frameChanged();

private slots:
    void convertFrameChanged(int frameNumber);
};

// Draws an animated wait picture and a message over a host widget; the host
// calls paintAnimation from its own paint handler.
class ProgressIndicator
{
public:
    explicit ProgressIndicator(QWidget* host);
    virtual ~ProgressIndicator();

    // Loads and starts the animation; the host repaints the animation's
    // area on each frame.
    void setAnimation(const QString& path);
    void setProgressMessage(const QString& message, const QColor& colour);
    // Shows and runs the animation; hiding it also stops it, so that an idle
    // host is not repainted.
    void showAnimation();
    void hideAnimation();
    void startAnimation();
    void stopAnimation();
    bool animationVisible() const { return mVisible; }
    bool animationRunning() const;
    // The animation centred on the host, 30 pixels up, with the message
    // centred below it; nothing while hidden or without an animation.
    void paintAnimation(QPaintEvent* event);

    // Where the animation's frame and the message's baseline are drawn on a
    // host of the given size (frame rectangle moved up, message start point).
    static QRect animationRect(const QSize& hostSize, const QSize& frameSize);
    static QPoint messagePoint(const QSize& hostSize, const QRect& animationRect, int messageWidth);
    static QFont messageFont();

private:
    void updateAnimationArea();

    QString mMessage;
    QColor mMessageColour;
    bool mVisible = false;
    QWidget* mHost;
    ProgressMovies* mAnimation = nullptr;
};
