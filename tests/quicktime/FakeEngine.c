/* Stand-ins of the movie engine library for the binding tests. Built twice:
 * without QTP_OpenMovie (not an engine at all), and as an older engine whose
 * open answers 4242 for a movie without a time scale, whose initialisation
 * fails with result 5 and error 3, and which has no open with a choice of
 * decoder threads. */
#include <stdint.h>

#define FAKE_API __attribute__((visibility("default")))

#ifdef FAKE_ENGINE_WITH_OPEN
FAKE_API int32_t QTP_OpenMovie(void* view, const char* path, int32_t width, int32_t height)
{
    (void)view;
    (void)path;
    (void)width;
    (void)height;
    return 4242;
}

FAKE_API int32_t QTP_GetMovieTimeScale(int32_t movie)
{
    (void)movie;
    return 0;
}

FAKE_API int32_t QTP_CloseMovie(int32_t movie)
{
    return movie == 4242 ? 1 : 0;
}

FAKE_API int32_t QTP_InitializeMoviesAndReturnError(int32_t unused, int32_t* error)
{
    (void)unused;
    if (error)
        *error = 3;
    return 5;
}
#endif

FAKE_API int32_t QTP_InitializeMovies(void* unused)
{
    (void)unused;
    return 0;
}
