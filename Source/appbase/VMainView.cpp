/*
 * Maps main view kinds to the object names the view stack finds them by, gives empty defaults for
 * the optional view hooks, and keeps a bounded back stack of views. Only opened acts: it resets
 * the window's selection state, then loads. History entries hold guarded pointers, so a deleted
 * view reads as gone and is skipped.
 */
#include "VMainView.h"

#include "VApplication.h"
#include "VApplicationWindow.h"

namespace
{
// The widget names by kind, in the order names are looked up.
struct NamedView
{
    MainViewType_t type;
    const char* name;
};
// Both lookups scan this table from the top and stop at the first match, so a kind or name listed
// twice resolves to its first row.
const NamedView kWidgetNames[] = {
    {MainViewDevices, "Devices"},
    {MainViewEvents, "Events"},
    {MainViewEventMovies, "EventMovies"},
    {MainViewFlagged, "Flagged"},
    {MainViewLast12Months, "Last 12 Months"},
    {MainViewLatestImport, "Latest Import"},
    {MainViewLastDate, "Last Date"},
    {MainViewMovies, "Movies"},
    {MainViewPlayer, "PlayerWidget"},
    {MainViewPlaces, "Places"},
    {MainViewTrash, "Trash"},
    {MainViewConfigureCamera, "ConfigureCamera"},
};
} // namespace

VMainView::VMainView(MainViewType_t type, QWidget* parent) : QWidget(parent), mType(type) {}

QString VMainView::widgetName() const
{
    return widgetName(mType);
}

QString VMainView::widgetName(MainViewType_t type)
{
    for (const NamedView& named : kWidgetNames) {
        if (named.type == type)
            return QString::fromLatin1(named.name);
    }
    return QString();
}

MainViewType_t VMainView::typeFromWidgetName(const QString& name)
{
    for (const NamedView& named : kWidgetNames) {
        if (name == QLatin1String(named.name))
            return named.type;
    }
    return MainViewNone;
}

void VMainView::selectedObjects(QList<VObject*>&, ObjectType_t) {}

VObject* VMainView::currentObject(ObjectType_t)
{
    return nullptr;
}

void VMainView::showCaptions(bool) {}

void VMainView::selectAll(bool) {}

void VMainView::addObjects(const QList<VObject*>&) {}

void VMainView::clear() {}

void VMainView::opened()
{
    // Zero counts for any kind tell the window that nothing is selected before the view loads; a
    // mainWidget that is null or not a VApplicationWindow skips this.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->onObjectSelectionChanged(kObjectType_Any, 0, 0, 0);
    load(false);
}

void VMainView::aboutToClose() {}

void VMainView::onObjectSelectionChanged(ObjectType_t, int, int, int) {}

VMainViewHistory::VMainViewHistory(int maximum) : mMaximum(maximum) {}

VMainViewHistory::Entry VMainViewHistory::entryFor(VMainView* view)
{
    Entry entry;
    entry.view = view;
    entry.wasNull = view == nullptr;
    return entry;
}

void VMainViewHistory::setCurrentView(VMainView* view)
{
    // A current view deleted meanwhile is not worth keeping.
    if (!mCurrent.gone())
        mEarlier.push_back(mCurrent);
    mCurrent = entryFor(view);
    // Only the oldest entry is trimmed: with maximum 2, earlier [A, B] and current C, setting D
    // gives [A, B, C], then [B, C].
    if (int(mEarlier.size()) > mMaximum)
        mEarlier.erase(mEarlier.begin());
}

VMainView* VMainViewHistory::goBack()
{
    // Deleted views are skipped; the stored null entry is not.
    while (!mEarlier.empty() && mEarlier.back().gone())
        mEarlier.pop_back();
    // Nothing earlier is left: the current view stays and reads as null if it was deleted. When an
    // earlier view is taken, the view being left is dropped, not kept for going forward.
    if (mEarlier.empty())
        return mCurrent.view;
    mCurrent = mEarlier.back();
    mEarlier.pop_back();
    return mCurrent.view;
}
