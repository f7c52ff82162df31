#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// The program's modal message boxes: a notice with OK (and Cancel), Yes/No,
// All/Yes/No and a standard warning. Every box is a child of the shared
// parent widget (the main window, once it has set itself) and is titled with
// the application's display name. Each runs through VModalResponder, so that
// tests answer it with the standard button code it stands for.
class VMessageBox : public QObject
{
    Q_OBJECT

public:
    // A new box, not yet shown: parented to mParentWidget, titled, with the
    // stop picture when asked and the message-box style sheet when asked,
    // the text in white; no buttons. The caller owns it.
    static QMessageBox* initMessageBox(const QString& text, bool stopIcon, bool styleSheet);

    // OK, with Cancel before it when asked; true when OK closed the box.
    static bool showMessageBox(const QString& text, bool stopIcon, bool extraButton, bool styleSheet);
    // QMessageBox::Yes when Yes was clicked, else QMessageBox::No. Empty
    // button texts keep the defaults "Yes" and "No".
    static int showYesNoMessageBox(const QString& text, const QString& yesText = QString(),
                                   const QString& noText = QString());
    // QMessageBox::Yes for Yes, QMessageBox::YesToAll for All, else
    // QMessageBox::No.
    static int showAllYesNoMessageBox(const QString& text, const QString& allText = QString(),
                                      const QString& yesText = QString(), const QString& noText = QString());
    // Qt's standard warning box with an OK button.
    static void warning(const QString& text);

    // The parent of every box; the main window sets itself here.
    static QPointer<QWidget> mParentWidget;
    // The message-box style sheet, read on the first request for it (again
    // while it is still empty).
    static QString mMessageBoxQss;

private:
    static QString title();
};
