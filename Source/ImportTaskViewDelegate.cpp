#include "ImportTaskViewDelegate.h"

#include "Task.h"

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
// The failures a row names at most; with more, the last line counts the rest.
const int kMaxFailureLines = 4;

// The lines that name the failures of an ended task; none while it works.
QList<TaskFailure> failureLines(const Task* task)
{
    if (task->isTaskStarted())
        return {};
    QList<TaskFailure> failures = task->failures();
    if (failures.size() > kMaxFailureLines) {
        const int more = failures.size() - (kMaxFailureLines - 1);
        failures = failures.mid(0, kMaxFailureLines - 1);
        failures.append({QString(), ImportTaskViewDelegate::tr("and %1 more").arg(more)});
    }
    return failures;
}

// A failure's line in the width: the file name is shortened in its middle
// so that the reason stays whole as long as it can.
QString fittedLine(const TaskFailure& failure, const QFontMetrics& metrics, int width)
{
    const QString whole = failure.text();
    if (metrics.horizontalAdvance(whole) <= width || failure.fileName.isEmpty())
        return metrics.elidedText(whole, Qt::ElideRight, width);
    const int rest = metrics.horizontalAdvance(whole) - metrics.horizontalAdvance(failure.fileName);
    const int nameWidth = width - rest;
    if (nameWidth < metrics.horizontalAdvance(QStringLiteral("ab...yz")))
        return metrics.elidedText(whole, Qt::ElideMiddle, width);
    const TaskFailure shortened{metrics.elidedText(failure.fileName, Qt::ElideMiddle, nameWidth), failure.reason};
    return metrics.elidedText(shortened.text(), Qt::ElideRight, width);
}
} // namespace

ImportTaskViewDelegate::ImportTaskViewDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
}

QSize ImportTaskViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Task* task = static_cast<const Task*>(index.data(Qt::DisplayRole).value<void*>());
    const int lines = task ? failureLines(task).size() : 0;
    if (lines == 0)
        return QSize(kRowWidth, kRowHeight);
    // The progress text starts half-way down the row; each failure takes a
    // line below it.
    const int textTop = kInnerMargin + kRowHeight / 2;
    const int height = textTop + (lines + 1) * option.fontMetrics.lineSpacing() + kInnerMargin;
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
    const QRect row(whole.topLeft(), QSize(whole.width(), qMin(whole.height(), kRowHeight)));
    const QRect inner = row.adjusted(kInnerMargin, kInnerMargin, -kInnerMargin, -kInnerMargin);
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

    const QList<TaskFailure> failures = failureLines(task);
    painter->setPen(failures.isEmpty() ? QColor(Qt::gray) : kFailureColor);
    const int textTop = inner.top() + (started ? row.height() / 3 * 2 : row.height() / 2);
    const QRect textRect(QPoint(textLeft, textTop), QPoint(textRight, row.bottom()));
    const QFontMetrics metrics = painter->fontMetrics();
    const QString text = metrics.elidedText(task->progressText(), Qt::ElideMiddle, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);

    int lineTop = textTop;
    for (const TaskFailure& failure : failures) {
        lineTop += metrics.lineSpacing();
        const QRect lineRect(textLeft, lineTop, textRect.width(), metrics.height());
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignTop, fittedLine(failure, metrics, lineRect.width()));
    }
    painter->restore();
}
