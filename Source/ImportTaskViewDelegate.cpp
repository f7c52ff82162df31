#include "ImportTaskViewDelegate.h"

#include "Task.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace
{
const QColor kRowColor(51, 51, 51);
// The title is drawn light on the dark row so that it stays readable.
const QColor kTitleColor(235, 235, 235);
const int kIconSpacing = 7;
const int kBarGap = 2;
const int kBarHeight = 15;
} // namespace

ImportTaskViewDelegate::ImportTaskViewDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
}

QSize ImportTaskViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(300, 60);
}

void ImportTaskViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const Task* task = static_cast<const Task*>(index.data(Qt::DisplayRole).value<void*>());
    if (!task)
        return;
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->fillRect(row, kRowColor);

    const QRect inner = row.adjusted(2, 2, -2, -2);
    int textLeft = inner.left();
    const QIcon icon = task->icon();
    if (!icon.isNull()) {
        icon.paint(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
        textLeft = row.left() + icon.actualSize(inner.size()).width() + kIconSpacing;
    }
    const int textRight = inner.right();
    const bool started = task->isTaskStarted();

    painter->setPen(kTitleColor);
    const int titleBottom = inner.top() + inner.height() / (started ? 3 : 2);
    painter->drawText(QRect(QPoint(textLeft, inner.top()), QPoint(textRight, titleBottom)),
                      Qt::AlignLeft | Qt::AlignBottom, task->title());

    if (started) {
        QStyleOptionProgressBar bar;
        bar.state = QStyle::State_Enabled;
        bar.direction = QApplication::layoutDirection();
        bar.fontMetrics = QApplication::fontMetrics();
        bar.minimum = 0;
        bar.maximum = task->maximumProgressValue();
        bar.progress = task->progressValue();
        bar.textAlignment = Qt::AlignCenter;
        bar.textVisible = true;
        const int barTop = inner.top() + inner.height() / 3 + kBarGap;
        bar.rect = QRect(textLeft, barTop, textRight - textLeft + 1, kBarHeight);
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    }

    painter->setPen(Qt::gray);
    const int textTop = inner.top() + (started ? row.height() / 3 * 2 : row.height() / 2);
    const QRect textRect(QPoint(textLeft, textTop), QPoint(textRight, row.bottom()));
    const QString text =
        painter->fontMetrics().elidedText(task->progressText(), Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
    painter->restore();
}
