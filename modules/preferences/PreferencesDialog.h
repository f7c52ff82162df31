#pragma once

#include "ui_PreferencesDialog.h"

#include <VSubView.h>

#include <QDialog>
#include <QString>

#include <functional>

class QShowEvent;
class QToolButton;

// The modal preferences window: units, library folder, language and update
// checks (General), the movie duration on thumbnails (Extended, unlocked on
// request), logging and usage statistics (Privacy), and a Debug page for
// testers that only Shift+Ctrl held at opening reveals.
//
// Every value is read by initialize() and written when the user presses
// Save, after the dialog has closed; Cancel writes nothing. The main window
// keeps it as its preferences sub-view while it is open and deletes it once
// closed.
class PreferencesDialog : public QDialog, public VSubView, private Ui_PreferencesDialog
{
    Q_OBJECT

public:
    PreferencesDialog(const QString& page, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    // Loads every value into the pages; called once before exec.
    void initialize();
    // Shows the named page and runs the dialog modally; returns its result.
    int exec(const QString& page);
    using QDialog::exec;
    // "general" (or empty), "extended" or "privacy", in any letter case;
    // other names change nothing.
    void showPage(const QString& page);

    // The keyboard modifiers held at the moment of asking. Tests put their
    // own source in place; an empty one restores the keyboard's.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static void setModifierSourceForTesting(ModifierSource source);
    // Tests: makes the writes of the settings file fail as a full disk would.
    static void setSettingsFileWriteFaultForTesting(bool fail);

protected:
    void showEvent(QShowEvent* event) override;
    // Unchecks every page button and checks the given one.
    void selectPseudoTabButton(QToolButton* button);

private slots:
    void saveSettings();
    void handleBrowseForLibrary();
    void loggingToggled();
    void onGeneralButtonClicked();
    void onPrivacyButtonClicked();
    void onDebugButtonClicked();
    void onLoadDebugIniButtonClicked();
    void onLoadDefaultIniButtonClicked();
    void onSaveIniButtonClicked();
    void onClearIniButtonClicked();
    void onShowExtendedFeaturesPageLinkActivated(QString url);
    void onShowGeneralPageLinkActivated(QString url);

private:
    static Qt::KeyboardModifiers heldModifiers();
    // Switches the library to the pending folder; false when no library
    // could be opened.
    bool processLibrarySetting();
    void showLibraryLocation(const QString& folder);
    void fillLanguages();
    void updateExtendedFeaturesLink();
    // Replaces the file's contents with text as UTF-8; a failed write keeps
    // the old file.
    static bool writeSettingsFile(const QString& path, const QString& text);
    // The settings file at path was saved or removed: its values, the
    // proxy's among them, apply from now on.
    static void applySavedSettings(const QString& path);

    bool mMetric = false;
    bool mLoggingClicked = false;
    QString mPendingLibraryFolder;
    QString mCurrentLibraryFolder;
    QString mInitialLanguageKey;
    int mInitialUploadConfig = 0;
};
