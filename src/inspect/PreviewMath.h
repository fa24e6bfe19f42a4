#pragma once

#include <QString>
#include <QtGlobal>

// The arithmetic of the frame preview: time texts, fitting a frame into the window, and
// the mapping between the slider and the file's time line. Times are microseconds.

// Nearest integer; an exact half goes to the even neighbour (2.5 -> 2, 3.5 -> 4).
qint64 RoundHalfEven(double value);

// "hh:mm:ss.zzz"; hours are not capped at 99.
QString FormatPTS(qint64 microseconds);

// Left, top, right, bottom in pixels; right and bottom lie just outside.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PixelRect& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
};

// The largest rectangle of source's aspect ratio centred in destination, scaled up or down.
PixelRect FitRect(const PixelRect& source, const PixelRect& destination);

// The slider's range, marks and position after a change of its maximum.
struct SliderSetup {
    int max = 0;
    int tickInterval = 1;
    int pageStep = 2;
    int position = 0;
};

// Keeps the relative position; frames > 0 becomes the maximum, so that one step of the
// slider is about one frame; otherwise the maximum stays.
SliderSetup SetupSlider(int position, int max, int frames);

// Where the slider stands for a frame at `time`, never beyond max.
int SliderPositionForTime(int max, qint64 time, qint64 duration);

// The time a slider position stands for.
qint64 SliderTargetTime(int position, int max, qint64 duration);

// Estimated number of frames from the stream's duration, else the file's (both 0 or less
// when unknown), and the frame rate; 0 when it cannot be told.
int EstimateFrameCount(qint64 streamDuration, qint64 fileDuration, int rateNum, int rateDen);
