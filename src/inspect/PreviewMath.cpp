/*
 * Arithmetic helpers for the preview. All rounding goes through RoundHalfEven, and the slider
 * functions convert between positions 0..max and microseconds over the file's duration.
 */
#include "inspect/PreviewMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr qint64 MicrosecondsPerSecond = 1000000;
} // namespace

qint64 RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return 0;
    // Clamping before the cast keeps static_cast<qint64> defined; NaN and the infinities have
    // already returned 0.
    constexpr double Limit = 9.0e18; // inside the 64-bit range
    value = std::clamp(value, -Limit, Limit);
    const double lower = std::floor(value);
    const double fraction = value - lower;
    auto result = static_cast<qint64>(lower);
    // For example, -2.5 gives lower -3 and fraction 0.5; -3 is odd, so the result is -2. 2.5 gives
    // lower 2, which is even, so it stays 2.
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

QString FormatPTS(qint64 microseconds) {
    const qint64 seconds = microseconds / MicrosecondsPerSecond;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 secs = seconds % 60;
    // Milliseconds are truncated, not rounded: 1,999,999 µs shows as 00:00:01.999.
    const qint64 milliseconds =
        ((microseconds % MicrosecondsPerSecond) * 1000) / MicrosecondsPerSecond;
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(secs),
                             static_cast<long long>(milliseconds));
}

PixelRect FitRect(const PixelRect& source, const PixelRect& destination) {
    const PixelRect& s = source;
    const PixelRect& d = destination;
    // An empty window or picture has no aspect ratio to keep.
    if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0)
        return d;
    // rw and rh tell how much the picture must shrink to fit each side. The larger one wins, and
    // the other side gets equal margins. For example, 640x480 into 800x400 gives rw 0.8 and rh
    // 1.2; the width becomes 640/1.2 ≈ 533.3, the margin RoundHalfEven(133.3) = 133, so left is
    // 133 and right is 667.
    const double rw = static_cast<double>(s.width()) / d.width();
    const double rh = static_cast<double>(s.height()) / d.height();
    PixelRect result = d;
    if (rh > rw) {
        const auto margin = static_cast<int>(RoundHalfEven((d.width() - s.width() / rh) / 2));
        result.left = d.left + margin;
        result.right = d.right - margin;
    } else {
        const auto margin = static_cast<int>(RoundHalfEven((d.height() - s.height() / rw) / 2));
        result.top = d.top + margin;
        result.bottom = d.bottom - margin;
    }
    return result;
}

SliderSetup SetupSlider(int position, int max, int frames) {
    // The old relative position carries over. For example, position 5 of max 10 with 250 frames
    // becomes 125, with tick interval 25 and page step 12.
    const double ratio = max >= 1 ? static_cast<double>(position) / max : 0.0;
    SliderSetup setup;
    setup.max = frames > 0 ? frames : max;
    setup.tickInterval = setup.max <= 10 ? 1 : setup.max / 10;
    // The page step is 2 under 10 positions, 5 under 100, and otherwise a twentieth of the range.
    setup.pageStep = setup.max < 10 ? 2 : setup.max < 100 ? 5 : setup.max / 20;
    setup.position = static_cast<int>(RoundHalfEven(setup.max * ratio));
    return setup;
}

int SliderPositionForTime(int max, qint64 time, qint64 duration) {
    if (duration <= 0)
        return 0;
    // In floating point: a bogus frame time far beyond the duration must not overflow.
    const qint64 position = RoundHalfEven(static_cast<double>(max) * static_cast<double>(time) /
                                          static_cast<double>(duration));
    // Only the top is clamped to max; the lower bound just keeps the value within int.
    return static_cast<int>(std::clamp<qint64>(position, std::numeric_limits<int>::min(), max));
}

qint64 SliderTargetTime(int position, int max, qint64 duration) {
    if (max <= 0)
        return 0;
    return RoundHalfEven(static_cast<double>(position) / max * static_cast<double>(duration));
}

int EstimateFrameCount(qint64 streamDuration, qint64 fileDuration, int rateNum, int rateDen) {
    if (rateDen <= 0)
        return 0;
    qint64 duration = 0;
    if (streamDuration > 0)
        duration = streamDuration;
    else if (fileDuration > 0)
        duration = fileDuration;
    else
        return 0;
    // For example, 10 s at 25/1 fps gives 10 × 25 / 1 = 250 frames; a numerator of 0 gives 0.
    const double frames = static_cast<double>(duration) / MicrosecondsPerSecond * rateNum / rateDen;
    // The count becomes the slider's maximum, which must stay a valid int.
    return static_cast<int>(
        std::clamp<qint64>(RoundHalfEven(frames), 0, std::numeric_limits<int>::max()));
}
