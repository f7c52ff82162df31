#pragma once

#include <QCoreApplication>

class QDialog;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The widget tree of the GPS editor: a movie frame and its scrubber frame on
// the left, the lock strip and button in the middle, the map stack and the
// track scrubber frame on the right, the buttons below.
class Ui_GPSEditDialog
{
    Q_DECLARE_TR_FUNCTIONS(GPSEditDialog)

public:
    QLabel* mGpsEditorMovieNameLabel = nullptr;
    QFrame* mMapCaptionFrame = nullptr;
    QLabel* mGpsEditorGpsTrackCaptionLabel = nullptr;
    QPushButton* browseButton = nullptr;
    QFrame* moviePlayerFrame = nullptr;
    QFrame* syncStatusBar = nullptr;
    QToolButton* syncButton = nullptr;
    QStackedWidget* mapStack = nullptr;
    QWidget* mapStackNoMapPage = nullptr;
    QPushButton* browseButton2 = nullptr;
    // Under the button: why the movie's own GPS track is not shown, when the
    // movie file holds one that cannot be read; hidden otherwise.
    QLabel* mUnreadTrackLabel = nullptr;
    QWidget* mapStackHaveMapPage = nullptr;
    QFrame* mapFrame = nullptr;
    QFrame* gpsEditMovieScrubberFrame = nullptr;
    QFrame* gpsEditMapScrubberFrame = nullptr;
    QPushButton* resetTrackButton = nullptr;
    QProgressBar* mProgressBar = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* saveButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
