#pragma once

#include <QString>
#include <QWidget>

// One page of a wizard dialog. A page that wants the dialog's extra button
// answers a non-empty text from extraButtonText() and acts in
// extraButtonClicked(). The dialog itself never calls initPage(),
// commitChanges() or cancelChanges(): the concrete wizard asks its pages.
class VWizardPage : public QWidget
{
    Q_OBJECT

public:
    explicit VWizardPage(QWidget* parent = nullptr);

    // Fills the page before it is first shown; the base does nothing.
    virtual void initPage();
    // The extra button's text while this page is current; empty hides it.
    virtual QString extraButtonText();
    // Keeps what the user entered; false keeps the wizard open.
    virtual bool commitChanges();
    // Drops what the user entered; false keeps the wizard open.
    virtual bool cancelChanges();
    // The extra button was pressed while this page was current.
    virtual void extraButtonClicked();

signals:
    // The page has done its work (the wizard's handlePageFinished() hears it).
    void pageFinished();
};
