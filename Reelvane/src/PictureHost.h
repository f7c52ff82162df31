#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace reelvane
{

class PictureHost;

// The picture on show, handed from the playback threads to the view. The
// view may be gone by the time a picture arrives; the slot outlives both.
class FrameSlot
{
public:
    // Called from any thread: keeps the picture and asks the view, when
    // there still is one, to repaint (one request at a time).
    void put(const QImage& image);
    QImage image() const;
    // The size the view draws the picture at, in device pixels; empty while
    // there is no view or it cannot tell. Any thread.
    QSize shownSize() const;

private:
    friend class PictureHost;
    void attach(PictureHost* view);
    void detach(PictureHost* view);
    void setShownSize(QSize size);

    mutable std::mutex mLock;
    QImage mImage;
    PictureHost* mView = nullptr;
    std::atomic<bool> mUpdatePending{false};
    std::atomic<uint64_t> mShownSize{0}; // width << 32 | height
};

// The plain child widget that shows a movie inside its host: the picture
// on show scaled to fit with its aspect ratio, on black. It never gets a
// native window of its own, so the host can move between windows. Clicks
// do nothing and there is no context menu.
class PictureHost : public QWidget
{
public:
    PictureHost(QWidget* host, std::shared_ptr<FrameSlot> slot, QSize naturalSize, int rotation);
    ~PictureHost() override;

    // Repaints pictures that came in; called on the GUI thread.
    void pictureArrived();
    // Puts the view at the frame in its host and tells the slot the size
    // it draws at, also while it is not shown: a widget that is not shown
    // gets its resize event only when it is (a player opened on a page
    // behind another would have its pictures made at the movie's size).
    void place(const QRect& frame);
    std::shared_ptr<FrameSlot> slot() const { return mSlot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Where a picture of that size is drawn: fitted with the movie's aspect
    // ratio, centred.
    QRect fittedRect(QSize picture) const;
    // Tells the slot the size the movie is drawn at now.
    void tellShownSize();

    std::shared_ptr<FrameSlot> mSlot;
    QSize mNaturalSize;
    int mRotation;
};

} // namespace reelvane
