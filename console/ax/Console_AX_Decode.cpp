// Sample decoding: DSP ADPCM frames of 8 bytes (a header byte holding the
// predictor in its high nibble and the scale in its low nibble, then 14
// four-bit samples, high nibble first) and big-endian 16-bit or 8-bit PCM.
#include "console/ax/Console_AX_Internal.h"

namespace Console::AX
{
namespace
{
// Turns sample memory into 16-bit samples, one at a time for a playing voice (NextSample) or in a
// run from a plain buffer (DecodeAdpcm). Both share AdpcmSample and differ in how it reads a byte:
// through the voice's mappings or within the given length. Each ADPCM sample depends on the two
// before it and on the last header, so samples must be decoded in order. NextSample keeps that
// state in the voice, while DecodeAdpcm works on copies and leaves the caller's state unchanged.
std::int32_t Clamp16(std::int64_t iValue)
{
    return iValue > 32767 ? 32767 : (iValue < -32768 ? -32768 : static_cast<std::int32_t>(iValue));
}

// One ADPCM sample at nibble uCurrent (moved past a frame header first).
// ReadByte(byteAddress, value) answers false for a byte that cannot be read.
template <class ReadByte>
bool AdpcmSample(ReadByte&& fnRead, std::uint32_t& ruCurrent, std::uint16_t& ruPredScale, std::int16_t& riHistory1,
                 std::int16_t& riHistory2, const std::int16_t* piCoefficients, std::int32_t& riSample)
{
    std::uint8_t ucByte = 0;
    // A frame is 16 nibbles, the first two being its header. Nibble 16 reads the header in byte 8
    // and moves on to nibble 18, the high half of byte 9. A start inside a frame skips this and
    // uses the ruPredScale passed in.
    if ((ruCurrent & 15u) < 2u)
    {
        if (!fnRead(ruCurrent >> 1, ucByte))
            return false;
        ruPredScale = ucByte;
        ruCurrent = (ruCurrent & ~15u) + 2u;
    }
    if (!fnRead(ruCurrent >> 1, ucByte))
        return false;
    int iNibble = (ruCurrent & 1u) ? (ucByte & 15) : (ucByte >> 4);
    if (iNibble >= 8)
        iNibble -= 16;
    // Only eight coefficient pairs exist: the predictor's top bit is ignored.
    const int iPredictor = (ruPredScale >> 4) & 7;
    const int iScale = ruPredScale & 15;
    // Coefficients have 11 fraction bits, so 2048 means 1, and 1024 rounds to nearest. Nibble 3 at
    // scale 4 gives 48; a first coefficient of 2048 with a history of 100 makes it 148. Extreme
    // coefficients and histories exceed 32 bits, hence the 64-bit sum.
    const std::int64_t iValue = ((static_cast<std::int64_t>(iNibble) * (1 << iScale)) * 2048) + 1024 +
                                static_cast<std::int64_t>(piCoefficients[2 * iPredictor]) * riHistory1 +
                                static_cast<std::int64_t>(piCoefficients[2 * iPredictor + 1]) * riHistory2;
    riSample = Clamp16(iValue >> 11);
    // The older history must be replaced first, and both hold clamped output, as the next
    // prediction builds on it.
    riHistory2 = riHistory1;
    riHistory1 = static_cast<std::int16_t>(riSample);
    return true;
}
} // namespace

bool NextSample(Voice& rxVoice, std::int32_t& riSample)
{
    if (rxVoice.bSourceEnded)
        return false;
    VoiceAddress& rxAddress = rxVoice.xAddress;
    std::uint32_t uCurrent = rxAddress.uCurrent;
    bool bRead = false;
    switch (rxAddress.uFormat)
    {
    case FORMAT_ADPCM:
    {
        auto fnRead = [&rxVoice](std::uint32_t uByte, std::uint8_t& rucValue) {
            const std::uint8_t* pucByte = SampleBytes(uByte, 1, rxVoice.xCache);
            if (!pucByte)
                return false;
            rucValue = *pucByte;
            return true;
        };
        bRead = AdpcmSample(fnRead, uCurrent, rxVoice.xAdpcm.uPredScale, rxVoice.xAdpcm.iHistory1,
                            rxVoice.xAdpcm.iHistory2, rxVoice.xAdpcm.aiCoefficients, riSample);
        break;
    }
    case FORMAT_PCM16:
        // Keeps the doubled address within 32 bits; 0x80000000 would wrap to 0.
        if (uCurrent < 0x80000000u)
        {
            if (const std::uint8_t* pucBytes = SampleBytes(uCurrent * 2u, 2, rxVoice.xCache))
            {
                riSample = static_cast<std::int16_t>(static_cast<std::uint16_t>(pucBytes[0] << 8 | pucBytes[1]));
                bRead = true;
            }
        }
        break;
    case FORMAT_PCM8:
        if (const std::uint8_t* pucByte = SampleBytes(uCurrent, 1, rxVoice.xCache))
        {
            // Scaled to the 16-bit range: 0x7F becomes 32512 and 0x80 becomes -32768.
            riSample = static_cast<std::int8_t>(*pucByte) * 256;
            bRead = true;
        }
        break;
    default:
        break;
    }
    if (!bRead)
    {
        // Memory the voice cannot read, or a format it cannot play: it stops.
        rxVoice.bSourceEnded = true;
        return false;
    }
    // The end is inclusive: the sample just read at uEnd is still returned, and only the position
    // after it changes. Without a loop, the next call returns false.
    if (uCurrent >= rxAddress.uEnd)
    {
        if (rxAddress.uLooping)
        {
            uCurrent = rxAddress.uLoop;
            if (rxAddress.uFormat == FORMAT_ADPCM)
            {
                // The jump may land inside a frame, where no header is read, and the history
                // belongs to the end of the sound, so both come from the stored loop state.
                rxVoice.xAdpcm.uPredScale = rxVoice.xLoop.uPredScale;
                rxVoice.xAdpcm.iHistory1 = rxVoice.xLoop.iHistory1;
                rxVoice.xAdpcm.iHistory2 = rxVoice.xLoop.iHistory2;
            }
        }
        else
        {
            uCurrent = rxAddress.uLoop;
            rxVoice.bSourceEnded = true;
        }
    }
    else
    {
        ++uCurrent;
    }
    rxAddress.uCurrent = uCurrent;
    return true;
}

int DecodeAdpcm(const std::uint8_t* pData, std::size_t uBytes, const AdpcmState& rxState, std::uint32_t uStart,
                std::uint32_t uEnd, std::int16_t* pOut, int iMax)
{
    auto fnRead = [pData, uBytes](std::uint32_t uByte, std::uint8_t& rucValue) {
        if (!pData || uByte >= uBytes)
            return false;
        rucValue = pData[uByte];
        return true;
    };
    std::uint16_t uPredScale = rxState.uPredScale;
    std::int16_t iHistory1 = rxState.iHistory1;
    std::int16_t iHistory2 = rxState.iHistory2;
    std::uint32_t uCurrent = uStart;
    int iCount = 0;
    while (iCount < iMax)
    {
        std::int32_t iSample = 0;
        if (!AdpcmSample(fnRead, uCurrent, uPredScale, iHistory1, iHistory2, rxState.aiCoefficients, iSample))
            break;
        pOut[iCount++] = static_cast<std::int16_t>(iSample);
        // Tested after the sample is stored, so uEnd itself is decoded: nibbles 0 to 15 give 14
        // samples.
        if (uCurrent >= uEnd)
            break;
        ++uCurrent;
    }
    return iCount;
}
} // namespace Console::AX
