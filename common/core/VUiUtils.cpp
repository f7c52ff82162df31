#include "VUiUtils.h"

#include "VAppSettings.h"

#include <QsLog.h>

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>

static void initCoreUiResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(core_ui_resources);
}

void mwInitCoreUiResources()
{
    static const bool once = (initCoreUiResourcesOutsideNamespace(), true);
    Q_UNUSED(once);
}

namespace
{
const char* const kSizeKey = "SIZE";
const char* const kPosKey = "POS";
const char* const kMaximizedKey = "ISMAXIMIZED";
// Room kept free at the right and bottom of the screen for a restored window.
const int kScreenEdgeMargin = 50;

const QPixmap& resourcePixmap(const char* path)
{
    // Loaded once per picture for the life of the process (GUI thread only).
    // Never freed: pixmaps must not outlive the application object's clean-up.
    static QHash<QByteArray, QPixmap>* cache = new QHash<QByteArray, QPixmap>;
    auto it = cache->find(path);
    if (it == cache->end()) {
        mwInitCoreUiResources();
        it = cache->insert(path, QPixmap(QString::fromLatin1(path)));
    }
    return it.value();
}

// What the window system adds around a top-level widget: pos() and move()
// place the frame, resize() the inside. Known only once the window is shown
// (and framed); none before.
QMargins frameMargins(const QWidget* widget)
{
    if (!widget->isWindow() || !widget->isVisible() || !widget->testAttribute(Qt::WA_WState_Created))
        return QMargins();
    const QRect inner = widget->geometry();
    const QRect outer = widget->frameGeometry();
    return QMargins(qMax(0, inner.left() - outer.left()), qMax(0, inner.top() - outer.top()),
                    qMax(0, outer.right() - inner.right()), qMax(0, outer.bottom() - inner.bottom()));
}

// Gives the widget the place of a window of the size at the (frame)
// position, fitted into the area with its frame.
void placeInside(QWidget* widget, const QPoint& pos, const QSize& size, const QRect& area)
{
    const QMargins frame = frameMargins(widget);
    const QSize minimum = widget->minimumSize().grownBy(frame);
    // Bounded first: a stored size may be as large as an int holds.
    const QSize bounded = area.isEmpty() ? size : size.boundedTo(area.size());
    const QRect outer = VUiUtils::fitIntoArea(QRect(pos, bounded.grownBy(frame)), area, minimum);
    widget->resize(outer.size().shrunkBy(frame));
    widget->move(outer.topLeft());
}

// Fits a window into the area again once the window system has framed it.
// A window manager frames a window after it is shown, and Qt learns of the
// frame with the move or resize that follows; a fit before that leaves the
// frame (title bar, borders) reaching over the area's edges. It fits when
// the frame is first known. A busy window manager may place the window
// after that fit all the same: one that frames the window late can put the
// frame where the window itself was to go (shifted by the frame's margins),
// and it may take the fit's move for a move to where the frame already is
// and drop it. So the fitter reads the window manager's answers to its fit
// and fits again while the frame lies outside the area, from where the
// frame is (so the move differs), a bounded number of times. It goes once
// the window is on the screen with its frame inside the area, or when its
// fits are spent, so the user's own moves later are left alone. A window
// that is never framed (no window manager) keeps it, idle.
// It fits the size the program last gave the window, not the one the window
// system reports with the frame: a window manager that frames the window
// late (a busy machine) reports the size the window was shown with, while a
// resize made after the show is still on its way to it.
class FrameFitter : public QObject
{
public:
    FrameFitter(QWidget* window, const QSize& size, const QRect& area)
        : QObject(window), mWindow(window), mSize(size), mArea(area)
    {
        window->installEventFilter(this);
        watchHandle();
    }

