/*
 * Reads the ebur128 meter's summary into a Measurement, chooses from it how a file's sound is
 * corrected (left as it is, one volume gain, or loudnorm limiting the peaks), and splices that
 * filter into the conversion's arguments. Once the output has been measured, EncoderShift works
 * out what the encoder moved, which Correct takes for the next file, and OutcomeLine reports the
 * result. Correction carries the intended loudness and peak from Correct to both later steps.
 */
#include "profiles/Loudness.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Loudness {
namespace {
struct Choice {
    const char* text;
    double target;
};
// Each entry's stored position is its index plus one: Choices puts "Leave as it is" at 0, and
// TargetOf subtracts one.
constexpr Choice Targets[] = {
    {"Broadcast (-23 LUFS)", -23.0},
    {"Streaming (-16 LUFS)", -16.0},
    {"Podcast (-19 LUFS)", -19.0},
    {"Music (-14 LUFS)", -14.0},
};

// The meter gives tenths: a reading at the tolerance may be just beyond it.
bool Within(double loudness, double target) {
    // The tolerance is narrowed to 0.45 and the test is strict: with a target of -23, a reading of
    // -23.4 counts as on target and -23.5 does not.
    return std::abs(loudness - target) < Tolerance - 0.05;
}

QString Number(double value) {
    return QString::number(value, 'f', 1);
}

// A value of the meter's summary: the number after the label, "-inf" for no sound at all.
bool ReadValue(const QString& summary, const char* label, double& value) {
    // The number must be followed by a space, and match() takes the first occurrence of the label,
    // so "I:   -23.0 LUFS" gives -23.0.
    const QRegularExpression pattern(QLatin1String(label) +
                                     QStringLiteral(":\\s+(-inf|-?[0-9]+(?:\\.[0-9]+)?) "));
    const QRegularExpressionMatch match = pattern.match(summary);
    if (!match.hasMatch())
        return false;
    // "-inf" becomes negative infinity; ReadMeasurement then refuses an infinite integrated
    // loudness or range, but keeps an infinite peak or threshold.
    value = match.captured(1) == QLatin1String("-inf") ? -HUGE_VAL : match.captured(1).toDouble();
    return true;
}
} // namespace

const QStringList& Choices() {
    // Built on the first call and kept; later calls return the same list.
    static const QStringList choices = [] {
        QStringList list{QStringLiteral("Leave as it is")};
        for (const Choice& choice : Targets)
            list << QLatin1String(choice.text);
        return list;
    }();
    return choices;
}

QStringList WithCorrection(QStringList arguments, const Correction& correction, int sampleRate) {
    if (correction.kind == Correction::Kind::None)
        return arguments;
    bool joined = false;
    bool rateChosen = false;
    // Scanning backward from the next-to-last argument keeps i + 1 in range, and the first -af met
    // is the last one given, the one ffmpeg applies. The scan for -ar continues over every
    // argument.
    for (qsizetype i = arguments.size() - 2; i >= 0; --i) {
        const QString& option = arguments.at(i);
        if (!joined && (option == QLatin1String("-af") || option == QLatin1String("-filter:a"))) {
            // The correction runs after the conversion's own filters in that chain.
            arguments[i + 1] += QLatin1Char(',') + correction.filter;
            joined = true;
        }
        rateChosen = rateChosen || option == QLatin1String("-ar") ||
                     option.startsWith(QLatin1String("-ar:"));
    }
    if (!joined)
        arguments << QStringLiteral("-af") << correction.filter;
    // A sample rate of 0 (unknown) adds nothing.
    if (correction.kind == Correction::Kind::Limited && !rateChosen && sampleRate > 0)
        arguments << QStringLiteral("-ar") << QString::number(sampleRate);
    return arguments;
}

QString CopyConflict(bool copiesAudio, int position) {
    // An error only when both hold: the audio is copied and the position has a target.
    if (!copiesAudio || !TargetOf(position))
        return QString();
    return QStringLiteral("The audio is copied as it is, so its loudness cannot change. On the "
                          "\"Audio settings\" page, set \"Format\" to another entry than "
                          "\"Original (copy)\", or \"Loudness\" to \"Leave as it is\", then "
                          "start again.");
}

std::optional<double> TargetOf(int position) {
    if (position < 1 || position > static_cast<int>(std::size(Targets)))
        return std::nullopt;
    return Targets[position - 1].target;
}

std::optional<Measurement> ReadMeasurement(const QString& messages) {
    // The summary comes last; its first "Threshold" is the integrated loudness's gate.
    const qsizetype begin = messages.lastIndexOf(QStringLiteral("Summary:"));
    if (begin < 0)
        return std::nullopt;
    const QString summary = messages.mid(begin);
    Measurement measured;
    // All four values must be present.
    if (!ReadValue(summary, "I", measured.integrated) ||
        !ReadValue(summary, "Threshold", measured.threshold) ||
        !ReadValue(summary, "LRA", measured.range) ||
        !ReadValue(summary, "Peak", measured.truePeak) || !std::isfinite(measured.integrated) ||
        !std::isfinite(measured.range))
        return std::nullopt;
    return measured;
}

