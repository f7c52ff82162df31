/*
 * Builds the GPS editor's widget tree on a dialog in code. A grid of three columns (movie, lock,
 * map) and three rows (captions, views, scrubbers) sits above a row of buttons. The player frame
 * and both scrubber frames get box layouts that are left empty here, and mapFrame gets none. The
 * map stack holds a page with open buttons for when there is no map, and a page holding mapFrame.
 * setupUi ends by calling retranslateUi, which writes into buttons that setupUi creates, so
 * retranslateUi must not run before setupUi.
 */
#include "GPSEditorDialogForm.h"

#include "GPSEditorFormParts.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using GpsEditorForm::boxOf;
using GpsEditorForm::panel;

void Ui_GPSEditDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("GPSEditDialog"));
    // This is the opening size only; the size policies and fixed sizes below decide how the parts
    // share any other size.
    dialog->resize(770, 367);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    QFrame* gridFrame = panel(dialog, "gridFrame");
    auto* gridLayout = new QGridLayout(gridFrame);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // The grid has no outer margin and no gap between columns, so the lock strip in column 1
    // touches the movie and map columns directly; rows are 5 pixels apart.
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(5);

    mGpsEditorMovieNameLabel = new QLabel(gridFrame);
    mGpsEditorMovieNameLabel->setObjectName(QStringLiteral("mGpsEditorMovieNameLabel"));
    QSizePolicy nameHeight(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameHeight.setVerticalStretch(1);
    mGpsEditorMovieNameLabel->setSizePolicy(nameHeight);
    gridLayout->addWidget(mGpsEditorMovieNameLabel, 0, 0);

    mMapCaptionFrame = panel(gridFrame, "mMapCaptionFrame");
    auto* horizontalLayout_2 = boxOf<QHBoxLayout>(mMapCaptionFrame, "horizontalLayout_2", -1);
    mGpsEditorGpsTrackCaptionLabel = new QLabel(mMapCaptionFrame);
    mGpsEditorGpsTrackCaptionLabel->setObjectName(QStringLiteral("mGpsEditorGpsTrackCaptionLabel"));
    mGpsEditorGpsTrackCaptionLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_2->addWidget(mGpsEditorGpsTrackCaptionLabel);
    browseButton = new QPushButton(mMapCaptionFrame);
    browseButton->setObjectName(QStringLiteral("browseButton"));
    horizontalLayout_2->addWidget(browseButton);
    // Row 0 holds the movie name in column 0 and the track caption with its open button in column
    // 2; column 1 stays empty in this row.
    gridLayout->addWidget(mMapCaptionFrame, 0, 2);

    moviePlayerFrame = panel(gridFrame, "moviePlayerFrame");
    // The player is fixed at 340 by 191, and frame7 below is fixed at the same 191 height, so the
    // movie and the map line up in row 1.
    moviePlayerFrame->setFixedSize(340, 191);
    moviePlayerFrame->setLineWidth(1);
    boxOf<QVBoxLayout>(moviePlayerFrame, "verticalLayout_2", 0);
    gridLayout->addWidget(moviePlayerFrame, 1, 0);

    QFrame* frame_2 = panel(gridFrame, "frame_2");
    auto* verticalLayout_3 = boxOf<QVBoxLayout>(frame_2, "verticalLayout_3", 0);
    QFrame* frame_3 = panel(frame_2, "frame_3");
    auto* gridLayout_4 = new QGridLayout(frame_3);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    gridLayout_4->setSpacing(0);
    gridLayout_4->setContentsMargins(5, 0, 5, 0);
    // A strip fixed at 20 pixels wide, at the top of the lock column.
    syncStatusBar = panel(frame_3, "syncStatusBar");
    syncStatusBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    syncStatusBar->setFixedWidth(20);
    gridLayout_4->addWidget(syncStatusBar, 0, 0);
    verticalLayout_3->addWidget(frame_3);
    QFrame* frame_5 = panel(frame_2, "frame_5");
    frame_5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The fixed 75-pixel height, the expanding spacer above the button and the fixed 30-pixel
    // spacer below it place the lock button low in its frame.
    frame_5->setFixedHeight(75);
    auto* verticalLayout_6 = boxOf<QVBoxLayout>(frame_5, "verticalLayout_6", 0);
    verticalLayout_6->setContentsMargins(5, 0, 5, 0);
    verticalLayout_6->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    syncButton = new QToolButton(frame_5);
    syncButton->setObjectName(QStringLiteral("syncButton"));
    syncButton->setFixedSize(26, 26);
    syncButton->setLayoutDirection(Qt::LeftToRight);
    syncButton->setIcon(QIcon(QStringLiteral(":/module_gpseditordialog/images/ic_sync_rest.png")));
    syncButton->setIconSize(QSize(40, 26));
    syncButton->setAutoRaise(false);
    verticalLayout_6->addWidget(syncButton);
    verticalLayout_6->addItem(new QSpacerItem(10, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout_3->addWidget(frame_5);
    // The lock column spans rows 1 and 2, so it runs beside both the views and the scrubbers.
    gridLayout->addWidget(frame_2, 1, 1, 2, 1);

    QFrame* frame7 = panel(gridFrame, "frame7");
    frame7->setFixedHeight(191);
    frame7->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* gridLayout_2 = new QGridLayout(frame7);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    mapStack = new QStackedWidget(frame7);
    mapStack->setObjectName(QStringLiteral("mapStack"));
    // The page is created without a parent; addWidget on the stack below makes the stack its
    // parent.
    mapStackNoMapPage = new QWidget();
    mapStackNoMapPage->setObjectName(QStringLiteral("mapStackNoMapPage"));
    auto* gridLayout_3 = new QGridLayout(mapStackNoMapPage);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    QFrame* frame_6 = panel(mapStackNoMapPage, "frame_6");
    auto* horizontalLayout_4 = new QHBoxLayout(frame_6);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    // Expanding spacers on both sides keep the second open button centred on the no-map page.
    horizontalLayout_4->addItem(new QSpacerItem(110, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    browseButton2 = new QPushButton(frame_6);
    browseButton2->setObjectName(QStringLiteral("browseButton2"));
    horizontalLayout_4->addWidget(browseButton2);
    horizontalLayout_4->addItem(new QSpacerItem(110, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout_3->addWidget(frame_6, 0, 0);
    mUnreadTrackLabel = new QLabel(mapStackNoMapPage);
    mUnreadTrackLabel->setObjectName(QStringLiteral("mUnreadTrackLabel"));
    mUnreadTrackLabel->setWordWrap(true);
    mUnreadTrackLabel->setAlignment(Qt::AlignCenter);
    // Plain text makes a message show exactly as given, even if it holds characters that look like
    // markup; the label stays hidden until something shows it.
    mUnreadTrackLabel->setTextFormat(Qt::PlainText);
    mUnreadTrackLabel->hide();
    gridLayout_3->addWidget(mUnreadTrackLabel, 1, 0);
    // The no-map page is index 0 and the map page is index 1, in the order they are added.
    mapStack->addWidget(mapStackNoMapPage);
    mapStackHaveMapPage = new QWidget();
    mapStackHaveMapPage->setObjectName(QStringLiteral("mapStackHaveMapPage"));
    auto* gridLayout_6 = new QGridLayout(mapStackHaveMapPage);
    gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    gridLayout_6->setSpacing(0);
    gridLayout_6->setContentsMargins(0, 0, 0, 0);
    mapFrame = panel(mapStackHaveMapPage, "mapFrame");
    gridLayout_6->addWidget(mapFrame, 0, 0);
    mapStack->addWidget(mapStackHaveMapPage);
    // The map page is shown at first.
    mapStack->setCurrentIndex(1);
    gridLayout_2->addWidget(mapStack, 0, 0);
    gridLayout->addWidget(frame7, 1, 2);

    gpsEditMovieScrubberFrame = panel(gridFrame, "gpsEditMovieScrubberFrame");
    QSizePolicy scrubberHeight(QSizePolicy::Preferred, QSizePolicy::Preferred);
    scrubberHeight.setVerticalStretch(1);
    gpsEditMovieScrubberFrame->setSizePolicy(scrubberHeight);
    gpsEditMovieScrubberFrame->setMinimumHeight(70);
    gpsEditMovieScrubberFrame->setBaseSize(0, 0);
    gpsEditMovieScrubberFrame->setLineWidth(0);
    boxOf<QVBoxLayout>(gpsEditMovieScrubberFrame, "verticalLayout_5", 0);
    gridLayout->addWidget(gpsEditMovieScrubberFrame, 2, 0);

    gpsEditMapScrubberFrame = panel(gridFrame, "gpsEditMapScrubberFrame");
    gpsEditMapScrubberFrame->setMinimumHeight(70);
    boxOf<QVBoxLayout>(gpsEditMapScrubberFrame, "verticalLayout_4", 0);
    gridLayout->addWidget(gpsEditMapScrubberFrame, 2, 2);
    // Column 0 is the only column given a stretch factor, so extra width goes to the movie side
    // before the lock and map columns.
    gridLayout->setColumnStretch(0, 1);

    verticalLayout->addWidget(gridFrame);
    // The expanding spacer takes spare height under the grid, which pushes the button row to the
    // bottom of the window.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QFrame* frame = panel(dialog, "frame");
    auto* horizontalLayout_3 = boxOf<QHBoxLayout>(frame, "horizontalLayout_3", 0);
    QFrame* frame_4 = panel(frame, "frame_4");
    auto* horizontalLayout = boxOf<QHBoxLayout>(frame_4, "horizontalLayout", 0);
    resetTrackButton = new QPushButton(frame_4);
    resetTrackButton->setObjectName(QStringLiteral("resetTrackButton"));
    horizontalLayout->addWidget(resetTrackButton);
    // A fixed 40-pixel gap keeps the progress bar apart from the reset button.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    mProgressBar = new QProgressBar(frame_4);
    mProgressBar->setObjectName(QStringLiteral("mProgressBar"));
    mProgressBar->setFixedWidth(150);
    // The bar's text is hidden, so only the filled length shows.
    mProgressBar->setValue(24);
    mProgressBar->setTextVisible(false);
    horizontalLayout->addWidget(mProgressBar);
    horizontalLayout_3->addWidget(frame_4);
    // The expanding spacers on either side of Help move Help toward the middle and push Cancel and
    // Save to the right edge; the fixed 20-pixel gap keeps Cancel and Save apart.
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    helpButton = new QPushButton(frame);
    helpButton->setObjectName(QStringLiteral("helpButton"));
    horizontalLayout_3->addWidget(helpButton);
    horizontalLayout_3->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(frame);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout_3->addWidget(cancelButton);
    horizontalLayout_3->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    saveButton = new QPushButton(frame);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    horizontalLayout_3->addWidget(saveButton);
    verticalLayout->addWidget(frame);

    // Tabbing goes from the open button to Cancel and then to Save.
    QWidget::setTabOrder(browseButton, cancelButton);
    QWidget::setTabOrder(cancelButton, saveButton);
    // This call comes last because it sets text on every button, so all of them must exist first.
    retranslateUi(dialog);
}

void Ui_GPSEditDialog::retranslateUi(QDialog* dialog)
{
    // The window title is left empty here.
    dialog->setWindowTitle(QString());
    // Both open buttons get the same text, one on the caption row and one on the no-map page. The
    // tr calls use the GPSEditDialog context declared in the form's header.
    browseButton->setText(tr("Open GPS File..."));
    browseButton2->setText(tr("Open GPS File..."));
    resetTrackButton->setText(tr("Reset GPS Track"));
    helpButton->setText(tr("Help"));
    cancelButton->setText(tr("Cancel"));
    saveButton->setText(tr("Save"));
}