    // The fitter watching the window, if one is.
    static FrameFitter* of(QWidget* window)
    {
        // Not a Q_OBJECT class: findChild would match any child.
        for (QObject* child : window->children())
            if (auto* fitter = dynamic_cast<FrameFitter*>(child))
                return fitter;
        return nullptr;
    }
    void setPlace(const QSize& size, const QRect& area)
    {
        mSize = size;
        mArea = area;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != mWindow) {
            if (watched == mHandle && mFits > 0) {
                // The window system's answers reach the window first (the
                // widget hears of those that bring it news only), and the
                // widget takes them in after this filter: reviewed then.
                // An answer that came before the window was shown may be one
                // the window manager took before the fit: then only the
                // answers that follow tell. A window system that knows the
                // frame before it shows the window, though, answers a fit
                // made then before it shows the window: it is shown where
                // that answer put it.
                const QEvent::Type type = event->type();
                if ((type == QEvent::Expose && (!mAsked || (mAnswered && mFittedUnshown)))
                    || ((type == QEvent::Move || type == QEvent::Resize) && event->spontaneous())) {
                    if (type != QEvent::Expose)
                        mAnswered = true;
                    const bool shown = mHandle->isExposed();
                    QMetaObject::invokeMethod(this, [this, shown]() { review(shown); }, Qt::QueuedConnection);
                }
            }
            return false;
        }
        switch (event->type()) {
        case QEvent::Resize:
            // The program's own resize; the window system's reports come
            // spontaneously.
            if (!event->spontaneous())
                mSize = static_cast<QResizeEvent*>(event)->size();
            break;
        case QEvent::Show:
            watchHandle();
            break;
        case QEvent::Move:
        case QEvent::WindowStateChange:
            break;
        default:
            return false;
        }
        if (mFits > 0 || !mWindow->isVisible() || frameMargins(mWindow).isNull())
            return false;
        if (!placedByWindowManager())
            fit();
        return false;
    }

private:
    // Fits after the first one, for a window manager that places the window
    // past the area's edge.
    static const int kMaxRefits = 2;

