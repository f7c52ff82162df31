#pragma once

#include <QString>

#include <functional>

class QDialog;
class QMessageBox;

// The seam through which every modal dialog and message box of the program
// runs. Without a responder a dialog is executed as usual; a test installs a
// responder that answers in its place (with the button or dialog code it
// would have returned) and sees the title and text it was asked.
class VModalResponder
{
public:
    struct Request
    {
        QString kind;   // the dialog's class name
        QString title;
        QString text;
    };
    using Responder = std::function<int(const Request&)>;

    static void setResponder(Responder responder);
    static void clearResponder();
    static bool hasResponder();

    // QMessageBox::exec() unless a responder answers.
    static int exec(QMessageBox& box);
    // QDialog::exec() unless a responder answers.
    static int exec(QDialog& dialog);
};
