/*
 * Shared names and look: the video-mode and bit-rate strings that key the camera definitions and
 * the display-text maps, and the interface colours and tool-button style sheets. The constants are
 * static, so each file that includes this header gets its own copies.
 */
#pragma once

#include <QColor>

// Video-mode names of the camera definitions and display texts.
static const char* const kFullHDVideo = "fullHD";
static const char* const kTallHDVideo = "tallHD";
static const char* const kActionHDVideo = "actionHD";
static const char* const kRidurovIVVideo = "ridurovIV";
static const char* const kFastSDVideo = "fastSD";
static const char* const k5MpContinousStills = "5MpStills";
static const char* const kWvga30Video = "wvga30";
static const char* const kWvga60Video = "wvga60";
static const char* const kWvga120Video = "wvga120";

// Bit-rate letters of the definitions.
static const char* const kLowBitRate = "L";
static const char* const kMediumBitRate = "M";
static const char* const kHighBitRate = "H";

// Interface colours and tool-button styles.
#define TRAVLEN_COLOR QColor(213, 225, 77, 255)
#define SELECTION_COLOR QColor(198, 219, 0, 255)
#define THUMBNAIL_FONT_COLOR QColor(255, 255, 255, 255)
// Qt style sheets for a tool button in its active and inactive state; both keep a 7px border.
#define STYLE_ACTIVE_STATE "QToolButton {background-color:white; color:#9DA2CB;border: 7px;}"
#define STYLE_INACTIVE_STATE "QToolButton {background-color:#D5E14D; color:black;border: 7px;}"
