#pragma once

#include <QList>
#include <QString>
#include <QToolBar>

class QPushButton;
class QToolButton;

// The fixed-height tool bar of the main views, with factories that make the
// view buttons alike. Made buttons are children of the bar but not yet added
// to it: the view adds them in the order it wants.
class ToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit ToolBar(QWidget* parent);

    // With padForIcon the text gets five spaces in front, room for the icon
    // the style sheet draws on the button.
    QPushButton* makePushButton(const QString& objectName, const QString& text, bool padForIcon,
                                const QString& toolTip, bool enabled);
    // An icon-only button of fixed size 34 x 36; its picture comes from the
    // style sheet rule for its object name.
    QToolButton* makeToolButton(const QString& objectName, const QString& toolTip, const QString& text,
                                bool enabled);
    // Appends the bar's tool buttons, then its push buttons; the list is not
    // cleared first. The bar's own overflow button is not one of them.
    void getChildren(QList<QWidget*>& out) const;
};
