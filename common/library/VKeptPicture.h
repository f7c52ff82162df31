#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The size at which a picture of a library object is held in memory: about
// as large as the program draws it. The largest views are the thumbnail
// picker (228 x 127), the movie grids and the camera's list (207 x 117) and
// an event's square (126 x 126, cut from the middle of the picture); a
// picture that fits a square of 256 pixels serves them all, whatever its
// shape, and a 16:9 or 4:3 frame reduces to it exactly (256 x 144,
// 256 x 192), so that the views draw it at the very size they drew the
// whole frame. The picture files stay as they were made: a view that needs
// more (an upload's thumbnail, an exported frame) reads the file or the movie.
class VKeptPicture
{
public:
    // The box a kept picture fits in.
    static QSize bound();
    // A picture of the given size once kept: scaled down to fit the bound,
    // keeping its shape; a picture that fits keeps its size.
    static QSize keptSize(const QSize& size);
    static QImage reduced(const QImage& picture);
    // Whether a picture of this size may be the kept form of a larger one
    // (a reduced picture has a side as long as the bound's); a smaller one
    // is whole for certain.
    static bool mayBeReduced(const QSize& size);
    // Decodes a picture file at its kept size (a JPEG decodes at a fraction
    // of its size for little cost); format empty: by the file's contents.
    static QImage read(const QString& path, const QByteArray& format);
    // The same for a view that draws one picture in a box of its own: the
    // picture as large as it is drawn, read from its file at that moment.
    static QImage read(const QString& path, const QByteArray& format, const QSize& box);
    // The picture decoded no smaller than it must be to cover the box (a
    // part of it cut to the box keeps every pixel it shows), and no larger
    // than its file's.
    static QImage readCovering(const QString& path, const QByteArray& format, const QSize& box);
    // The size of the picture in a file, without decoding it; invalid when
    // the file is no picture.
    static QSize fileSize(const QString& path, const QByteArray& format);

private:
    VKeptPicture() = delete;
};
