#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

// The form of the language dialog, built in code. The object names are the
// style sheet's handles.
class Ui_SelectLanguageDlg
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QListWidget* languageList = nullptr;
    QFrame* mBottomButtonFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* mLanguageCancelButton = nullptr;
    QPushButton* doneBtn = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// Asks for the user-interface language: one row per available language,
// showing its native name. "Next" accepts, "Exit" rejects.
class SelectLanguageDlg : public QDialog
{
    Q_OBJECT

public:
    SelectLanguageDlg(QWidget* parent, const QString& currentKey, const QString& styleSheetPath);
    ~SelectLanguageDlg() override;

    // The key of the selected row; empty when none is selected.
    QString selectedLangKey() const;

private:
    Ui_SelectLanguageDlg* ui;
};
