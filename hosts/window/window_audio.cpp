// The window host's bell: the PC speaker's short square-wave beep, through SDL audio.
// The device is opened at the first beep and closed a while after the last one, so an idle
// program keeps no audio thread awake.
#include <vector>

#include "../../platform/speaker.h"
#include "window.h"

namespace {

constexpr int SampleRate = SpeakerSampleRate;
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

void WindowAudioBeep(int64_t nowNs)
{
    if (!OpenDevice()) return;
    LastBeepNs = nowNs;
    // A bell while one still sounds does not queue another: the speaker has only one tone.
    if (SDL_GetQueuedAudioSize(Device) > 0) return;
    std::vector<int16_t> samples(SpeakerBeepSamplesAt(SampleRate));
    int count = SpeakerBeepSamples(samples.data(), static_cast<int>(samples.size()), SampleRate);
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
