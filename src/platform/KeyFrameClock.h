#pragma once

#include "platform/StreamTime.h"

#include <cstddef>
#include <deque>
#include <map>
#include <set>

// The picture times of key frames in files without presentation times (AVI). Such files give
// a picture the decoding time of the packet that let the codec give it out, which comes some
// packets after the picture's own when pictures are reordered: a key frame's packet and its
// picture differ by a delay that depends on the pictures around it. Every key frame decoded
// pairs its packet with its picture's time; key frames not decoded yet are guessed with the
// delay seen last, and a step to one of them decodes up to the key frame picture itself rather
// than trusting the guess. Times are in the stream's time base; file positions in bytes, -1
// when unknown.
class KeyFrameClock {
public:
    // The picture time of a key packet: its presentation time, else learned or guessed from
    // its decoding time; NoStreamTime without either.
    int64_t KeyTime(int64_t pts, int64_t dts) const;
    // True when KeyTime of this key packet is a guess from the learned delay.
    bool Guessed(int64_t pts, int64_t dts) const;
    bool Learned(int64_t dts) const { return m_keyPictureTimes.count(dts) != 0; }
    void Learn(int64_t dts, int64_t pictureTime) { m_keyPictureTimes[dts] = pictureTime; }

    // Packets marked key that start no key frame.
    bool IsFalseKey(int64_t position) const {
        return position >= 0 && m_falseKeys.count(position) != 0;
    }
    void MarkFalseKey(int64_t position) { m_falseKeys.insert(position); }
    // Grows with every key frame placed or found false: a search that learned nothing new
    // would find the same again.
    std::size_t Facts() const { return m_falseKeys.size() + m_keyPictureTimes.size(); }

    // A new decoding run; it starts at the first key packet given to StartRun.
    void ResetRun();
    void StartRun(int64_t pts, int64_t dts);
    // The run's key frame time comes from the learned delay, not the file.
    bool RunKeyGuessed() const { return m_runKeyGuessed; }
    bool RunShowedKey() const { return m_runShowedKey; }
    // A key packet without presentation time that went to the codec in this run.
    void KeyPacketSent(int64_t position, int64_t dts);
    // A key frame picture came out of the codec: pictureTime is the time it was given
    // (NoStreamTime when none), ownTime whether that came from the codec; position and pts
    // are the picture's own packet's.
    void KeyPictureDecoded(int64_t pictureTime, bool ownTime, int64_t position, int64_t pts);

    // Forgets all: another file.
    void Clear();

private:
    // The run's untimed key packets whose pictures have not come out yet: file position ->
    // decoding time.
    std::map<int64_t, int64_t> m_runKeys;
    std::deque<int64_t> m_runUnplacedKeys;        // the same for packets without a file position
    std::map<int64_t, int64_t> m_keyPictureTimes; // key packet's decoding time -> picture time
    int64_t m_keyDelay = 0;
    int64_t m_runStartDts = NoStreamTime; // the run's key packet, when untimed
    bool m_runKeyGuessed = false;
    bool m_runShowedKey = false;
    std::set<int64_t> m_falseKeys; // file positions
};
