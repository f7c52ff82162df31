#include "MovieInformationDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

MovieInformationDialog::MovieInformationDialog(bool, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Movie Information"));
    mSummary = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mSummary);
    layout->addWidget(buttons);
}

void MovieInformationDialog::setMovies(const QList<VObject*>& movies)
{
    mMovies = movies;
    mSummary->setText(tr("%n movie(s)", nullptr, movies.size()));
}
