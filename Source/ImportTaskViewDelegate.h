#pragma once

#include <QAbstractItemDelegate>
#include <QStringList>

class Task;

// Paints one row of the import and export queue: the task's icon, its title,
// a progress bar while it works, and its progress text elided in the middle.
// A task that has ended with failures gets a taller row that names the
// files that failed, each with its reason whole, on as many lines as the
// row's width needs.
class ImportTaskViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit ImportTaskViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The lines that name an ended task's failures in a text column of that
    // width, each failure whole and broken at its words; none while it works.
    static QStringList failureTextLines(const Task* task, const QFont& font, int width);
};
