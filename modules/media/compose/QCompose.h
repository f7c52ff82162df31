#pragma once

#include <cwchar>

class QImage;

// Movie composition: free functions that edit movies in memory (edit movies of
// segments of source files, pasted pictures and text samples) and render them
// into a movie file when they are saved. Times are seconds; results are the
// movie toolbox's error codes (0 for success) and the functions' own codes 1
// and 2 where their comments say so. One thread at a time.

// Where a pasted picture's top-left corner goes in the movie, in pixels.
// width and height are not read.
struct QComposePlacement
{
    double x;
    double y;
    double width;
    double height;
};

// The request record of the composition functions. The caller fills it with
// zeros and then sets the fields an operation reads.
struct QComposeRecord
{
    void* movie;               // the edit movie, written by the open and create operations
    const wchar_t* path;       // zero-terminated path of the movie file
    int reserved;              // must be 0
    int unused1;
    double start;              // seconds (for a target: where the range goes)
    double end;                // seconds; -1.0 is the movie's end in the copy with a rule
    void* payload;             // QImage* to paste or taken from a frame, or const char* text
    void* track;               // the picture track of the pastes, written by the first one
    int insertFlag;            // non-zero after the last picture of a track
    int opacity;               // 0 to 255 (its low 16 bits are read)
    QComposePlacement* placement;
    int unused2[3];
};

// Error codes of the movie toolbox that the functions return.
enum QComposeError
{
    kQComposeIoError = -36,          // reading or writing a file failed
    kQComposeFileNotFound = -43,
    kQComposeParamError = -50,
    kQComposeMemoryError = -108,
    kQComposeBadComponent = -2005,   // no encoder or decoder for the pictures
    kQComposeInvalidMovie = -2010,   // no movie in the record, or an empty one
    kQComposeNoMovieFound = -2048,   // the file holds no movie that can be read
};

typedef void (*QComposeErrorCallback)(int error);

int iInitializeQCompose();
int iTerminateQCompose();
int iOpenMovieForEdit(QComposeRecord* record, QComposeErrorCallback callback);
int iCreateEmptyMovie(QComposeRecord* record);
int iCloseMovie(QComposeRecord* record, QComposeErrorCallback callback);
int iRemoveSelectionInMovie(QComposeRecord* record, QComposeErrorCallback callback);
int iExtractSourceSelectionIntoTargetMovie(QComposeRecord* source, QComposeRecord* target,
                                           QComposeErrorCallback callback);
int iCopySourceSelectionIntoTargetMovie(QComposeRecord* source, QComposeRecord* target,
                                        QComposeErrorCallback callback);
int iCopySourceSelectionIntoTargetMovieWithRule(QComposeRecord* source, QComposeRecord* target, int rule,
                                                QComposeErrorCallback callback);
int iPastePictureIntoMovie(QComposeRecord* record, QComposeErrorCallback callback);
int iPasteHiddenTextIntoMovie(QComposeRecord* record, QComposeErrorCallback callback);
int iGetFrameFromMovieAt(QComposeRecord* record, QComposeErrorCallback callback);
int iGetMovieBounds();
int pcallbackprogfunct(int progress);

// A new picture (ARGB32) read from a PNG file, or null; the caller deletes it.
QImage* getCGImageRefFromFile(const wchar_t* path);

// Drops the record's edit movie without saving it; the file stays as it is.
void iDisposeMovie(QComposeRecord* record);
