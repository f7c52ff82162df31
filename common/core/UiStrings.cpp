/*
 * Keeps shared user-facing texts in one lazily created object parented to the application, and
 * maps numeric message ids to translated texts. The member strings are translated in the
 * constructor, so they keep the language that is in effect at the first getUiStrings call.
 */
#include "UiStrings.h"

#include <QCoreApplication>
#include <QPointer>

namespace
{
// The QPointer becomes null if the instance is destroyed, so getUiStrings then builds a fresh one.
QPointer<UiStrings> gUiStrings;
}

UiStrings::UiStrings(QObject* parent)
    : QObject(parent),
      appName(tr("Travlen Mirrowscape", "the global app name presented to the user")),
      chooseMovieFiles(tr("Choose Movie Files")),
      flagSelectedMovies(tr("Flag Selected Movies", "flag Button ToolTip")),
      unflagSelectedMovies(tr("Unflag Selected Movies", "unflag Button ToolTip"))
{
}

UiStrings* UiStrings::getUiStrings()
{
    if (!gUiStrings)
        gUiStrings = new UiStrings(QCoreApplication::instance());
    return gUiStrings;
}

QString TravlenUiStrings::string(int id, const QString& argument)
{
    Q_UNUSED(argument);
    switch (id) {
    case QuitWithUploadsPending:
        // Lookups use the context "QObject", so the catalogue must hold these texts under that
        // context for them to be translated.
        return QCoreApplication::translate(
            "QObject", "There are currently movies in the upload list.  Are you sure you want to quit?");
    case MovieAlreadyInUploadList:
        return QCoreApplication::translate("QObject", "This movie is already in the upload list.");
    case GpsExportSucceeded:
        return QCoreApplication::translate("QObject", "The GPS data was exported successfully.");
    case GpsExportFailed:
        return QCoreApplication::translate(
            "QObject", "An error occurred during the export. Please check the export file for validity.");
    case ServerConnectionFailed:
        return QCoreApplication::translate("QObject",
                                           "Mirrowscape failed to connect to the Travlen server. Please verify you "
                                           "are connected to the Internet, or try again later.");
    default:
        // Any id outside the enum yields an empty string.
        return QString();
    }
}
