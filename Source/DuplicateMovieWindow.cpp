/*
 * Builds a dialog that shows a duplicate movie's picture twice, with captions, above a row holding
 * an "apply to all" box and two buttons. Widgets are found again later by object name rather than
 * kept in members, so setThumbnailImages, isApplyToAll and paintEvent depend on the names set in
 * the constructor. Each button stores its answer in mStatus and then closes the dialog. The close
 * schedules the dialog's deletion, so status() and isApplyToAll() must be read before that
 * deferred delete runs.
 */
#include "DuplicateMovieWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogLabel.h"

namespace
{
// Gives an empty label a fixed 180 x 110 box; setThumbnailImages finds it by the name given here.
QLabel* makePictureLabel(const QString& name, QWidget* parent)
{
    QLabel* label = makeDialogLabel(QString(), 10, QFont::Normal, parent);
    label->setObjectName(name);
    // With the fixed size and the default unscaled contents, a larger pixmap is centred and
    // cropped rather than growing the label.
    label->setFixedSize(180, 110);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
} // namespace

DuplicateMovieWindow::DuplicateMovieWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Duplicate Video"));
    auto* outer = new QVBoxLayout(this);
    // Spacing is zero, so the gaps between sections come only from each inner layout's margins.
    outer->setSpacing(0);

    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(10, 10, 10, 2);
    heading->setSpacing(15);
    heading->addWidget(makeDialogLabel(tr("Duplicate Video"), 14, QFont::Bold, this));
    heading->addWidget(makeDialogLabel(tr("Would you like to import the following duplicate?"), 10, QFont::Normal, this));
    outer->addLayout(heading);

    auto* pictures = new QHBoxLayout;
    pictures->setContentsMargins(10, 10, 10, 10);
    pictures->setSpacing(10);
    // These names must match the ones setThumbnailImages looks up, or the pictures stay empty.
    pictures->addWidget(makePictureLabel(QStringLiteral("CAMERAMOVIE"), this));
    pictures->addWidget(makePictureLabel(QStringLiteral("EXISTINGMOVIE"), this));
    outer->addLayout(pictures);

    auto* captions = new QHBoxLayout;
    captions->setContentsMargins(10, 5, 10, 20);
    captions->setSpacing(10);
    QLabel* onCamera = makeDialogLabel(tr("On Camera"), 10, QFont::Normal, this);
    // Only this caption is named, because setThumbnailImages rewrites it; the "Existing" caption
    // never changes.
    onCamera->setObjectName(QStringLiteral("ONCAMERA"));
    onCamera->setAlignment(Qt::AlignCenter);
    QLabel* existing = makeDialogLabel(tr("Existing"), 10, QFont::Normal, this);
    existing->setAlignment(Qt::AlignCenter);
    captions->addWidget(onCamera);
    captions->addWidget(existing);
    outer->addLayout(captions);

    auto* buttons = new QHBoxLayout;
    // Naming the layout lets paintEvent find the button row and read its geometry.
    buttons->setObjectName(QStringLiteral("BUTTONLAYOUT"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(20);
    auto* applyToAll = new QCheckBox(tr("Apply to all duplicates"), this);
    // isApplyToAll finds the box by this name.
    applyToAll->setObjectName(QStringLiteral("mImportApplyToAll"));
    auto* dontImport = new QPushButton(tr("+ Don't Import"), this);
    auto* import = new QPushButton(tr("+ Import"), this);
    buttons->addWidget(applyToAll);
    buttons->addWidget(dontImport);
    buttons->addWidget(import);
    outer->addLayout(buttons);

    connect(dontImport, &QPushButton::clicked, this, &DuplicateMovieWindow::onDontImportClicked);
    connect(import, &QPushButton::clicked, this, &DuplicateMovieWindow::onImportClicked);
}

// Both frames get the same pixmap, and a label that is not found is skipped. When fromCamera is
// false, the first caption reads "On Disk".
void DuplicateMovieWindow::setThumbnailImages(const QImage& image, bool fromCamera)
{
    const QPixmap picture = QPixmap::fromImage(image);
    for (const char* name : {"CAMERAMOVIE", "EXISTINGMOVIE"}) {
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setPixmap(picture);
    }
    if (auto* caption = findChild<QLabel*>(QStringLiteral("ONCAMERA")))
        caption->setText(fromCamera ? tr("On Camera") : tr("On Disk"));
}

// Returns false when the box cannot be found.
bool DuplicateMovieWindow::isApplyToAll() const
{
    const auto* box = findChild<QCheckBox*>(QStringLiteral("mImportApplyToAll"));
    return box && box->isChecked();
}

void DuplicateMovieWindow::onImportClicked()
{
    // Set before close() so the answer is in place when the close is handled. Closing by other
    // means leaves mStatus at its last value.
    mStatus = true;
    close();
}

void DuplicateMovieWindow::onDontImportClicked()
{
    mStatus = false;
    close();
}

// Fills a band from 10 px above the button row down to the bottom edge; child widgets paint over
// it.
void DuplicateMovieWindow::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    const auto* row = findChild<QHBoxLayout*>(QStringLiteral("BUTTONLAYOUT"));
    if (!row)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Midlight));
    // For example, a button row whose top is at 250 puts the band's top edge at 240.
    const int top = row->geometry().top() - 10;
    // A QRect built from two points includes both corners, so width()-1 and height()-1 reach the
    // last pixel column and row.
    painter.drawRect(QRect(QPoint(0, top), QPoint(width() - 1, height() - 1)));
}

void DuplicateMovieWindow::closeEvent(QCloseEvent* event)
{
    // The deletion is deferred because this runs inside the dialog's own event handling; accepting
    // the event lets the close go ahead.
    deleteLater();
    event->accept();
}
