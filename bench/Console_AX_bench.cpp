// The audio mix: 1, 16 and 48 DSP ADPCM voices looping through the rate
// converter at ratios 1.0 and 1.37, panned, each frame of 96 stereo samples
// mixed and handed over. Nanoseconds per audio frame and per voice-sample,
// beside SDL2's own mixing (SDL_MixAudioFormat) of the same number of
// already-decoded 16-bit stereo buffers, timed in turn in the same run. The
// Time and CPU columns are our mix alone (100 audio frames an iteration);
// SDL's shows in its counters.
#include "console/ax/Console_AX.h"
#include "tools/SoundChunkWriter.h"

#include "bench/Bench_Interleaved.h"

#include <benchmark/benchmark.h>

#if __has_include(<SDL.h>)
#include <SDL.h>
#define DOSK_BENCH_SDL 1
#endif

#include <cstring>
#include <vector>

namespace
{
namespace AX = Console::AX;
constexpr int FRAMES_PER_PASS = 100;
constexpr int FRAME_VALUES = 2 * AX::FRAME_SAMPLES;

struct Voices
{
    SoundChunkWriter::Adpcm xAdpcm;
    u32 uAddress = 0;
    std::vector<AX::Voice*> axVoices;
};

void Start(Voices& rxVoices, int iCount, float fRatio)
{
    AX::SetOutput(AX::OUTPUT_MANUAL);
    AX::Init();
    rxVoices.xAdpcm = SoundChunkWriter::EncodeAdpcm(SoundChunkWriter::Sine(523.0f, 9000.0f, 64000, 32000));
    rxVoices.uAddress = AX::MapSampleMemory(rxVoices.xAdpcm.xData.data(), rxVoices.xAdpcm.xData.size());
    const u32 uBase = rxVoices.uAddress * 2;
    for (int i = 0; i < iCount; ++i)
    {
        AX::Voice* pxVoice = AX::AcquireVoice(1, nullptr, 0);
        AX::InitChannel(pxVoice, 0, -60, -960, -960, -960, (i * 37) % 128, 127, 0);
        AX::AdpcmState xState = {};
        std::memcpy(xState.aiCoefficients, rxVoices.xAdpcm.aiCoefficients, sizeof(xState.aiCoefficients));
        xState.uPredScale = rxVoices.xAdpcm.FirstPredScale();
        AX::SetVoiceAdpcm(pxVoice, xState);
        AX::SetVoiceAdpcmLoop(pxVoice, {xState.uPredScale, 0, 0});
        AX::SetVoiceSrcRatio(pxVoice, fRatio);
        // Voices start at different frames so they do not run in step.
        const u32 uStart = uBase + 2 + 16u * static_cast<u32>(i * 97 % 4000);
        AX::SetVoiceAddress(pxVoice, {1, AX::FORMAT_ADPCM, uBase + 2, uBase + rxVoices.xAdpcm.EndNibble(), uStart});
        AX::SetVoiceState(pxVoice, AX::STATE_RUN);
        rxVoices.axVoices.push_back(pxVoice);
    }
}

void BM_MixerFrame(benchmark::State& state)
{
    const int iVoices = static_cast<int>(state.range(0));
    const float fRatio = static_cast<float>(state.range(1)) / 100.0f;
    Voices xVoices;
    Start(xVoices, iVoices, fRatio);
    std::vector<i16> xOut(static_cast<size_t>(FRAMES_PER_PASS) * FRAME_VALUES);
    // The reference mixes decoded buffers of the same length per voice.
    std::vector<std::vector<i16>> axDecoded(static_cast<size_t>(iVoices), std::vector<i16>(xOut.size()));
    for (size_t v = 0; v < axDecoded.size(); ++v)
    {
        for (size_t i = 0; i < axDecoded[v].size(); ++i)
            axDecoded[v][i] = static_cast<i16>((i * 131 + v * 17) % 2000 - 1000);
    }
    std::vector<i16> xReferenceOut(xOut.size());
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        xTimes.Repeat(state, [&] { AX::RenderFrames(FRAMES_PER_PASS, xOut.data()); },
                      [&] {
#if defined(DOSK_BENCH_SDL)
                          std::memset(xReferenceOut.data(), 0, xReferenceOut.size() * sizeof(i16));
                          for (const std::vector<i16>& rxVoice : axDecoded)
                              SDL_MixAudioFormat(reinterpret_cast<Uint8*>(xReferenceOut.data()),
                                                 reinterpret_cast<const Uint8*>(rxVoice.data()), AUDIO_S16SYS,
                                                 static_cast<Uint32>(rxVoice.size() * sizeof(i16)), SDL_MIX_MAXVOLUME / 2);
#endif
                      });
        benchmark::DoNotOptimize(xOut.data());
        benchmark::DoNotOptimize(xReferenceOut.data());
    }
    const double dVoiceSamples = double(iVoices) * FRAMES_PER_PASS * AX::FRAME_SAMPLES;
    state.counters["ns_per_audio_frame"] = xTimes.MedianOurs() * 1e9 / FRAMES_PER_PASS;
    state.counters["ns_per_voice_sample"] = xTimes.MedianOurs() * 1e9 / dVoiceSamples;
#if defined(DOSK_BENCH_SDL)
    state.counters["sdl_mix_ns_per_voice_sample"] = xTimes.MedianReference() * 1e9 / dVoiceSamples;
    state.counters["cost_ratio_to_sdl_mix"] = xTimes.MedianCostRatio();
#endif
    // A frame lasts 3 ms: the share of one core the mix takes.
    state.counters["core_share_percent"] = xTimes.MedianOurs() / FRAMES_PER_PASS / 0.003 * 100.0;
    AX::Quit();
}
BENCHMARK(BM_MixerFrame)->ArgsProduct({{1, 16, 48}, {100, 137}})->Unit(benchmark::kMicrosecond);
} // namespace
