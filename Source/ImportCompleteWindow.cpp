#include "ImportCompleteWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogLabel.h"

#include "DeviceMovieDeletion.h"

#include <VUiUtils.h>

namespace
{
// The failed files listed at most; a line tells how many more there are.
const int kMaxListedFailures = 12;
// A longer line goes on, whole, on the next.
const int kMaxFailureLineWidth = 560;

// The failures the dialog lists.
QStringList listedFailures(const QStringList& failures)
{
    QStringList lines = failures.mid(0, kMaxListedFailures);
    if (failures.size() > kMaxListedFailures)
        lines << ImportCompleteWindow::tr("and %1 more").arg(failures.size() - kMaxListedFailures);
    return lines;
}
} // namespace

ImportCompleteWindow::ImportCompleteWindow(QWidget* parent, const QList<DeviceMovieFile>& importedOriginals,
                                           bool allImported, const QStringList& failures, const QStringList& notes)
    : QDialog(parent), mOriginals(importedOriginals)
{
    allImported = allImported && failures.isEmpty();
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
    // The files not imported, then the imported movies that cannot be
    // shown whole, each list under its heading.
    const auto addList = [this, text](const QString& heading, const QString& name, const QStringList& entries) {
        if (entries.isEmpty())
            return;
        auto* listed = new QVBoxLayout;
        listed->setSpacing(4);
        listed->addWidget(makeDialogLabel(heading, 10, QFont::Bold, this));
        QLabel* list = makeDialogLabel(QString(), 10, QFont::Normal, this);
        list->setObjectName(name);
        list->setTextFormat(Qt::PlainText);
        // Each reason shown whole: a line wider than the dialog's goes on,
        // broken between words, on the next.
        QStringList lines;
        for (const QString& entry : listedFailures(entries))
            lines << VUiUtils::wrappedLines(entry, list->font(), kMaxFailureLineWidth);
        list->setText(lines.join(QLatin1Char('\n')));
        listed->addWidget(list);
        text->addLayout(listed);
    };
    addList(tr("These files were not imported:"), QStringLiteral("failures"), failures);
    addList(tr("These movies were imported, but not all of their data can be shown:"), QStringLiteral("notes"), notes);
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
    QPointer<ImportCompleteWindow> self(this);
    const QStringList handled = deleteDeviceMoviesWithMessage(mOriginals, DeletingImportedOriginals, this);
    // Closed under one of the messages.
    if (!self)
        return;
    emit deleteOriginals(handled);
    close();
}

void ImportCompleteWindow::closeEvent(QCloseEvent* event)
{
    deleteLater();
    event->accept();
}
