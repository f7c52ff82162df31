#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class VMovie;
namespace Ui {
class ExportGpsDialog;
}

// The modal dialog that writes the GPS track of one movie to a GPX, CSV, NMEA
// or text file: the user picks a folder, a file name and a format, and whether
// only valid fixes are written. The movie is not owned and must outlive the
// dialog.
class ExportGpsDialog : public QDialog
{
    Q_OBJECT

public:
    // The text is kept but not shown.
    ExportGpsDialog(const QString& text, const VMovie* movie, QWidget* parent = nullptr);
    ~ExportGpsDialog() override;

    // "<movie base name>-GPS-Data.<extension of the current format>".
    QString suggestTargetFileName() const;
    // The user's desktop folder; the home folder when there is no desktop
    // folder.
    QString suggestTargetPath() const;
    // Why the export of the movie's track to target failed, in words for the
    // user.
    static QString exportFailureCause(const VMovie* movie, const QString& target, const QString& format,
                                      bool onlyValid);
    // The word for an export without a file name, which is refused.
    static QString emptyFileNameMessage();
    // The word for an export without a full folder path, which is refused.
    static QString noFolderMessage();
    // The word for an export onto one of the movie's own files, which is refused.
    static QString movieFileMessage(const QString& target);
    // The word for an export onto another file that the library holds (a
    // file of another movie, anything in its data folder), which is refused.
    static QString libraryFileMessage(const QString& target);

private slots:
    void onBrowseButtonClicked();
    void onFormatComboCurrentIndexChanged(int newCurrentIndex);
    void onExportButtonClicked();
    void onCancelButtonClicked();

private:
    QString currentFormat() const;
    // Refuses target with a box when it is the movie's file or one of its
    // files, or another file the library holds; true when it did.
    bool refuseHeldFile(const QString& target);

    std::unique_ptr<Ui::ExportGpsDialog> mUi;
    const VMovie* mMovie;
    QString mText;
};
