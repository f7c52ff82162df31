#pragma once

#include <QAbstractItemDelegate>

// Paints one row of the import and export queue: the task's icon, its title,
// a progress bar while it works, and its progress text elided in the middle.
// A task that has ended with failures gets a taller row that names the
// files that failed, with the reason, one line each.
class ImportTaskViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit ImportTaskViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
