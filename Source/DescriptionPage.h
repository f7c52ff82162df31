#pragma once

#include <VWizardPage.h>

#include <QImage>
#include <QString>

class HashHighlighterEx;
class QAbstractItemModel;
class QCompleter;
class QEvent;
class Ui_DescriptionPage;
class VMovie;

// The one page of the share wizard. It shows the share fields of a library
// movie on two tabs, one for the video service (title, description with
// hashtags, thumbnail, category, privacy) and one for social sites (a
// Facebook post), and writes them into the movie and saves it on commit.
// It also holds a location picker and the choice of GPS data for the inset;
// both are hidden, but their values are still read and written.
//
// Calling order: construct, initPage(serviceName) once, then commitChanges()
// or cancelChanges(). Nothing reaches the movie before the commit, except a
// GPS track found only in the movie file, which is copied into its side-car.
class DescriptionPage : public VWizardPage
{
    Q_OBJECT

public:
    // The file the inset preview is rendered to, in ExportSvg's folder.
    static const char kInsetPreviewName[];

    DescriptionPage(QWidget* parent, VMovie* movie);
    ~DescriptionPage() override;

    using VWizardPage::initPage;
    // Prepares the page for the service ("YouTube" shows its options).
    virtual void initPage(const QString& serviceName);
    // False (after a warning) when the title has no letter; otherwise writes
    // every field into the movie, saves it and returns true.
    bool commitChanges() override;
    // The title check of commitChanges alone: false after its warning.
    bool checkTitle();
    // The user asks for a Facebook post: the box is ticked and the video is
    // not private.
    bool postsToFacebook() const;
    // The text of the box that asks for the Facebook post.
    QString facebookChoiceText() const;
    // Changes nothing.
    bool cancelChanges() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // When the movie is marked as having a GPS track whose points are not
    // loaded, loads them from the side-car, then from the movie file.
    static void loadMarkedGpsTrack(VMovie* movie);
    // The tag list of the file (HashTagList::model), one tag per line,
    // sorted case-insensitively; an empty list when the file cannot be read,
    // the built-in list when it is too large. The model is parented.
    static QAbstractItemModel* modelFromFile(const QString& path, QObject* parent);

    // The last rendered inset preview; null when none was rendered.
    QImage insetImage() const { return mInsetImage; }
    QString uploadServiceName() const { return mUploadServiceName; }
    QCompleter* completer() const { return mCompleter; }

private slots:
    void onMapInitialized();
    void showPrivateSharingMessage();
    void handleVideoWithInsetClicked();
    void handleDistanceCheckBoxClicked();
    void handleSpeedCheckBoxClicked();
    void handleElevationCheckBoxClicked();
    void handleYoutubePrivateMovieCheckBoxClicked();

private:
    void updateShowInset();
    void updatePreviewPixmaps();
    // Loads the track from the side-car, else from the movie file (and then
    // keeps it in the side-car), when the movie has none in memory.
    void loadGpsTrack();
    QString initialDescription() const;

    VMovie* mMovie;
    Ui_DescriptionPage* mUi;
    HashHighlighterEx* mHighlighter = nullptr;
    QCompleter* mCompleter = nullptr;
    bool mShowInset = false;
    bool mShowDistance = false;
    bool mShowElevation = false;
    bool mShowSpeed = false;
    bool mShowGpsTrack = false;
    QImage mInsetImage;
    QString mUploadServiceName;
};
