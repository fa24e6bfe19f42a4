#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Even loudness across a batch: the targets the "Loudness:" box offers, what ffmpeg's
// measuring pass found, and the correction a file then gets.
namespace Loudness {

// The entries of "Loudness:", by stored position; 0 leaves the loudness as it is.
const QStringList& Choices();
// The integrated loudness a position aims at, in LUFS; none for "Leave as it is" (or a
// position out of range).
std::optional<double> TargetOf(int position);

constexpr double Tolerance = 0.5;     // LU around the target that count as on target
constexpr double PeakCeiling = -1.0;  // dBTP no output goes above
constexpr double SilentBelow = -70.0; // LUFS: nearly silence (the meter's floor), never raised
// LU: the most a lossy encoder is taken to move the loudness (it moves it by tenths); a larger
// gap between a file's corrected sound and its output is the file's own (an offset the meter
// does not weigh, peaks that held a limiter back), not its encoder's.
constexpr double MaxEncoderShift = 1.0;

// What the measuring pass found: the summary of ffmpeg's EBU R 128 meter (the ebur128
// filter with true peaks), which reads a file several times faster than loudnorm's own
// measuring mode and gives the same four values.
struct Measurement {
    double integrated = 0; // LUFS; the meter's floor, SilentBelow, for silence
    double truePeak = 0;   // dBTP
    double range = 0;      // LU
    double threshold = 0;  // LUFS
};

// The measurement in the converter's messages of a measuring pass; none when they hold none.
std::optional<Measurement> ReadMeasurement(const QString& messages);

// How a file's loudness is corrected.
struct Correction {
    enum class Kind {
        None,    // on target already, or nearly silent: the sound is left as it is
        Gain,    // one linear gain reaches the target without going above the ceiling
        Limited, // the gain would: ffmpeg's loudnorm reaches the target and keeps the ceiling
    };
    Kind kind = Kind::None;
    QString filter;      // the audio filter to apply; empty for None
    QString line;        // the file's log line, until its output is measured
    double intended = 0; // LUFS: the corrected sound's loudness before it is encoded
    double peak = 0;     // dBTP: the corrected sound's true peak before it is encoded
};

// encoderShift: how much louder (negative: quieter) the conversion's encoder makes the sound
// it is given, as measured on an earlier output; it is made up for. peakRise: how much the
// encoder raised the true peaks of this file's earlier output; the peaks are kept that much
// lower.
Correction Correct(const Measurement& measured, double target, double encoderShift = 0,
                   double peakRise = 0);

// What the encoder did to the loudness of the sound a correction made, read from its output:
// none unless the correction was a plain gain (whose result is known exactly; the sound left
// as it is had one of 0 dB) and the gap is within MaxEncoderShift.
std::optional<double> EncoderShift(const Correction& applied, double outputLoudness);

// Whether an output is within the tolerance of the target (the meter gives tenths: a reading
// at the tolerance may be just beyond it) and under the peak ceiling.
bool Reached(const Measurement& output, double target);

// The file's log line once its output is measured: the source's loudness and the output's,
// and, where the output missed, that the target could not be reached.
QString OutcomeLine(const Measurement& source, const Correction& applied, const Measurement& output,
                    double target);

// A conversion's output arguments with the correction applied: its filter joined to the
// audio filter they already have (a second one would replace it), and, where loudnorm
// limits the peaks (it works at 192 kHz), the source's sample rate kept unless they choose
// one.
QStringList WithCorrection(QStringList arguments, const Correction& correction, int sampleRate);

// Why an extraction cannot start: its audio is copied as it is, which no loudness target
// can change; empty when the two go together.
QString CopyConflict(bool copiesAudio, int position);

} // namespace Loudness
