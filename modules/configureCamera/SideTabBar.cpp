/*
 * Lays out tab buttons in a vertical box layout whose last item is an expanding spacer, so a tab's
 * position is its index in the layout and the count is the layout's count less one. Each button
 * also joins an exclusive button group whose ids are kept equal to positions, so a click is turned
 * back into a position through the checked id. Lookups by name scan the buttons for a matching
 * object name, and every named overload passes the found position to its positional twin.
 */
#include "SideTabBar.h"

#include <VStringUtils.h>

#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace
{
// Dynamic property name under which each button keeps the owner's tab data.
const char* const kTabDataProperty = "SideTabBarTabData";
// Style sheet given to buttons whose text spans more than one line.
const char* const kTallButtonStyleSheet = ":/TabMatrix/sidebarStylesheetTall.qss";
} // namespace

SideTabBar::SideTabBar(QWidget* parent)
    : QWidget(parent)
{
    // Exclusive, so checking one tab's button unchecks the one checked before.
    mButtonGroup.setExclusive(true);
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    // This spacer stays after every button: insertTab never inserts past count(), which is the
    // spacer's index, and count() relies on it being the one non-button item.
    mLayout->addItem(new QSpacerItem(5, 5, QSizePolicy::Preferred, QSizePolicy::Expanding));
    setMinimumSize(125, 31);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
}

QSize SideTabBar::sizeHint() const
{
    return QWidget::sizeHint();
}

QSize SideTabBar::minimumSizeHint() const
{
    return QWidget::minimumSizeHint();
}

int SideTabBar::count() const
{
    // One layout item is the trailing spacer, so an empty bar has count zero.
    return mLayout->count() - 1;
}

QPushButton* SideTabBar::tabButton(int index) const
{
    // Also rejects the spacer's index, so only buttons are returned.
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = mLayout->itemAt(index);
    return item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
}

int SideTabBar::insertTab(const QString& name, int index, const QString& text)
{
    const int n = count();
    // A negative or too large index appends; e.g. with three tabs, index 7 becomes 3, placing the
    // button just before the spacer.
    const int position = (index >= 0 && index <= n) ? index : n;
    auto* button = new QPushButton(this);
    if (text.contains(QLatin1Char('\n')))
        button->setStyleSheet(VStringUtils::readStringFromFile(QString::fromLatin1(kTallButtonStyleSheet)));
    button->setText(text);
    button->setCheckable(true);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    button->setFlat(true);
    // Takes the bar's width at insert time as the button's minimum width.
    button->setMinimumSize(width(), 36);
    connect(button, &QPushButton::clicked, this, &SideTabBar::tabButtonClicked);
    mButtonGroup.addButton(button);
    mLayout->insertWidget(position, button, 0, Qt::AlignCenter);
    // Inserting in the middle shifts later buttons, so every id is reassigned to match its new
    // position; tabButtonClicked depends on this.
    updateTabButtonGroupIds();
    // The first tab added is checked and made current without emitting currentChanged.
    if (mCurrentIndex == -1)
    {
        mCurrentIndex = 0;
        if (QPushButton* first = tabButton(0))
            first->setChecked(true);
    }
    return position;
}

int SideTabBar::insertTab(const QString& name, int index, const QIcon& icon, const QString& text)
{
    const int position = insertTab(name, index, text);
    setTabIcon(position, icon);
    return position;
}

int SideTabBar::addTab(const QString& name, const QString& text)
{
    return insertTab(name, -1, text);
}

int SideTabBar::addTab(const QString& name, const QIcon& icon, const QString& text)
{
    return insertTab(name, -1, icon, text);
}

int SideTabBar::namedTabIndex(const QString& name) const
{
    for (int i = 0; i < count(); ++i)
    {
        QPushButton* button = tabButton(i);
        if (button && button->objectName() == name)
            return i;
    }
    return -1;
}

void SideTabBar::setCurrentNamedTab(const QString& name)
{
    // An unknown name gives -1, which setCurrentIndex ignores.
    setCurrentIndex(namedTabIndex(name));
}

void SideTabBar::setCurrentIndex(int index)
{
    QPushButton* button = tabButton(index);
    if (!button)
        return;
    mCurrentIndex = index;
    // The positional signal is emitted before the button is checked here; when the call comes from
    // a click the button is already checked.
    emit currentChanged(index);
    button->setChecked(true);
    // The name is taken from the group's button with this id, which is the positional button while
    // ids are in step; the positional button is the fallback.
    QAbstractButton* byId = mButtonGroup.button(index);
    emit currentChanged(byId ? byId->objectName() : button->objectName());
}