std::optional<double> EncoderShift(const Correction& applied, double outputLoudness) {
    // The sound left as it is had a gain of 0 dB; a limiter's result is not known beforehand.
    if (applied.kind == Correction::Kind::Limited)
        return std::nullopt;
    // For example, intended -23.0 and output -23.4 give a shift of -0.4; an output of -24.2 gives
    // -1.2, beyond the limit, so none.
    const double shift = outputLoudness - applied.intended;
    // The meter gives tenths.
    if (std::abs(shift) > MaxEncoderShift + 0.01)
        return std::nullopt;
    return shift;
}

bool Reached(const Measurement& output, double target) {
    return Within(output.integrated, target) && output.truePeak <= PeakCeiling;
}

QString OutcomeLine(const Measurement& source, const Correction& applied, const Measurement& output,
                    double target) {
    const bool reached = Reached(output, target);
    // Correct's line for an untouched file already says it was on target.
    if (reached && applied.kind == Correction::Kind::None)
        return applied.line;
    QString line =
        QStringLiteral("Loudness %1 LUFS → %2 LUFS, true peak %3 dBTP")
            .arg(Number(source.integrated), Number(output.integrated), Number(output.truePeak));
    if (applied.kind == Correction::Kind::Limited)
        line += QStringLiteral(" (peaks limited)");
    if (!reached)
        line += QStringLiteral(": could not reach %1 LUFS with the true peak at most %2 dBTP")
                    .arg(Number(target), Number(PeakCeiling));
    return line;
}

Correction Correct(const Measurement& measured, double target, double encoderShift,
                   double peakRise) {
    Correction correction;
    correction.intended = measured.integrated;
    correction.peak = measured.truePeak;
    // A peakRise of 0.3 lowers the ceiling to -1.3 dBTP; a negative rise leaves it at -1.0.
    const double ceiling = PeakCeiling - std::max(0.0, peakRise);
    // Written as a negation, the test also treats NaN as silent.
    if (!(measured.integrated > SilentBelow)) {
        correction.line = QStringLiteral("Loudness left as it is: the sound is silent or nearly "
                                         "(below %1 LUFS)")
                              .arg(Number(SilentBelow));
        return correction;
    }
    // What the encoder takes away (or adds) is made up before it.
    const double aim = target - encoderShift;
    // For example, measured -20, target -16 and encoder shift -0.3 give an aim of -15.7 and a gain
    // of 4.3 dB.
    const double gain = aim - measured.integrated;
    // On target when the encoder's output will be.
    if (Within(measured.integrated + encoderShift, target) && measured.truePeak <= ceiling) {
        correction.line = QStringLiteral("Loudness %1 LUFS is within %2 LU of %3 LUFS: left as "
                                         "it is")
                              .arg(Number(measured.integrated), Number(Tolerance), Number(target));
        return correction;
    }
    correction.intended = aim;
    // Continuing the example, a true peak of -6 becomes -1.7, within -1.0, so a plain gain with
    // the filter "volume=4.30dB" is enough.
    const double peakAfter = measured.truePeak + gain;
    if (peakAfter <= ceiling) {
        correction.kind = Correction::Kind::Gain;
        correction.peak = peakAfter;
        correction.filter = QStringLiteral("volume=%1dB").arg(QString::number(gain, 'f', 2));
        correction.line = QStringLiteral("Loudness %1 LUFS → %2 LUFS, true peak %3 dBTP")
                              .arg(Number(measured.integrated), Number(target), Number(peakAfter));
        return correction;
    }
    // The measured values let loudnorm correct in one linear step where it can, and limit
    // the peaks only where it must.
    correction.kind = Correction::Kind::Limited;
    correction.peak = ceiling;
    // The target range is the measured one held to 7–50 LU, so a range of 3 asks for 7. The
    // measured values are passed with two decimals.
    correction.filter =
        QStringLiteral("loudnorm=I=%1:TP=%2:LRA=%3:measured_I=%4:measured_TP=%5:measured_LRA=%6:"
                       "measured_thresh=%7:linear=true")
            .arg(Number(aim), Number(ceiling), Number(std::clamp(measured.range, 7.0, 50.0)),
                 QString::number(measured.integrated, 'f', 2),
                 QString::number(measured.truePeak, 'f', 2),
                 QString::number(measured.range, 'f', 2),
                 QString::number(measured.threshold, 'f', 2));
    // The line shows PeakCeiling even where peakRise lowered the ceiling that loudnorm gets.
    correction.line = QStringLiteral("Loudness %1 LUFS → %2 LUFS, true peak %3 dBTP (peaks "
                                     "limited)")
                          .arg(Number(measured.integrated), Number(target), Number(PeakCeiling));
    return correction;
}

} // namespace Loudness
