/*
 * Builds the Imports / Exports window's widgets in code: an outer vertical layout with 10-pixel
 * margins holds an inner one, with the list view above a row where a spacer pushes the Clear
 * button to the right. retranslateUi sets the window title and the button text; setupUi calls it
 * once at the end, and the owning window calls it again on each language change.
 */
#include "ImportViewWidgetForm.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QListView>
#include <QPushButton>
#include <QSpacerItem>
#include <QWidget>

void Ui_ImportViewWidget::setupUi(QWidget* ImportViewWidget)
{
    // A name the caller gave the widget before setup stays; only an unnamed widget gets the
    // default one.
    if (ImportViewWidget->objectName().isEmpty())
        ImportViewWidget->setObjectName(QStringLiteral("ImportViewWidget"));
    ImportViewWidget->resize(549, 421);

    verticalLayout_2 = new QVBoxLayout(ImportViewWidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Spacing 0 keeps the list and the button row flush against each other.
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(10, 10, 10, 10);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);

    myImportViewListView = new QListView(ImportViewWidget);
    myImportViewListView->setObjectName(QStringLiteral("myImportViewListView"));
    myImportViewListView->setAlternatingRowColors(true);
    verticalLayout->addWidget(myImportViewListView);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // The spacer expands while the button keeps its size, so the button stays at the row's right
    // edge.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    cleanUpButton = new QPushButton(ImportViewWidget);
    cleanUpButton->setObjectName(QStringLiteral("cleanUpButton"));
    horizontalLayout->addWidget(cleanUpButton);
    verticalLayout->addLayout(horizontalLayout);

    verticalLayout_2->addLayout(verticalLayout);
    // Height 0 and not growing: the list takes the window's height.
    verticalSpacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    verticalLayout_2->addItem(verticalSpacer);

    // The texts are set last because retranslateUi writes to cleanUpButton, which must exist by
    // then.
    retranslateUi(ImportViewWidget);
}

void Ui_ImportViewWidget::retranslateUi(QWidget* ImportViewWidget)
{
    ImportViewWidget->setWindowTitle(QCoreApplication::translate("ImportViewWidget", "Imports / Exports"));
    cleanUpButton->setText(QCoreApplication::translate("ImportViewWidget", "Clear"));
}
