/*
 * Builds the main views' tool bar, fixed at 55 pixels high with 24-pixel icons over their text,
 * and makes its buttons: push buttons with optional room for a style-sheet icon, and icon-only
 * tool buttons pinned to 34 x 36. Every button is parented to the bar, which is how getChildren
 * finds them again by type.
 */
#include "ToolBar.h"

#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace
{
// The object name Qt gives the button that opens a full bar's overflow.
const char kExtensionButtonName[] = "qt_toolbar_ext_button";
} // namespace

ToolBar::ToolBar(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // layout() may return null, so the spacing and margins are set only when the bar has a layout.
    if (QLayout* barLayout = layout()) {
        barLayout->setSpacing(3);
        barLayout->setContentsMargins(5, 5, 5, 5);
    }
    // Last: the settings above let the bar's layout reset the minimum.
    setMinimumHeight(55);
    setMaximumHeight(55);
}

QPushButton* ToolBar::makePushButton(const QString& objectName, const QString& text, bool padForIcon,
                                     const QString& toolTip, bool enabled)
{
    auto* button = new QPushButton(this);
    button->setObjectName(objectName);
    QString label = text;
    if (padForIcon)
        label.prepend(tr("     ", "DO NOT TOUCH - padding in front of share button for icon, to get around button style bug"));
    button->setText(label);
    button->setEnabled(enabled);
    button->setToolTip(toolTip);
    return button;
}

QToolButton* ToolBar::makeToolButton(const QString& objectName, const QString& toolTip, const QString& text,
                                     bool enabled)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(text);
    button->setEnabled(enabled);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Setting resize, minimum and maximum together pins the size, so neither the bar's layout nor
    // the style can stretch the button.
    const QSize size(34, 36);
    button->resize(size);
    button->setMinimumSize(size);
    button->setMaximumSize(size);
    return button;
}

void ToolBar::getChildren(QList<QWidget*>& out) const
{
    for (QToolButton* button : findChildren<QToolButton*>()) {
        // Qt's own overflow button is also a QToolButton child of the bar, so it is recognised by
        // its object name and left out.
        if (button->objectName() != QLatin1String(kExtensionButtonName))
            out.append(button);
    }
    for (QPushButton* button : findChildren<QPushButton*>())
        out.append(button);
}