    // A maximised or full-screen window is the window manager's to place.
    bool placedByWindowManager()
    {
        if (!(mWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
            return false;
        finish();
        return true;
    }

    void watchHandle()
    {
        QWindow* handle = mWindow->windowHandle();
        if (handle && handle != mHandle) {
            if (mHandle)
                mHandle->removeEventFilter(this);
            mHandle = handle;
            handle->installEventFilter(this);
        }
    }

    // Where the window is now fitted (the program's own resize and move that
    // this sends come back to the filter, unspontaneous).
    void fit()
    {
        ++mFits;
        const QRect before = mWindow->frameGeometry();
        placeInside(mWindow, before.topLeft(), mSize, mArea);
        const QRect after = mWindow->frameGeometry();
        QLOG_INFO() << "Window" << mWindow->objectName() << "fitted with its frame into" << mArea << ": frame"
                    << before << "->" << after;
        // Nothing asked of the window manager: no answer to wait for.
        mAsked = after != before;
        mAnswered = !mAsked;
        mFittedUnshown = !mHandle || !mHandle->isVisible();
        review(mHandle && mHandle->isExposed());
    }

    // Once the window manager has answered the last fit: fits again while
    // the frame lies outside the area, and is done when the window was shown
    // (at the answer) with its frame inside.
    void review(bool shown)
    {
        if (mDone || !mAnswered || placedByWindowManager())
            return;
        const QRect frame = mWindow->frameGeometry();
        if (mArea.contains(frame)) {
            if (shown) {
                QLOG_INFO() << "Window" << mWindow->objectName() << "settled with its frame" << frame << "inside"
                            << mArea;
                finish();
            }
        } else if (mFits <= kMaxRefits) {
            QLOG_INFO() << "Window" << mWindow->objectName() << "placed by the window manager with its frame"
                        << frame << "outside" << mArea;
            fit();
        } else {
            finish();
        }
    }

    void finish()
    {
        mDone = true;
        mWindow->removeEventFilter(this);
        if (mHandle)
            mHandle->removeEventFilter(this);
        setParent(nullptr);
        deleteLater();
    }

    QWidget* mWindow;
    QPointer<QWindow> mHandle;
    QSize mSize;
    QRect mArea;
    int mFits = 0;
    // The last fit asked the window manager for a place.
    bool mAsked = false;
    // The window manager has answered since the last fit (or it was asked
    // nothing).
    bool mAnswered = false;
    // The last fit came before the window system was asked to show the
    // window.
    bool mFittedUnshown = false;
    bool mDone = false;
};

// Fits the window into the area now (with its frame when that is known) and
// once more when the window system frames it.
void fitWithFrame(QWidget* widget, const QPoint& pos, const QSize& size, const QRect& area)
{
    placeInside(widget, pos, size, area);
    if (!widget->isWindow() || area.isEmpty())
        return;
    const bool framed = widget->isVisible() && !frameMargins(widget).isNull();
    FrameFitter* fitter = FrameFitter::of(widget);
    if (framed) {
        if (fitter) {
            widget->removeEventFilter(fitter);
            delete fitter;
        }
        return;
    }
    if (fitter)
        fitter->setPlace(widget->size(), area);
    else
        new FrameFitter(widget, widget->size(), area);
}

void drawPicture(QPainter* painter, const char* path, const QRect& target)
{
    const QPixmap& pixmap = resourcePixmap(path);
    if (!pixmap.isNull() && target.width() > 0 && target.height() > 0)
        painter->drawPixmap(target, pixmap);
}
} // namespace

void VUiUtils::saveWindowPosition(const QWidget* widget, const QString& group)
{
    VAppSettings::setUserGroupValue(group, QLatin1String(kMaximizedKey), widget->isMaximized());
    VAppSettings::setUserGroupValue(group, QLatin1String(kSizeKey), widget->size());
    VAppSettings::setUserGroupValue(group, QLatin1String(kPosKey), widget->pos());
    QLOG_TRACE() << "saveWindowPosition - Window:" << group << " Size:" << widget->size() << " Pos:" << widget->pos();
}

bool VUiUtils::loadWindowPosition(QWidget* widget, const QString& group, bool show)
{
    const QSize size = VAppSettings::userGroupValue(group, QLatin1String(kSizeKey), QSize(0, 0)).toSize();
    QPoint pos = VAppSettings::userGroupValue(group, QLatin1String(kPosKey), QPoint(0, 0)).toPoint();
    const bool maximized = VAppSettings::userGroupValue(group, QLatin1String(kMaximizedKey), false).toBool();
    QLOG_TRACE() << "loadWindowPosition - Window:" << group << " Size:" << size << " Pos:" << pos;

    // No record (first start) counts as a stored size of 0 by 0.
    if (!size.isValid() || (size.width() == 0 && size.height() == 0)) {
        if (show)
            widget->show();
        return false;
    }
    if (maximized) {
        if (show)
            widget->showMaximized();
        return true;
    }

    const QRect available = availableGeometryAt(pos);
    const QRect usable = available.adjusted(0, 0, -kScreenEdgeMargin, -kScreenEdgeMargin);
    if (!usable.contains(pos)) {
        pos = available.isValid() ? available.topLeft() : QPoint(0, 0);
        QLOG_TRACE() << "loadWindowPosition - Window:" << group << " Adjusted Pos:" << pos;
    }
    placeInside(widget, pos, size, available);
    if (show)
        widget->show();
    // Once framed by the window system (at once, or when the window manager
    // has taken the window), the window fits with its frame.
    fitWithFrame(widget, widget->pos(), widget->size(), available);
    if (widget->size() != size || widget->pos() != pos) {
        QLOG_INFO() << "loadWindowPosition - Window:" << group << "fitted into the screen" << available
                    << " Size:" << widget->size() << " Pos:" << widget->pos();
    }
    return true;
}

QRect VUiUtils::availableGeometryAt(const QPoint& point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect VUiUtils::fitIntoArea(const QRect& wanted, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty())
        return wanted;
    const QSize size = wanted.size().boundedTo(area.size()).expandedTo(minimum);
    // In 64 bits: a stored position may lie anywhere in the int range.
    const auto fit = [](qint64 at, qint64 length, qint64 areaStart, qint64 areaLength) {
        return int(qMax(qMin(at, areaStart + areaLength - length), areaStart));
    };
    return QRect(QPoint(fit(wanted.x(), size.width(), area.x(), area.width()),
                        fit(wanted.y(), size.height(), area.y(), area.height())),
                 size);
}

void VUiUtils::fitOnScreen(QWidget* widget)
{
    if (!widget)
        return;
    fitWithFrame(widget, widget->pos(), widget->size(), availableGeometryAt(widget->pos()));
}

void VUiUtils::disconnectChildren(QWidget* widget)
{
    for (QObject* child : widget->findChildren<QObject*>())
        child->disconnect(widget);
}

void VUiUtils::clearLayout(QLayout* layout, bool deleteItems)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (deleteItems)
            delete item;
    }
}

