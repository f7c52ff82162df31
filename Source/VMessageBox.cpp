/*
 * Shows one modal notice through VModalResponder::exec and reports whether it closed with OK.
 */
#include "VMessageBox.h"

#include <UiStrings.h>
#include <VModalResponder.h>

#include <QMessageBox>

bool VMessageBox::showMessageBox(const QString& text, bool stopIcon, bool extraButton, bool styleSheet)
{
    Q_UNUSED(extraButton);
    Q_UNUSED(styleSheet);
    QMessageBox box(stopIcon ? QMessageBox::Critical : QMessageBox::Information, UiStrings::getUiStrings()->appName,
                    text, QMessageBox::Ok);
    // Any result other than Ok gives false.
    return VModalResponder::exec(box) == QMessageBox::Ok;
}
