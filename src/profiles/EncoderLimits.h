#pragma once

#include "filelist/SourceFacts.h"

#include <QString>

// What the encoders behind the catalogue's entries can take, so that every choice the
// lists offer either converts or is moved to the nearest value that does. Encoders are
// named as ffmpeg names them ("libmp3lame", "ac3", ...); an empty name is plain PCM.
namespace EncoderLimits {

// The most channels the audio encoder takes; 0 when it takes any count.
int MaxChannels(const QString& audioCodec);

// The sample rate the encoder takes that is nearest at or above hz (the highest it takes
// when hz is above them all); hz itself when the encoder takes any rate.
int SupportedSampleRate(const QString& audioCodec, int hz);

// The entry of the audio bit rate list nearest to kbps that the encoder accepts for this
// channel count and sample rate; a higher one wins a tie. kbps itself when it is accepted
// or nothing is known about the combination.
int AcceptedAudioKbps(const QString& audioCodec, int channels, int hz, int kbps);

// The most the audio encoder writes at this sample rate, in kbit/s: it takes a higher rate
// without a word and writes this one. 0 when it writes whatever rate it is given.
int MaxAudioKbps(const QString& audioCodec, int hz);

// Video encoders that refuse a frame whose width or height is odd.
bool NeedsEvenFrameSize(const QString& videoCodec);

// Video encoders that, given no rate, fall back to a low fixed one of their own.
bool NeedsVideoRate(const QString& videoCodec);

// The options that keep the source's video rate for such an encoder: its probed rate, or
// where that is unknown a quality setting of the encoder that looks as good. An encoder
// that defaults to a quality setting (x264, x265) keeps it, capped at the source's probed
// rate so the output is no larger than the source; nothing when that rate is unknown.
QString KeepSourceRateOption(const QString& videoCodec, const SourceFacts& source);

} // namespace EncoderLimits
