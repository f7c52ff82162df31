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

QSize FrameSlot::shownSize() const
{
    const uint64_t packed = mShownSize.load();
    return QSize(int(packed >> 32), int(packed & 0xffffffffu));
}

void FrameSlot::setShownSize(QSize size)
{
    mShownSize = size.isEmpty() ? 0 : uint64_t(uint32_t(size.width())) << 32 | uint32_t(size.height());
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
    if (mView == view) {
        mView = nullptr;
        mShownSize = 0;
    }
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

QRect PictureHost::fittedRect(QSize picture) const
{
    const QSize shown = mNaturalSize.isValid() && !mNaturalSize.isEmpty() ? mNaturalSize : picture;
    const QSize fitted = shown.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PictureHost::place(const QRect& frame)
{
    setGeometry(frame);
    tellShownSize();
}

void PictureHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    tellShownSize();
}

void PictureHost::tellShownSize()
{
    // Without the movie's own size the aspect ratio is the picture's: it is
    // then converted at its own size.
    if (!mNaturalSize.isValid() || mNaturalSize.isEmpty()) {
        mSlot->setShownSize(QSize());
        return;
    }
    // A view of no size draws nothing: its pictures are made as small as
    // they can be until it grows.
    QSize drawn = (fittedRect(mNaturalSize).size() * devicePixelRatioF()).expandedTo(QSize(1, 1));
    if (mRotation == 90 || mRotation == 270)
        drawn.transpose();
    mSlot->setShownSize(drawn);
}

void PictureHost::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage image = mSlot->image();
    if (image.isNull())
        return;
    const QRect target = fittedRect(image.size());
    const QSize fitted = target.size();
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
