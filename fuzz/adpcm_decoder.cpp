// DSP ADPCM and PCM data played by the console's audio layer alone: the
// decoder over the bytes, then a voice with the input's decoder state,
// addresses, format, loop and rate mixed for 20 frames. Reads stay inside
// the mapped bytes; predictor indices above 7 are masked.
#include "fuzz/driver/DoskFuzz.h"

#include "console/ax/Console_AX.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/SoundChunkWriter.h"

#include <cstring>
#include <vector>

namespace
{
// The fixed front of an input, 52 bytes, all big-endian: sixteen coefficients, then predictor and
// scale at 32, start at 34, end at 38, loop at 42, rate at 46 and flags at 50. The reads and the
// seeds both spell out these offsets, so they change together.
constexpr size_t HEADER_BYTES = 32 + 2 + 4 + 4 + 4 + 4 + 2;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace AX = Console::AX;
    static const bool s_bStarted = [] {
        AX::SetOutput(AX::OUTPUT_MANUAL);
        AX::Init();
        return true;
    }();
    (void)s_bStarted;
    if (size < HEADER_BYTES || size > (1u << 16))
        return 0;
    AX::AdpcmState xState = {};
    for (int i = 0; i < 16; ++i)
        xState.aiCoefficients[i] = static_cast<i16>(Orvan_BE_ReadU16(data + 2 * i));
    xState.uPredScale = Orvan_BE_ReadU16(data + 32);
    const u32 uStart = Orvan_BE_ReadU32(data + 34);
    const u32 uEnd = Orvan_BE_ReadU32(data + 38);
    const u32 uLoop = Orvan_BE_ReadU32(data + 42);
    const f32 fRatio = Orvan_BE_ReadF32(data + 46);
    const u16 uFlags = Orvan_BE_ReadU16(data + 50);
    const std::vector<u8> xData(data + HEADER_BYTES, data + size);

    std::vector<i16> xOut(4096);
    // Only the start is wrapped, to 0..4095; the end goes in as it came and may lie before the
    // start or far past the data.
    AX::DecodeAdpcm(xData.data(), xData.size(), xState, uStart % 4096, uEnd, xOut.data(), static_cast<int>(xOut.size()));

    const u32 uAddress = AX::MapSampleMemory(xData.data(), xData.size());
    if (uAddress == 0)
        return 0;
    const u16 auFormats[3] = {AX::FORMAT_ADPCM, AX::FORMAT_PCM16, AX::FORMAT_PCM8};
    const u16 uFormat = auFormats[(uFlags >> 1) % 3];
    // Voice addresses count in the format's own unit: nibbles for ADPCM, 16-bit words for PCM16,
    // bytes for PCM8. A mapping at 0x1000 gives 0x2000, 0x800 or 0x1000.
    const u32 uBase = uFormat == AX::FORMAT_ADPCM ? uAddress * 2 : uFormat == AX::FORMAT_PCM16 ? uAddress / 2 : uAddress;
    AX::Voice* pxVoice = AX::AcquireVoice(1, nullptr, 0);
    AX::InitChannel(pxVoice, 0, 0, -960, -960, -960, uFlags & 127, (uFlags >> 7) & 127, 0);
    AX::SetVoiceAdpcm(pxVoice, xState);
    AX::SetVoiceAdpcmLoop(pxVoice, {xState.uPredScale, 0, 0});
    AX::SetVoiceSrcRatio(pxVoice, fRatio);
    // Addresses near the data, and now and then anywhere.
    const bool bWild = (uFlags & 0x8000) != 0;
    AX::SetVoiceAddress(pxVoice, {static_cast<u16>(uFlags & 1), uFormat, bWild ? uLoop : uBase + uLoop % 512,
                                  bWild ? uEnd : uBase + uEnd % 512, bWild ? uStart : uBase + uStart % 512});
    AX::SetVoiceState(pxVoice, AX::STATE_RUN);
    AX::RenderFrames(20, nullptr);
    // The voice goes first, then the mapping, then the vector on return, so the voice is released
    // while its bytes still exist.
    AX::FreeVoice(pxVoice);
    AX::UnmapSampleMemory(uAddress);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    const SoundChunkWriter::Adpcm xAdpcm = SoundChunkWriter::EncodeAdpcm(SoundChunkWriter::Sine(440.0f, 8000.0f, 300, 32000));
    // 0 and 1 are ADPCM without and with the loop bit, 2 is PCM16, 4 is PCM8, and 0x8001 is looped
    // PCM16 at raw addresses, since 0x4000 % 3 is 1.
    for (u16 uFlags : {0, 1, 2, 4, 0x8001})
    {
        std::vector<uint8_t> x(HEADER_BYTES);
        for (int i = 0; i < 16; ++i)
            Orvan_BE_WriteU16(&x[2 * i], static_cast<u16>(xAdpcm.aiCoefficients[i]));
        Orvan_BE_WriteU16(&x[32], xAdpcm.FirstPredScale());
        // Nibbles 0 and 1 of a DSP ADPCM frame hold its predictor and scale, so the first sample
        // is nibble 2.
        Orvan_BE_WriteU32(&x[34], 2);
        Orvan_BE_WriteU32(&x[38], xAdpcm.EndNibble());
        Orvan_BE_WriteU32(&x[42], 2);
        Orvan_BE_WriteF32(&x[46], uFlags == 4 ? 7.5f : 1.0f);
        Orvan_BE_WriteU16(&x[50], uFlags);
        x.insert(x.end(), xAdpcm.xData.begin(), xAdpcm.xData.end());
        xSeeds.push_back(x);
    }
    return xSeeds;
}
