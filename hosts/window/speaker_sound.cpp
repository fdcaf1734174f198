// The PC speaker's square wave through SDL audio.
#include "hosts/window/speaker_sound.h"

#include <cstdio>

#include "platform/machine.h"

namespace window {

namespace {
constexpr float VOLUME = 0.2f;                  // a square wave at full scale is harsh
constexpr double RAMP_SECONDS = 0.004;          // start and stop ramps, long enough not to click
constexpr double HIGHEST_AUDIBLE_HZ = 20000.0;  // above this (and above Nyquist) stay quiet
}  // namespace

SpeakerSound::~SpeakerSound() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SpeakerSound::open() {
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "sound: no audio (%s); the speaker is silent\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 11 ms: short enough for tones timed in ticks
    want.callback = &SpeakerSound::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        std::fprintf(stderr, "sound: no audio device (%s); the speaker is silent\n",
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate_ = have.freq > 0 ? have.freq : 48000;
    SDL_PauseAudioDevice(device_, 0);
}

void SpeakerSound::set(bool on, uint32_t divisor) {
    divisor_.store(divisor, std::memory_order_relaxed);
    if (on && !on_.load(std::memory_order_relaxed)) {
        starts_.fetch_add(1, std::memory_order_relaxed);
    }
    on_.store(on, std::memory_order_release);
    if (on && !tried_) open();
}

void SpeakerSound::callback(void* self, Uint8* stream, int bytes) {
    static_cast<SpeakerSound*>(self)->fill(reinterpret_cast<float*>(stream),
                                           bytes / static_cast<int>(sizeof(float)));
}

void SpeakerSound::fill(float* out, int samples) {
    const bool on = on_.load(std::memory_order_acquire);
    const uint32_t starts = starts_.load(std::memory_order_relaxed);
    // A tone that began and ended since the last buffer still gets one buffer.
    const bool sounding = on || starts != seen_starts_;
    seen_starts_ = starts;
    const uint32_t divisor = divisor_.load(std::memory_order_relaxed);
    const double hz = static_cast<double>(pc::PIT_INPUT_HZ) / (divisor == 0 ? 65536.0 : divisor);
    const bool audible = hz <= HIGHEST_AUDIBLE_HZ && hz * 2.0 < rate_;
    const float target = sounding && audible ? 1.0f : 0.0f;
    const auto ramp_step = static_cast<float>(1.0 / (RAMP_SECONDS * rate_));
    const double step = hz / rate_;
    for (int i = 0; i < samples; ++i) {
        if (level_ < target) {
            level_ = level_ + ramp_step > target ? target : level_ + ramp_step;
        } else if (level_ > target) {
            level_ = level_ - ramp_step < target ? target : level_ - ramp_step;
        }
        phase_ += step;
        if (phase_ >= 1.0) phase_ -= static_cast<int>(phase_);
        out[i] = (phase_ < 0.5 ? VOLUME : -VOLUME) * level_;
    }
}

}  // namespace window
