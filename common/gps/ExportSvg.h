#pragma once

#include "VGpsTrack.h"

#include <QList>
#include <QString>
#include <QVector>

// Draws a GPS track as map inset pictures: an SVG document filled in from
// text templates (the track seen from above with start, end and current-point
// markers, and optional speed, elevation and distance read-outs made of digit
// pictures), rendered to a PNG with QtSvg. Works on its own copy of the track,
// on the caller's thread; it lets the caller's events run between the steps of
// a sequence.
//
// The four layer flags always come in the order speed, elevation, distance,
// track.
class ExportSvg
{
public:
    // The track may be null (an empty track is used then).
    ExportSvg(const VGpsTrack* track, bool metricUnits, int pathWidth, int pathHeight, int svgWidth, int svgHeight);

    // Writes "<folder><baseName>.svg" and "<folder><baseName>.<extension>" for
    // the fix at the index. An empty folder means defaultFolder(); a given one
    // must exist and end with a separator. Returns the picture's path, or an
    // empty text when either file could not be written.
    QString renderSvgTrackAsImage(int index, bool speed, bool elevation, bool distance, bool path, double scale,
                                  const QString& baseName, const QString& folder, const QString& extension);

    // Writes one numbered SVG and picture per fix ("<prefix>000000.svg" ...)
    // into the folder, made with its parents: for every fix, or for the
    // fixes at the given indexes only (numbered by their index). Returns the
    // folder used (ending with a separator), or an empty text when the folder
    // cannot be made or a picture fails; the files of a failed call are
    // removed.
    QString renderTrackAsImages(const QString& folder, bool speed, bool elevation, bool distance, bool path,
                                double scale, const QString& extension, const QString& prefix,
                                const QVector<int>& indexes = QVector<int>());

    // The path template with every track placeholder filled, read-outs not yet inserted.
    QString trackAsSvg(int index, bool speed, bool elevation, bool distance, bool path);
    // Inserts the read-out template into the SVG text and fills it from the fix at the index.
    void embedNumerics(QString& svg, int index, bool speed, bool elevation, bool distance);
    // Fills the read-out slots from the fix at the index.
    void setupNumerics(int index, bool speed, bool elevation, bool distance);
    // The picture text of one place of the value: 10000, 1000, 100, 10 or 1,
    // 0 for the decimal point, -1 for the tenths.
    QString embeddedDigitTextAt(int place, double value) const;
    // Loads the path and read-out templates once (the first call's flags choose
    // them) and returns the path template.
    QString loadSvgTemplate(bool speed, bool elevation, bool distance, bool path);

    void generateMercatorValues();
    void normalizeMercatorValues();
    void smoothMercatorValues();
    void clearMercatorPoints();

    // The point list of the path, newest kept point first, each with a leading
    // blank; "no_coordinates" when the track never moves; cached.
    QString coordinatesToString();
    void appendCoordinatesToString(QString& text);
    QString coordinateToString(int index) const;
    void pointStrings(int index, QString& x, QString& y, int dx, int dy) const;
    void startAndEndPointStrings(QString& startX, QString& startY, QString& endX, QString& endY) const;

    // The base name of the picture at the index in a sequence: the prefix and
    // the index padded with zeros to six digits (never cut).
    static QString sequenceName(const QString& prefix, int index);
    // The picture units per metre that small tracks are drawn at: the
    // application value "MaxSvgScale" (default 8) kept within 1 to 20.
    static int maxSvgScaleLimit();
    // The private per-user folder used when no folder is given ("<cache>/Travlen/",
    // mode 0700), made when missing; empty when it cannot be made.
    static QString defaultFolder();

    // Test seam: when set, every file write first asks it; returning false makes
    // that write fail as a full disk would.
    using WriteGate = bool (*)(const QString& path);
    static void setWriteGateForTests(WriteGate gate);

private:
    bool hasFix(int index) const { return index >= 0 && index < mMercatorX.size() && index < mMercatorY.size(); }
    bool indexInTrack(int index) const { return index >= 0 && index < mTrack.count(); }
    QString templateText(const QString& name) const;
    QString digitPicture(QChar character) const;
    void fillPlaces(QString& svg, int slot, const QList<int>& places, double value) const;
    void blankPlaces(QString& svg, int slot, const QList<int>& places) const;
    bool writeFile(const QString& path, const QByteArray& bytes) const;

    VGpsTrack mTrack;
    bool mMercatorValuesGenerated = false;
    QString mCoordinatesString;
    QList<int> mMercatorY;
    QList<int> mMercatorX;
    double mMaxY = 0;
    double mMaxX = 0;
    double mMinY = 0;
    double mMinX = 0;
    int mInsetX = 0;
    int mInsetY = 0;
    int mPathWidth;
    int mPathHeight;
    int mSvgWidth;
    int mSvgHeight;
    QString mSvgTemplate;
    QList<QString> mEmbeddedDigits;
    QString mEmbeddedBlank;
    QString mEmbeddedMinus;
    QString mEmbeddedPoint;
    int mNumericsTemplateIndex = 1;
    QString mNumericsTemplate;
    int mData2Digits = 5;
    bool mMetricUnits;
    QString mData1Units;
    QString mData2Units;
    QString mData3Units;
    bool mShowData1 = true;
    bool mShowData2 = false;
    bool mShowData3 = false;
    double mData1Value = 0;
    double mData2Value = 0;
    double mData3Value = 0;
};
