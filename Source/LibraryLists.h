#pragma once

class VEventList;
class VMovieList;

// The library's global lists that the grids and views show: those of the
// application's object store module, unless others were installed (tests).
namespace LibraryLists
{
VMovieList* movies();
VEventList* events();
void install(VMovieList* movies, VEventList* events);
} // namespace LibraryLists
