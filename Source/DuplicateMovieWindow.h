#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// Asks whether a movie whose signature is already in the library is to be
// imported anyway. Closing it any other way than with "+ Import" declines.
// Deletes itself (deferred) once closed.
class DuplicateMovieWindow : public QDialog
{
    Q_OBJECT

public:
    explicit DuplicateMovieWindow(QWidget* parent = nullptr);

    // The same picture in both frames; the caption names where the files
    // come from.
    void setThumbnailImages(const QImage& image, bool fromCamera);
    bool status() const { return mStatus; }
    void setStatus(bool status) { mStatus = status; }
    bool isApplyToAll() const;

public slots:
    void onImportClicked();
    void onDontImportClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool mStatus = false;
};
