#pragma once

#include <QObject>
#include <QString>

// Stand-in for the program's family of message boxes: the plain notice only.
class VMessageBox : public QObject
{
    Q_OBJECT

public:
    // A modal box titled with the application's display name, with the text,
    // the stop icon when asked and an OK button; true when OK was clicked.
    // The extra button and the style sheet are not offered yet.
    static bool showMessageBox(const QString& text, bool stopIcon, bool extraButton, bool styleSheet);
};
