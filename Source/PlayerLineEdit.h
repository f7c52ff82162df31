#pragma once

#include <QLineEdit>

// The movie title of the player view: reads as a label and becomes a text
// field while it has the focus. It reports gaining the focus, after the line
// edit's own focus handling, so that the view can pause a playing movie for
// the edit; losing the focus is the line edit's usual handling.
class PlayerLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit PlayerLineEdit(QWidget* parent = nullptr);

signals:
    void focusIn();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
