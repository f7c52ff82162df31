#pragma once

// The common ground of the share wizard's tests: fixture movie files made by
// the ffmpeg program (with an NMEA text track when asked), movies opened from
// them as the library opens them, a GPS track of a given number of fixes,
// and access to the wizard's and the page's widgets by object name.

#include <MediaFixtures.h>

#include <DescriptionPage.h>
#include <ShareDialog.h>
#include <VGpsTrack.h>
#include <VMovie.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <FBConnectDialog.h>
#include <HashTextEdit.h>

#include <QApplication>
#include <QTimer>

#include <memory>

namespace ShareTest
{
inline QDateTime trackStart()
{
    return QDateTime(QDate(2013, 7, 14), QTime(9, 0, 0), Qt::UTC);
}

// NMEA fixes a second apart, going north-east from Grenoble.
inline QVector<MediaFixtures::Sample> gpsSamples(int count)
{
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.append(
            {MediaFixtures::rmc(trackStart().addSecs(i), 45.1885 + 0.0002 * i, 5.7245 + 0.0003 * i) + "\n", 1000});
    return samples;
}

// A track of count fixes, as read from NMEA text.
inline void fillTrack(VGpsTrack& track, int count)
{
    QByteArray text;
    for (const MediaFixtures::Sample& sample : gpsSamples(count))
        text += sample.data;
    track.parseNmea(text);
}

// A movie file of seconds length at 10 frames a second (1 a second beyond a
// minute), with a GPS text track of gpsFixes fixes when that is above 0.
inline bool makeMovieFile(const QString& path, int seconds, int gpsFixes = 0)
{
    const bool slow = seconds > 60;
    if (!MediaFixtures::makeVideo(path, slow ? seconds : seconds * 10, QLatin1String(slow ? "1" : "10")))
        return false;
    return gpsFixes <= 0 || MediaFixtures::addTextTrack(path, gpsSamples(gpsFixes), 1000);
}

// The movie of a file as the library opens it (its side-car read when there
// is one); null when the file cannot be opened.
inline std::unique_ptr<VMovie> openMovie(const QString& path)
{
    std::unique_ptr<VMovie> movie(new VMovie);
    if (!movie->load(path))
        return nullptr;
    return movie;
}

// A click on a check box's indicator, as the user makes it.
inline void clickBox(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

template <typename T>
T* child(const QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// The wizard's widgets by their form names.
struct Wizard
{
    explicit Wizard(ShareDialog* dialog) : dialog(dialog) {}

    QLineEdit* title() const { return child<QLineEdit>(dialog, "mTitleEdit"); }
    HashTextEdit* description() const { return child<HashTextEdit>(dialog, "mDescriptionEdit"); }
    QTabWidget* tabs() const { return child<QTabWidget>(dialog, "mShareTabWidget"); }
    QComboBox* category() const { return child<QComboBox>(dialog, "mYouTubeCategoryMenu"); }
    QCheckBox* privacy() const { return child<QCheckBox>(dialog, "mYouTubeVideoPrivacyCheckBox"); }
    QCheckBox* facebook() const { return child<QCheckBox>(dialog, "mShareToFacebookCheckBox"); }
    QTextEdit* facebookText() const { return child<QTextEdit>(dialog, "mShareToFacebookTextEdit"); }
    QPushButton* finish() const { return child<QPushButton>(dialog, "mWizardOkButton"); }
    QPushButton* cancel() const { return child<QPushButton>(dialog, "mWizardCancelButton"); }

    // Ticks the Facebook box on the social tab and types the post's text.
    void tickFacebook(const QString& text) const
    {
        tabs()->setCurrentIndex(1);
        // The tab's page is laid out before it takes clicks.
        QCoreApplication::sendPostedEvents();
        clickBox(facebook());
        QVERIFY(facebook()->isChecked());
        facebookText()->setFocus();
        QTest::keyClicks(facebookText(), text);
        tabs()->setCurrentIndex(0);
    }
    // Replaces the title as the user does: select all, then type (or paste
    // what a keyboard of the test cannot type).
    void typeTitle(const QString& text) const
    {
        title()->selectAll();
        title()->del();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(title(), text);
        else
            title()->insert(text);
    }

    ShareDialog* dialog;
};

// Closes every Facebook sign-in window as soon as it shows, as a user who
// changes their mind does.
struct FacebookSignInCloser
{
    FacebookSignInCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<FBConnectDialog*>(widget);
                if (dialog && dialog->isVisible()) {
                    ++closed;
                    dialog->reject();
                }
            }
        });
        timer.start(20);
    }
    QTimer timer;
    int closed = 0;
};
} // namespace ShareTest
