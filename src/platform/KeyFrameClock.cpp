#include "platform/KeyFrameClock.h"

#include <algorithm>

int64_t KeyFrameClock::KeyTime(int64_t pts, int64_t dts) const {
    if (pts != NoStreamTime)
        return pts;
    if (dts == NoStreamTime)
        return NoStreamTime;
    const auto learned = m_keyPictureTimes.find(dts);
    return learned != m_keyPictureTimes.end() ? learned->second : dts + m_keyDelay;
}

bool KeyFrameClock::Guessed(int64_t pts, int64_t dts) const {
    return pts == NoStreamTime && dts != NoStreamTime && !Learned(dts);
}

void KeyFrameClock::ResetRun() {
    m_runKeys.clear();
    m_runUnplacedKeys.clear();
    m_runStartDts = NoStreamTime;
    m_runKeyGuessed = false;
    m_runShowedKey = false;
}

void KeyFrameClock::StartRun(int64_t pts, int64_t dts) {
    m_runStartDts = pts == NoStreamTime ? dts : NoStreamTime;
    m_runKeyGuessed = m_runStartDts != NoStreamTime && !Learned(m_runStartDts);
}

void KeyFrameClock::KeyPacketSent(int64_t position, int64_t dts) {
    if (position >= 0)
        m_runKeys[position] = dts;
    else
        m_runUnplacedKeys.push_back(dts);
}

void KeyFrameClock::KeyPictureDecoded(int64_t pictureTime, bool ownTime, int64_t position,
                                      int64_t pts) {
    // Where packets carry no file position, the run's own key frame stands for the delay.
    const bool runKey = !m_runShowedKey;
    m_runShowedKey = true;
    if (runKey && ownTime && m_runStartDts != NoStreamTime)
        m_keyDelay = std::max<int64_t>(0, pictureTime - m_runStartDts);
    // A picture keeps the file position of its own packet, whatever time the codec gave it.
    // Packets without one (MPEG program streams) are paired in order: key frame pictures
    // come out in the order of their packets.
    int64_t dts = NoStreamTime;
    const auto key = m_runKeys.find(position);
    if (key != m_runKeys.end()) {
        dts = key->second;
        m_runKeys.erase(key);
    } else if (position < 0 && pts == NoStreamTime && !m_runUnplacedKeys.empty()) {
        dts = m_runUnplacedKeys.front();
        m_runUnplacedKeys.pop_front();
    } else {
        return;
    }
    if (pictureTime == NoStreamTime)
        return;
    m_keyPictureTimes[dts] = pictureTime;
    m_keyDelay = std::max<int64_t>(0, pictureTime - dts);
}

void KeyFrameClock::Clear() {
    ResetRun();
    m_keyPictureTimes.clear();
    m_keyDelay = 0;
    m_falseKeys.clear();
}
