#include "DeviceMovieView.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QsLog.h>

#include <VApplication.h>
#include <VFileUtils.h>

#include "DeviceMovieDeletion.h"
#include "DeviceMovieListView.h"
#include "ToolBar.h"

namespace
{
const char kImportAllButton[] = "mImportAllButton";

QWidget* spacer(int fixedWidth, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    if (fixedWidth > 0) {
        widget->setFixedWidth(fixedWidth);
        widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    } else {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    return widget;
}
} // namespace

DeviceMovieView::DeviceMovieView(QWidget* parent)
    : VMainView(MainViewDevices, parent), mToolBar(new ToolBar(this)), mGrid(new DeviceMovieListView(this))
{
    mTrashButton = mToolBar->makeToolButton(QStringLiteral("myTrashButton"), tr("Trash this movie", "tool tip text"),
                                            QString(), false);
    QPushButton* importSelected =
        mToolBar->makePushButton(QStringLiteral("mImportSelectedButton"),
                                 tr("Import Selected", "import selected button text"), false,
                                 tr("Import selected movie miles"), false);
    QPushButton* importAll = mToolBar->makePushButton(QLatin1String(kImportAllButton),
                                                      tr("Import All", "import all button text"), false,
                                                      tr("Import all movie miles"), false);
    mToolBar->addWidget(spacer(8, mToolBar));
    mToolBar->addWidget(mTrashButton);
    mToolBar->addWidget(spacer(0, mToolBar));
    mToolBar->addWidget(importSelected);
    mToolBar->addWidget(importAll);
    mToolBar->addWidget(spacer(1, mToolBar));
    mToolBar->setFixedHeight(55);
    if (QLayout* layout = mToolBar->layout()) {
        layout->setSpacing(10);
        layout->setContentsMargins(10, 3, 3, 10);
    }
    connect(mTrashButton, &QToolButton::clicked, this, &DeviceMovieView::onDeleteSelectClicked);
    connect(importSelected, &QPushButton::clicked, this, &DeviceMovieView::onImportSelectClicked);
    connect(importAll, &QPushButton::clicked, this, &DeviceMovieView::onImportAllClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mGrid);
    layout->addWidget(mToolBar);
    connect(mGrid, &DeviceMovieListView::moviesSelectionChanged, this, &DeviceMovieView::moviesSelectionChanged);
}

void DeviceMovieView::selectedObjects(QList<VObject*>&, ObjectType_t)
{
}

void DeviceMovieView::selectAll(bool select)
{
    if (select)
        mGrid->selectAll();
    else
        mGrid->clearSelection();
}

void DeviceMovieView::addDeviceMovie(DeviceMovie* movie)
{
    mGrid->addDeviceMovie(movie);
}

void DeviceMovieView::updateDeviceMovie(DeviceMovie* movie)
{
    mGrid->updateDeviceMovie(movie);
}

void DeviceMovieView::hideProgressIndicator()
{
    mGrid->hideProgressIndicator();
    mGrid->endRelisting();
    if (mGrid->deviceMoviesCount() > 0)
        enableImportAll(true);
}

void DeviceMovieView::removeDeviceMovies(const QStringList& paths)
{
    mGrid->removeDeviceMovies(paths);
    if (mGrid->deviceMoviesCount() == 0)
        enableImportAll(false);
}

void DeviceMovieView::selectDeviceMovie()
{
    mGrid->selectDeviceMovie();
}

void DeviceMovieView::clearDeviceMovies()
{
    mGrid->clearDeviceMovies();
}

bool DeviceMovieView::listsChangedFiles() const
{
    return mGrid->hasFilesChangedOnCard();
}

void DeviceMovieView::startListing()
{
    mGrid->startRelisting();
    enableImportAll(false);
    moviesSelectionChanged(false);
    mGrid->showProgressIndicator();
}

void DeviceMovieView::enableImportAll(bool enable)
{
    if (auto* button = mToolBar->findChild<QPushButton*>(QLatin1String(kImportAllButton)))
        button->setEnabled(enable);
}

void DeviceMovieView::moviesSelectionChanged(bool inActionEnableFlag)
{
    for (QPushButton* button : mToolBar->findChildren<QPushButton*>()) {
        if (button->objectName() != QLatin1String(kImportAllButton))
            button->setEnabled(inActionEnableFlag);
    }
    mTrashButton->setEnabled(inActionEnableFlag);
}

void DeviceMovieView::importMovies(const QList<DeviceMovieFile>& movies)
{
    // The main window's import from a camera, of the files as the scan
    // saw them: a file at the same path that is not the one shown (another
    // card put in since) is not imported, as Delete does not delete it.
    if (movies.isEmpty())
        return;
    if (!mainWidget || !QMetaObject::invokeMethod(mainWidget, "importCameraMovies", Qt::DirectConnection,
                                                  Q_ARG(QList<DeviceMovieFile>, movies))) {
        QLOG_ERROR() << "DeviceMovieView::importMovies(): the main window cannot import movies.";
    }
}

void DeviceMovieView::onImportAllClicked()
{
    importMovies(mGrid->selectedMovieFiles(true));
}

void DeviceMovieView::onImportSelectClicked()
{
    importMovies(mGrid->selectedMovieFiles(false));
}

void DeviceMovieView::onDeleteSelectClicked()
{
    const QList<DeviceMovieFile> movies = mGrid->selectedMovieFiles(false);
    if (movies.isEmpty())
        return;
    // The camera may go while the question is open, and its view with it:
    // an answer given after that deletes nothing.
    QPointer<DeviceMovieView> self(this);
    if (VFileUtils::confirmEmptyTrash(this, movies.size()) != QMessageBox::Yes || !self)
        return;
    // Each movie with the data folder beside it: a selection may span
    // several folders of the card; each only while its file is the one the
    // scan found. Movies whose files stay are dropped all the same; the user
    // has been told. Nothing is dropped of a camera that is no longer
    // connected, nor of another card put in its place.
    const QStringList handled = deleteDeviceMoviesWithMessage(movies, DeletingShownMovies, this);
    // Gone with its camera while a message was open.
    if (self)
        removeDeviceMovies(handled);
}
