#include "ImportCompleteWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogLabel.h"

#include "DeviceMovieDeletion.h"

ImportCompleteWindow::ImportCompleteWindow(QWidget* parent, const QStringList& importedPaths, bool allImported)
    : QDialog(parent), mPaths(importedPaths)
{
    setWindowTitle(allImported ? tr("Import Complete", "Import Complete dialog title")
                               : tr("Import Incomplete", "Import Complete dialog title"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(10, 10, 10, 10);
    text->setSpacing(15);
    QLabel* heading = makeDialogLabel(allImported ? tr("Import Complete") : tr("Import Incomplete"), 14, QFont::Bold, this);
    heading->setObjectName(QStringLiteral("heading"));
    text->addWidget(heading);
    text->addWidget(makeDialogLabel(allImported ? tr("All of your movies have been imported.  Do you want\nto keep or "
                                               "delete the originals on your camera?")
                                          : tr("Only some of your movies were imported.  For the\nmovies that were "
                                               "imported, do you want to keep\nor delete the originals on your "
                                               "camera?"),
                              10, QFont::Normal, this));
    outer->addLayout(text);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(15, 2, 10, 10);
    buttons->setSpacing(20);
    auto* keep = new QPushButton(tr("Keep Originals"), this);
    auto* remove = new QPushButton(tr("Delete Originals"), this);
    keep->setFixedHeight(22);
    remove->setFixedHeight(22);
    buttons->addWidget(keep);
    buttons->addWidget(remove);
    outer->addLayout(buttons);

    connect(keep, &QPushButton::clicked, this, &ImportCompleteWindow::onKeepOriginalClicked);
    connect(remove, &QPushButton::clicked, this, &ImportCompleteWindow::onDeleteOriginalClicked);
}

void ImportCompleteWindow::onKeepOriginalClicked()
{
    close();
}

void ImportCompleteWindow::onDeleteOriginalClicked()
{
    // Each movie with the data folder beside it: movies of one import may
    // come from several folders of the card.
    deleteDeviceMoviesWithMessage(mPaths, this);
    emit deleteOriginals(mPaths);
    close();
}

void ImportCompleteWindow::closeEvent(QCloseEvent* event)
{
    deleteLater();
    event->accept();
}
