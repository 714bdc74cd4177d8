// The PC speaker's beep for a BEL: one square-wave tone of a fixed pitch and length, the same in
// every host that sounds it (the window through SDL audio, the page through Web Audio).
#pragma once
#include <cstdint>

constexpr int SpeakerBeepHz = 800;
constexpr int SpeakerBeepMs = 150;
constexpr int16_t SpeakerBeepLevel = 6000;  // a quarter of full scale: a speaker, not a siren
constexpr int SpeakerSampleRate = 44100;    // what a host plays the beep at, unless it has its own
constexpr int SpeakerBeepSamplesAt(int sampleRate) { return static_cast<int>(int64_t(sampleRate) * SpeakerBeepMs / 1000); }

// Writes the beep at `sampleRate` into `samples` (at most `capacity`); returns the count. Inline:
// the window's module links no part of the PC.
inline int SpeakerBeepSamples(int16_t* samples, int capacity, int sampleRate)
{
    int count = SpeakerBeepSamplesAt(sampleRate);
    if (count > capacity) count = capacity;
    // The timer chip toggles the speaker twice a period: high for the first half, low after.
    for (int i = 0; i < count; ++i) {
        int64_t phase = int64_t(i) * SpeakerBeepHz * 2 / sampleRate;
        samples[i] = (phase % 2 == 0) ? SpeakerBeepLevel : static_cast<int16_t>(-SpeakerBeepLevel);
    }
    return count;
}
