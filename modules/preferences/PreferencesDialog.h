#pragma once

#include <VSubView.h>

#include <QDialog>
#include <QString>

class QLabel;

// Stand-in for the preferences dialog: a modal dialog that names the page it
// was opened on and edits nothing. The main window keeps it as its
// preferences sub-view while it is open and deletes it once closed.
class PreferencesDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    PreferencesDialog(const QString& page, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    // Reads the values the dialog shows.
    void initialize();
    // Runs the dialog modally on the named page (empty: the first).
    int exec(const QString& page);
    using QDialog::exec;

    QString page() const { return mPage; }
    bool initialized() const { return mInitialized; }

private:
    QLabel* mPageLabel = nullptr;
    QString mPage;
    bool mInitialized = false;
};
