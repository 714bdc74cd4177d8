// The window host's bell: the PC speaker's short square-wave beep, through SDL audio.
// The device is opened at the first beep and closed a while after the last one, so an idle
// program keeps no audio thread awake.
#include <vector>

#include "window.h"

namespace {

constexpr int SampleRate = 44100;
constexpr int16_t Level = 6000;                      // a quarter of full scale: a speaker, not a siren
constexpr int64_t CloseAfterNs = 2LL * 1000000000;   // idle time before the device is given back

SDL_AudioDeviceID Device = 0;
bool Unavailable = false;  // no audio here: every bell is silently nothing
int64_t LastBeepNs = 0;

bool OpenDevice()
{
    if (Device) return true;
    if (Unavailable) return false;
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Unavailable = true;
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!Device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        Unavailable = true;
        return false;
    }
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

}  // namespace

int WindowBellSamples(int16_t* samples, int capacity, int sampleRate)
{
    int count = static_cast<int>(int64_t(sampleRate) * BellMs / 1000);
    if (count > capacity) count = capacity;
    // The timer chip toggles the speaker twice a period: high for the first half, low after.
    for (int i = 0; i < count; ++i) {
        int64_t phase = int64_t(i) * BellHz * 2 / sampleRate;
        samples[i] = (phase % 2 == 0) ? Level : static_cast<int16_t>(-Level);
    }
    return count;
}

void WindowAudioBeep(int64_t nowNs)
{
    if (!OpenDevice()) return;
    LastBeepNs = nowNs;
    // A bell while one still sounds does not queue another: the speaker has only one tone.
    if (SDL_GetQueuedAudioSize(Device) > 0) return;
    std::vector<int16_t> samples(SampleRate * BellMs / 1000);
    int count = WindowBellSamples(samples.data(), static_cast<int>(samples.size()), SampleRate);
    SDL_QueueAudio(Device, samples.data(), static_cast<Uint32>(count * sizeof(int16_t)));
}

int64_t WindowAudioIdle(int64_t nowNs)
{
    if (!Device) return HostForever;
    int64_t closeAt = LastBeepNs + CloseAfterNs;
    if (SDL_GetQueuedAudioSize(Device) > 0) return closeAt > nowNs ? closeAt : nowNs + CloseAfterNs / 20;
    if (nowNs < closeAt) return closeAt;
    WindowAudioClose();
    return HostForever;
}

void WindowAudioClose()
{
    if (!Device) return;
    SDL_CloseAudioDevice(Device);
    Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
