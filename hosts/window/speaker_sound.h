// The PC speaker's square wave through SDL audio.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace window {

// Plays PIT_INPUT_HZ / divisor as a square wave while on. The amplitude ramps
// over a few milliseconds at every start and stop and the phase runs on
// across tones and frequency changes, so nothing clicks. The audio device
// opens at the first tone; without one the speaker stays silent.
class SpeakerSound {
  public:
    // Without a device (tests), render() produces the samples instead.
    explicit SpeakerSound(bool use_device = true) : tried_(!use_device) {}
    ~SpeakerSound();
    SpeakerSound(const SpeakerSound&) = delete;
    SpeakerSound& operator=(const SpeakerSound&) = delete;

    void set(bool on, uint32_t divisor);
    bool playing_device() const { return device_ != 0; }

    // The next `samples` mono samples at rate(), as the device would get them.
    void render(float* out, int samples) { fill(out, samples); }
    int rate() const { return rate_; }

  private:
    static void callback(void* self, Uint8* stream, int bytes);
    void fill(float* out, int samples);
    void open();

    SDL_AudioDeviceID device_ = 0;
    bool tried_ = false;

    // Written by the program's thread, read by the audio callback.
    std::atomic<bool> on_{false};
    std::atomic<uint32_t> divisor_{0};
    std::atomic<uint32_t> starts_{0};  // tones begun: a tone shorter than a buffer still sounds

    // The audio callback's own state.
    int rate_ = 48000;
    double phase_ = 0.0;  // 0..1 through one period
    float level_ = 0.0f;  // envelope, 0..1
    uint32_t seen_starts_ = 0;
};

}  // namespace window
