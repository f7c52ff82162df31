#include "PictureHost.h"

#include <QContextMenuEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>

namespace reelvane
{

void FrameSlot::put(const QImage& image)
{
    std::lock_guard<std::mutex> lock(mLock);
    mImage = image;
    // The view clears itself from the slot under the lock before it goes,
    // so a request is only posted to a living view; Qt drops the request
    // when the view is deleted before it runs.
    if (mView && !mUpdatePending.exchange(true)) {
        PictureHost* view = mView;
        QMetaObject::invokeMethod(view, [view] { view->pictureArrived(); }, Qt::QueuedConnection);
    }
}

QImage FrameSlot::image() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mImage;
}

void FrameSlot::attach(PictureHost* view)
{
    std::lock_guard<std::mutex> lock(mLock);
    mView = view;
    mUpdatePending = false;
}

void FrameSlot::detach(PictureHost* view)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mView == view)
        mView = nullptr;
}

PictureHost::PictureHost(QWidget* host, std::shared_ptr<FrameSlot> slot, QSize naturalSize, int rotation)
    : QWidget(host), mSlot(std::move(slot)), mNaturalSize(naturalSize), mRotation(rotation)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setObjectName(QStringLiteral("ReelvaneMovieView"));
    mSlot->attach(this);
}

PictureHost::~PictureHost()
{
    mSlot->detach(this);
}

void PictureHost::pictureArrived()
{
    mSlot->mUpdatePending = false;
    update();
}

void PictureHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = mSlot->image();
    if (image.isNull())
        return;
    QSize shown = mNaturalSize.isValid() && !mNaturalSize.isEmpty() ? mNaturalSize : image.size();
    const QSize fitted = shown.scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mRotation == 0) {
        painter.drawImage(target, image);
        return;
    }
    // The decoded picture is drawn turned upright about the target's centre.
    painter.translate(target.center());
    painter.rotate(mRotation);
    const bool sideways = mRotation == 90 || mRotation == 270;
    const QSize drawn = sideways ? fitted.transposed() : fitted;
    painter.drawImage(QRect(QPoint(-drawn.width() / 2, -drawn.height() / 2), drawn), image);
}

void PictureHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PictureHost::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void PictureHost::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void PictureHost::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

} // namespace reelvane
