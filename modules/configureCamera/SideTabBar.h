#pragma once

#include <QButtonGroup>
#include <QIcon>
#include <QRect>
#include <QVariant>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

// A vertical column of checkable flat buttons that behave as tabs. Every tab
// has a name (its button's object name) besides its position; the owner
// addresses tabs by either. A position or name that names no tab makes a
// setter do nothing and a getter return an empty value.
class SideTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit SideTabBar(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int insertTab(const QString& name, int index, const QString& text);
    int insertTab(const QString& name, int index, const QIcon& icon, const QString& text);
    int addTab(const QString& name, const QString& text);
    int addTab(const QString& name, const QIcon& icon, const QString& text);

    int count() const;
    int currentIndex() const { return mCurrentIndex; }
    int namedTabIndex(const QString& name) const;
    void setCurrentNamedTab(const QString& name);

    // The geometry of the tab's button in the bar; null when there is no such tab.
    QRect tabRect(int index) const;
    void showTabs(bool show);
    void updateTabButtonGroupIds();

    void setTabText(int index, const QString& text);
    void setTabText(const QString& name, const QString& text);
    QString tabText(int index) const;
    QString tabText(const QString& name) const;
    void setTabIcon(int index, const QIcon& icon);
    void setTabIcon(const QString& name, const QIcon& icon);
    QIcon tabIcon(int index) const;
    QIcon tabIcon(const QString& name) const;
    void setTabToolTip(int index, const QString& tip);
    void setTabToolTip(const QString& name, const QString& tip);
    QString tabToolTip(int index) const;
    QString tabToolTip(const QString& name) const;
    void setTabData(int index, const QVariant& data);
    void setTabData(const QString& name, const QVariant& data);
    QVariant tabData(int index) const;
    QVariant tabData(const QString& name) const;
    void setTabVisible(int index, bool visible);
    void setTabVisible(const QString& name, bool visible);
    bool isTabVisible(int index) const;
    bool isTabVisible(const QString& name) const;
    void setTabEnabled(int index, bool enabled);
    void setTabEnabled(const QString& name, bool enabled);
    bool isTabEnabled(int index) const;
    bool isTabEnabled(const QString& name) const;

public slots:
    // Emits both signals even when the index does not change; a position
    // that names no tab changes nothing and emits nothing.
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);
    void currentChanged(const QString& name);

private slots:
    void tabButtonClicked();

private:
    QPushButton* tabButton(int index) const;

    int mCurrentIndex = -1;
    QVBoxLayout* mLayout = nullptr;
    QButtonGroup mButtonGroup;
};
