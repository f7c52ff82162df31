#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;

// Stand-in for the upload window until the upload subsystem lands: an empty
// top-level window of the dialog type, kept for the whole run; closing it
// only hides it.
class UploadDialog : public QWidget
{
    Q_OBJECT

public:
    UploadDialog(const QString& text, bool flag, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Called once, right after construction.
    void init(const QString& text, bool flag);

protected:
    void closeEvent(QCloseEvent* event) override;
};
