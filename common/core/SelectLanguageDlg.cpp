/*
 * Builds the language-choice dialog in code and fills it with the localizer's available languages.
 * setupUi creates the widget tree: a framed label and a sorted list, above a bottom frame holding
 * the Exit and Next buttons. It ends with retranslateUi, so the texts follow whichever translator
 * is installed at that moment. The dialog's constructor runs setupUi before it applies the
 * optional style sheet, which matches the object names set there. It then wires the buttons to
 * accept and reject and preselects a row, and selectedLangKey later returns the key stored in the
 * chosen item rather than its displayed name.
 */
#include "SelectLanguageDlg.h"

#include "VAppLocalizer.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_SelectLanguageDlg::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("SelectLanguageDlg"));
    dialog->resize(332, 336);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // The only margin is 8 pixels at the bottom, so both frames span the dialog's full width and
    // meet edge to edge.
    verticalLayout->setContentsMargins(0, 0, 0, 8);

    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout_2 = new QVBoxLayout(frame);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(48, 12, 48, 12);
    label = new QLabel(frame);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    verticalLayout_2->addWidget(label);
    languageList = new QListWidget(frame);
    languageList->setObjectName(QStringLiteral("languageList"));
    languageList->setFocusPolicy(Qt::NoFocus);
    // With sorting on, rows are ordered by their displayed native names rather than by the map's
    // key order, so row 0 is the alphabetically first name.
    languageList->setSortingEnabled(true);
    verticalLayout_2->addWidget(languageList);
    verticalLayout->addWidget(frame);

    mBottomButtonFrame = new QFrame(dialog);
    mBottomButtonFrame->setObjectName(QStringLiteral("mBottomButtonFrame"));
    mBottomButtonFrame->setFrameShape(QFrame::StyledPanel);
    mBottomButtonFrame->setFrameShadow(QFrame::Raised);
    horizontalLayout = new QHBoxLayout(mBottomButtonFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(12, 12, 12, 11);
    mLanguageCancelButton = new QPushButton(mBottomButtonFrame);
    mLanguageCancelButton->setObjectName(QStringLiteral("mLanguageCancelButton"));
    // Auto-default is off on Exit, so Next, the only default button, is the one Enter triggers.
    mLanguageCancelButton->setAutoDefault(false);
    mLanguageCancelButton->setFlat(true);
    horizontalLayout->addWidget(mLanguageCancelButton);
    horizontalLayout->addItem(new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    doneBtn = new QPushButton(mBottomButtonFrame);
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    doneBtn->setDefault(true);
    horizontalLayout->addWidget(doneBtn);
    verticalLayout->addWidget(mBottomButtonFrame);

    // This must come after the widgets exist, since retranslateUi dereferences the label and both
    // buttons.
    retranslateUi(dialog);
}

// All visible texts go through the translation context "SelectLanguageDlg", so calling this again
// after a new translator is installed refreshes them in place.
void Ui_SelectLanguageDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("SelectLanguageDlg", "Select Language"));
    label->setText(QCoreApplication::translate("SelectLanguageDlg", "Please choose your language."));
    mLanguageCancelButton->setText(QCoreApplication::translate("SelectLanguageDlg", "Exit"));
    doneBtn->setText(QCoreApplication::translate("SelectLanguageDlg", "Next"));
}

SelectLanguageDlg::SelectLanguageDlg(QWidget* parent, const QString& currentKey, const QString& styleSheetPath)
    : QDialog(parent), ui(new Ui_SelectLanguageDlg)
{
    ui->setupUi(this);

    // An empty path skips styling, and an unreadable file only logs a warning and leaves the
    // default look.
    if (!styleSheetPath.isEmpty()) {
        QFile styleSheet(styleSheetPath);
        if (styleSheet.open(QIODevice::ReadOnly)) {
            setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
        } else {
            QLOG_WARN() << "Language dialog: no style sheet at" << styleSheetPath;
        }
    }

    connect(ui->doneBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->mLanguageCancelButton, &QPushButton::clicked, this, &QDialog::reject);

    const QMap<QString, QString>& languages = VAppLocalizer::appLocalizer()->availableLanguages();
    QListWidgetItem* current = nullptr;
    for (auto it = languages.cbegin(); it != languages.cend(); ++it) {
        // Each item shows the native name and keeps the language key under Qt::UserRole, where
        // selectedLangKey reads it back.
        QListWidgetItem* item = new QListWidgetItem(it.value(), ui->languageList);
        item->setData(Qt::UserRole, it.key());
        // The key is matched exactly, so "de_DE" matches no "de" row and falls through to the
        // first-row default below.
        if (it.key() == currentKey)
            current = item;
    }
    // With no match the first sorted row is preselected; with an empty list nothing is selected.
    if (!current && ui->languageList->count() > 0)
        current = ui->languageList->item(0);
    if (current)
        ui->languageList->setCurrentItem(current);
}

SelectLanguageDlg::~SelectLanguageDlg()
{
    // Only the form struct is deleted here; its widgets are children of the dialog and are
    // destroyed along with it.
    delete ui;
}

QString SelectLanguageDlg::selectedLangKey() const
{
    const QList<QListWidgetItem*> selected = ui->languageList->selectedItems();
    // Only the first selected item counts, and its stored key is returned rather than its text.
    return selected.isEmpty() ? QString() : selected.first()->data(Qt::UserRole).toString();
}
