#pragma once

#include <QLabel>

// A one-line label that never asks for more width than a few characters:
// text that does not fit is drawn cut short with an ellipsis, while text()
// keeps the whole of it. For plain text only.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is drawn cut short at the current width.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownText() const;
};
