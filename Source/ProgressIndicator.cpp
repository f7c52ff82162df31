/*
 * A QMovie subclass turns frameChanged(int) into a signal without a frame number.
 * ProgressIndicator owns one such movie and links each of its frames to a partial repaint of the
 * host. When the host calls paintAnimation, it draws the current frame and the message. Painting
 * and the repaint band both use animationRect and messagePoint, so they agree on where the frame
 * lies. mVisible gates painting, while start and stop only drive the movie.
 */
#include "ProgressIndicator.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

ProgressMovies::ProgressMovies(const QString& path)
    : QMovie(path)
{
    connect(this, &QMovie::frameChanged, this, &ProgressMovies::convertFrameChanged);
}

void ProgressMovies::convertFrameChanged(int)
{
    emit frameChanged();
}

// Until setAnimation is called there is no movie. With a null host, nothing is connected or
// repainted.
ProgressIndicator::ProgressIndicator(QWidget* host)
    : mHost(host)
{
}

ProgressIndicator::~ProgressIndicator()
{
    delete mAnimation;
}

void ProgressIndicator::setAnimation(const QString& path)
{
    // Replacing the animation deletes the old movie, and its connections go with it.
    delete mAnimation;
    mAnimation = new ProgressMovies(path);
    mVisible = true;
    // The connection's context is the host, so it is dropped when the host is destroyed.
    if (mHost)
        QObject::connect(mAnimation, &ProgressMovies::frameChanged, mHost, [this]() { updateAnimationArea(); });
    mAnimation->start();
}

void ProgressIndicator::updateAnimationArea()
{
    if (!mHost || !mAnimation)
        return;
    // The band across the host that holds the frame (drawn 30 pixels above
    // its centred place) and the message below it: the cells elsewhere are
    // not painted again for each frame.
    const QRect rect = animationRect(mHost->size(), mAnimation->currentPixmap().size());
    // Example: a 32×32 frame on a 200×100 host gives a rect from top 34 to bottom 65; with a font
    // descent of 4, the bottom becomes max(65, 98) = 98. The update then covers y from 4 to 98.
    const int bottom = qMax(rect.bottom(), rect.top() + 60 + QFontMetrics(messageFont()).descent());
    mHost->update(QRect(0, rect.top() - 30, mHost->width(), bottom - rect.top() + 31));
}

void ProgressIndicator::setProgressMessage(const QString& message, const QColor& colour)
{
    mMessage = message;
    mMessageColour = colour;
}

void ProgressIndicator::showAnimation()
{
    mVisible = true;
    if (mAnimation && mAnimation->state() == QMovie::NotRunning)
        mAnimation->start();
    if (mHost)
        mHost->repaint();
}

void ProgressIndicator::hideAnimation()
{
    // Once hidden, the movie stops, so it no longer triggers repaints.
    mVisible = false;
    // A hidden animation has nothing to repaint.
    if (mAnimation)
        mAnimation->stop();
    if (mHost)
        mHost->repaint();
}

bool ProgressIndicator::animationRunning() const
{
    return mAnimation && mAnimation->state() == QMovie::Running;
}

// This does not repaint the host itself; the next frame's update draws it.
void ProgressIndicator::startAnimation()
{
    if (!mAnimation)
        return;
    mAnimation->start();
    mVisible = true;
}

void ProgressIndicator::stopAnimation()
{
    if (mAnimation)
        mAnimation->stop();
}

QFont ProgressIndicator::messageFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(14);
    font.setWeight(QFont::Bold);
    return font;
}

// Integer halving centres the frame on the host's middle pixel. A 32×32 frame on a 200×100 host
// gets left 84 and top 34.
QRect ProgressIndicator::animationRect(const QSize& hostSize, const QSize& frameSize)
{
    QRect rect(QPoint(0, 0), frameSize);
    rect.moveCenter(QPoint((hostSize.width() - 1) / 2, (hostSize.height() - 1) / 2));
    return rect;
}

QPoint ProgressIndicator::messagePoint(const QSize& hostSize, const QRect& animationRect, int messageWidth)
{
    // The baseline lies 60 pixels below the rect's top, which is 90 below the drawn frame. With
    // top 34, a message 100 pixels wide on a 200-pixel host starts at (50, 94).
    return QPoint(hostSize.width() / 2 - messageWidth / 2, animationRect.top() + 60);
}

void ProgressIndicator::paintAnimation(QPaintEvent* event)
{
    if (!mVisible || !mAnimation || !mHost)
        return;
    const QPixmap frame = mAnimation->currentPixmap();
    const QRect rect = animationRect(mHost->size(), frame.size());
    // A paint event whose area misses the frame rectangle draws nothing, the message included.
    if (!rect.intersects(event->rect()))
        return;
    QPainter painter(mHost);
    painter.drawPixmap(rect.left(), rect.top() - 30, frame);
    const QFont font = messageFont();
    painter.setFont(font);
    painter.setPen(mMessageColour);
    const int width = QFontMetrics(font).horizontalAdvance(mMessage);
    painter.drawText(messagePoint(mHost->size(), rect, width), mMessage);
}
