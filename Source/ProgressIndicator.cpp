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
    delete mAnimation;
    mAnimation = new ProgressMovies(path);
    mVisible = true;
    if (mHost)
        QObject::connect(mAnimation, &ProgressMovies::frameChanged, mHost, QOverload<>::of(&QWidget::repaint));
    mAnimation->start();
}

void ProgressIndicator::setProgressMessage(const QString& message, const QColor& colour)
{
    mMessage = message;
    mMessageColour = colour;
}

void ProgressIndicator::showAnimation()
{
    mVisible = true;
    if (mHost)
        mHost->repaint();
}

void ProgressIndicator::hideAnimation()
{
    mVisible = false;
    if (mHost)
        mHost->repaint();
}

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

QRect ProgressIndicator::animationRect(const QSize& hostSize, const QSize& frameSize)
{
    QRect rect(QPoint(0, 0), frameSize);
    rect.moveCenter(QPoint((hostSize.width() - 1) / 2, (hostSize.height() - 1) / 2));
    return rect;
}

QPoint ProgressIndicator::messagePoint(const QSize& hostSize, const QRect& animationRect, int messageWidth)
{
    return QPoint(hostSize.width() / 2 - messageWidth / 2, animationRect.top() + 60);
}

void ProgressIndicator::paintAnimation(QPaintEvent* event)
{
    if (!mVisible || !mAnimation || !mHost)
        return;
    const QPixmap frame = mAnimation->currentPixmap();
    const QRect rect = animationRect(mHost->size(), frame.size());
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
