#pragma once

#include <QListView>
#include <QPushButton>

class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

// The form of the "Imports / Exports" window ("ImportViewWidget", 549 x 421):
// the task list above a row with the Clear button at its right.
class Ui_ImportViewWidget
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QListView* myImportViewListView = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* cleanUpButton = nullptr;
    QSpacerItem* verticalSpacer = nullptr;

    void setupUi(QWidget* ImportViewWidget);
    void retranslateUi(QWidget* ImportViewWidget);
};
