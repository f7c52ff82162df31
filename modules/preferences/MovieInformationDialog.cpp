#include "MovieInformationDialog.h"

#include <VAppSettings.h>
#include <VObject.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPoint>
#include <QSettings>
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

void MovieInformationDialog::showMovieInformation()
{
    if (!mMovies.isEmpty() && mMovies.first())
        setWindowTitle(tr("Movie Information") + QStringLiteral(": ") + mMovies.first()->baseName());
}

void MovieInformationDialog::readSettings()
{
    QSettings* settings = VAppSettings::userApplicationSettings();
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("PLAYERDLGINFOVIEW"));
    const QVariant position = settings->value(QStringLiteral("POS"));
    settings->endGroup();
    if (position.isValid())
        move(position.toPoint());
}