static QLayout* layoutOf(QWidget* container)
{
    QLayout* layout = container->layout();
    if (!layout)
        layout = new QVBoxLayout(container);
    return layout;
}

void VUiUtils::insertWidget(QWidget* container, QWidget* widget, const QMargins& margins)
{
    QLayout* layout = layoutOf(container);
    layout->addWidget(widget);
    if (!margins.isNull())
        layout->setContentsMargins(margins);
}

void VUiUtils::insertWidget(QWidget* container, QWidget* widget, int margin)
{
    QLayout* layout = layoutOf(container);
    layout->addWidget(widget);
    if (margin >= 0)
        layout->setContentsMargins(margin, margin, margin, margin);
}

void VUiUtils::insertWidgetCentered(QWidget* container, QWidget* widget, const QMargins& margins)
{
    QBoxLayout* layout = qobject_cast<QBoxLayout*>(container->layout());
    if (!layout) {
        if (container->layout()) {
            QLOG_WARN() << "insertWidgetCentered: the container's layout is no box layout";
            return;
        }
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (!margins.isNull())
        layout->setContentsMargins(margins);

    layout->addStretch();
    QHBoxLayout* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHorizontalStretch(32);
    policy.setVerticalStretch(32);
    widget->setSizePolicy(policy);
}

void VUiUtils::drawRectShadow(QPainter* painter, const QRect& cell, const QSize& thumbnailSize, int xOffset,
                              int yOffset)
{
    const int x = cell.left() + xOffset + 10;
    const int y = cell.top() + yOffset + 10;
    const int w = thumbnailSize.width();
    const int h = thumbnailSize.height();
    drawPicture(painter, ":Images/ic_upper_right_fade.png", QRect(x + w, y, 8, 8));
    drawPicture(painter, ":Images/ic_lower_left_fade.png", QRect(x, y + h, 8, 8));
    drawPicture(painter, ":Images/ic_lower_right_fade.png", QRect(x + w, y + h, 8, 8));
    drawPicture(painter, ":Images/ic_bottom_shadow.png", QRect(x + 8, y + h, w - 8, 8));
    drawPicture(painter, ":Images/ic_right_shadow.png", QRect(x + w, y + 8, 8, h - 8));
}

void VUiUtils::drawPlaceholderThumbnail(QPainter* painter, const QRect& cell, const QSize& thumbnailSize)
{
    const QPixmap& blank = resourcePixmap(":Images/thumbnail_blank.png");
    if (blank.isNull())
        return;
    const int left = cell.left() + (cell.width() - thumbnailSize.width()) / 2;
    const int top = cell.top() + (cell.height() - thumbnailSize.height()) / 2;
    painter->drawPixmap(QRect(QPoint(left, top), thumbnailSize), blank);
}

QStringList VUiUtils::wrappedLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