void SideTabBar::tabButtonClicked()
{
    // The exclusive group has already checked the clicked button, so its id is the new position.
    setCurrentIndex(mButtonGroup.checkedId());
}

QRect SideTabBar::tabRect(int index) const
{
    QPushButton* button = tabButton(index);
    return button ? button->geometry() : QRect();
}

void SideTabBar::showTabs(bool show)
{
    // Only shows or hides buttons; the current index and checked state stay as they are.
    for (int i = 0; i < count(); ++i)
    {
        if (QPushButton* button = tabButton(i))
            button->setVisible(show);
    }
}

void SideTabBar::updateTabButtonGroupIds()
{
    for (int i = 0; i < count(); ++i)
    {
        if (QPushButton* button = tabButton(i))
            mButtonGroup.setId(button, i);
    }
}

void SideTabBar::setTabText(int index, const QString& text)
{
    if (QPushButton* button = tabButton(index))
        button->setText(text);
}

void SideTabBar::setTabText(const QString& name, const QString& text)
{
    setTabText(namedTabIndex(name), text);
}

QString SideTabBar::tabText(int index) const
{
    QPushButton* button = tabButton(index);
    return button ? button->text() : QString();
}

QString SideTabBar::tabText(const QString& name) const
{
    return tabText(namedTabIndex(name));
}

void SideTabBar::setTabIcon(int index, const QIcon& icon)
{
    if (QPushButton* button = tabButton(index))
        button->setIcon(icon);
}

void SideTabBar::setTabIcon(const QString& name, const QIcon& icon)
{
    setTabIcon(namedTabIndex(name), icon);
}

QIcon SideTabBar::tabIcon(int index) const
{
    QPushButton* button = tabButton(index);
    return button ? button->icon() : QIcon();
}

QIcon SideTabBar::tabIcon(const QString& name) const
{
    return tabIcon(namedTabIndex(name));
}

void SideTabBar::setTabToolTip(int index, const QString& tip)
{
    if (QPushButton* button = tabButton(index))
        button->setToolTip(tip);
}

void SideTabBar::setTabToolTip(const QString& name, const QString& tip)
{
    setTabToolTip(namedTabIndex(name), tip);
}

QString SideTabBar::tabToolTip(int index) const
{
    QPushButton* button = tabButton(index);
    return button ? button->toolTip() : QString();
}

QString SideTabBar::tabToolTip(const QString& name) const
{
    return tabToolTip(namedTabIndex(name));
}

void SideTabBar::setTabData(int index, const QVariant& data)
{
    if (QPushButton* button = tabButton(index))
        button->setProperty(kTabDataProperty, data);
}

void SideTabBar::setTabData(const QString& name, const QVariant& data)
{
    setTabData(namedTabIndex(name), data);
}

QVariant SideTabBar::tabData(int index) const
{
    QPushButton* button = tabButton(index);
    // Also an empty QVariant when the tab exists but no data was set for it.
    return button ? button->property(kTabDataProperty) : QVariant();
}

QVariant SideTabBar::tabData(const QString& name) const
{
    return tabData(namedTabIndex(name));
}

void SideTabBar::setTabVisible(int index, bool visible)
{
    if (QPushButton* button = tabButton(index))
        button->setVisible(visible);
}

void SideTabBar::setTabVisible(const QString& name, bool visible)
{
    setTabVisible(namedTabIndex(name), visible);
}

bool SideTabBar::isTabVisible(int index) const
{
    QPushButton* button = tabButton(index);
    // Uses isVisibleTo(this), so a tab counts as visible while the bar itself is hidden, as long
    // as its own button is not hidden.
    return button ? button->isVisibleTo(this) : false;
}

bool SideTabBar::isTabVisible(const QString& name) const
{
    return isTabVisible(namedTabIndex(name));
}

void SideTabBar::setTabEnabled(int index, bool enabled)
{
    if (QPushButton* button = tabButton(index))
        button->setEnabled(enabled);
}

void SideTabBar::setTabEnabled(const QString& name, bool enabled)
{
    setTabEnabled(namedTabIndex(name), enabled);
}

bool SideTabBar::isTabEnabled(int index) const
{
    QPushButton* button = tabButton(index);
    return button ? button->isEnabled() : false;
}

bool SideTabBar::isTabEnabled(const QString& name) const
{
    return isTabEnabled(namedTabIndex(name));
}
