/*
 * Resolves the library's movie and event lists: lists given to install() take precedence,
 * otherwise the application's object store module supplies them, and either result is null when
 * neither exists.
 */
#include "LibraryLists.h"

#include "VApplication.h"

#include <VObjectStoreModule.h>

namespace
{
VMovieList* gMovies = nullptr;
VEventList* gEvents = nullptr;
} // namespace

namespace LibraryLists
{
VMovieList* movies()
{
    if (gMovies)
        return gMovies;
    VObjectStoreModule* module = app ? app->objectStoreModule() : nullptr;
    return module ? module->movies() : nullptr;
}

VEventList* events()
{
    if (gEvents)
        return gEvents;
    VObjectStoreModule* module = app ? app->objectStoreModule() : nullptr;
    return module ? module->events() : nullptr;
}

// Passing null for a list makes its getter fall back to the module's list again.
void install(VMovieList* movies, VEventList* events)
{
    gMovies = movies;
    gEvents = events;
}
} // namespace LibraryLists
