#include "ImportTaskViewDelegate.h"

#include "Task.h"

#include <VUiUtils.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace
{
const QColor kRowColor(51, 51, 51);
// The title is drawn light on the dark row so that it stays readable.
const QColor kTitleColor(235, 235, 235);
// The failures of an ended task, readable on the dark row.
const QColor kFailureColor(255, 196, 120);
const int kIconSpacing = 7;
const int kBarGap = 2;
const int kBarHeight = 15;
const int kRowHeight = 60;
const int kRowWidth = 300;
const int kInnerMargin = 2;
// The failures a row names at most; with more, the last one counts the rest.
const int kMaxListedFailures = 4;

// The failures an ended task's row names, and after them its notes (what it
// brought over but cannot show whole); none while it works.
QList<TaskFailure> listedFailures(const Task* task)
{
    if (task->isTaskStarted())
        return {};
    QList<TaskFailure> failures = task->failures() + task->notes();
    if (failures.size() > kMaxListedFailures) {
        const int more = failures.size() - (kMaxListedFailures - 1);
        failures = failures.mid(0, kMaxListedFailures - 1);
        failures.append({QString(), ImportTaskViewDelegate::tr("and %1 more").arg(more)});
    }
    return failures;
}

// The row of the usual height inside the item rectangle, and the text
// column in it: right of the icon, to the inner rectangle's right.
QRect bandRow(const QRect& whole)
{
    return QRect(whole.topLeft(), QSize(whole.width(), qMin(whole.height(), kRowHeight)));
}

QRect textColumn(const QRect& row, const QIcon& icon)
{
    const QRect inner = row.adjusted(kInnerMargin, kInnerMargin, -kInnerMargin, -kInnerMargin);
    int left = inner.left();
    if (!icon.isNull())
        left = row.left() + icon.actualSize(inner.size()).width() + kIconSpacing;
    return QRect(QPoint(left, inner.top()), QPoint(inner.right(), inner.bottom()));
}

// The width a row gets: the list's, as the list lays its rows out across
// itself, and never less than the usual row.
int rowWidth(const QStyleOptionViewItem& option)
{
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        return qMax(kRowWidth, view->viewport()->width());
    return option.rect.width() > 0 ? option.rect.width() : kRowWidth;
}
} // namespace

QStringList ImportTaskViewDelegate::failureTextLines(const Task* task, const QFont& font, int width)
{
    QStringList lines;
    for (const TaskFailure& failure : listedFailures(task))
        lines << VUiUtils::wrappedLines(failure.text(), font, width);
    return lines;
}

ImportTaskViewDelegate::ImportTaskViewDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
}

QSize ImportTaskViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Task* task = static_cast<const Task*>(index.data(Qt::DisplayRole).value<void*>());
    if (!task)
        return QSize(kRowWidth, kRowHeight);
    const QRect row(0, 0, rowWidth(option), kRowHeight);
    const int lines = failureTextLines(task, option.font, textColumn(row, task->icon()).width()).size();
    if (lines == 0)
        return QSize(kRowWidth, kRowHeight);
    // The progress text starts half-way down the row; each failure line
    // goes below it.
    const int textTop = kInnerMargin + kRowHeight / 2;
    const int height = textTop + (lines + 1) * QFontMetrics(option.font).lineSpacing() + kInnerMargin;
    return QSize(kRowWidth, qMax(kRowHeight, height));
}

void ImportTaskViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const Task* task = static_cast<const Task*>(index.data(Qt::DisplayRole).value<void*>());
    if (!task)
        return;
    const QRect whole = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->fillRect(whole, kRowColor);

    // The bands of a row of the usual height; failure lines go below them.
    const QRect row = bandRow(whole);
    const QRect inner = row.adjusted(kInnerMargin, kInnerMargin, -kInnerMargin, -kInnerMargin);
    const QIcon icon = task->icon();
    if (!icon.isNull())
        icon.paint(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, QIcon::Normal, QIcon::Off);
    const QRect column = textColumn(row, icon);
    const int textLeft = column.left();
    const int textRight = column.right();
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

    const QStringList failures = failureTextLines(task, painter->font(), column.width());
    painter->setPen(failures.isEmpty() ? QColor(Qt::gray) : kFailureColor);
    const int textTop = inner.top() + (started ? row.height() / 3 * 2 : row.height() / 2);
    const QRect textRect(QPoint(textLeft, textTop), QPoint(textRight, row.bottom()));
    const QFontMetrics metrics = painter->fontMetrics();
    const QString text = metrics.elidedText(task->progressText(), Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);

    // Each failure whole, on as many lines as it takes.
    int lineTop = textTop;
    for (const QString& line : failures) {
        lineTop += metrics.lineSpacing();
        const QRect lineRect(textLeft, lineTop, textRect.width(), metrics.height());
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignTop, line);
    }
    painter->restore();
}
