/*
 * Decodes a zlib stream and then hands out the stored bytes that follow it. Compressed bytes are
 * read into an input buffer, inflated into an output buffer and copied from there by TakeOutput;
 * when more than kOutputSize bytes are still wanted, inflate writes straight to the caller's
 * memory. BeginFromMemory must succeed first, and each Decompress goes on where the last one
 * stopped. After a failure Decompress gives 0 until the decoder is begun again.
 */
#include "tests/engine/files/StagedZlibDecoder.h"

#include "engine/core/Orvan_Endian.h"

#include <cstdlib>
#include <cstring>

// A failed malloc is not noticed here; ReadHeaderAndSetup finds the null pointer and refuses to
// start.
StagedZlibDecoder::StagedZlibDecoder()
{
    m_pucInput = static_cast<u8*>(std::malloc(kInputSize));
    m_pucOutput = static_cast<u8*>(std::malloc(kOutputSize));
    std::memset(&m_xStream, 0, sizeof(m_xStream));
}

StagedZlibDecoder::~StagedZlibDecoder()
{
    End();
    std::free(m_pucInput);
    std::free(m_pucOutput);
}

bool StagedZlibDecoder::BeginFromMemory(const void* pData, u32 uSize)
{
    // Beginning again on a decoder in use must first release the old inflate state, which the
    // set-up would otherwise overwrite and leak.
    End();
    m_xSource.SetMemory(pData, uSize);
    return ReadHeaderAndSetup();
}

bool StagedZlibDecoder::ReadHeaderAndSetup()
{
    u8 aucHeader[kHeaderSize];
    if (!m_pucInput || !m_pucOutput || !m_xSource.ReadAll(aucHeader, kHeaderSize))
    {
        m_xSource.Report("zlib header cut short");
        return false;
    }
    for (u32 i = 0; i < 3; ++i)
    {
        m_auHeader[i] = Orvan_BE_ReadU32(aucHeader + 4 * i);
    }
    if (SetupCommonState() != Z_OK)
    {
        m_xSource.Report("zlib set-up failed");
        return false;
    }
    return true;
}

int StagedZlibDecoder::SetupCommonState()
{
    m_uOutputReadPos = 0;
    m_uOutputAvailable = 0;
    m_bStreamEnded = false;
    m_bFailed = false;
    // zlib wants the allocator fields and the input set before inflateInit2; Z_NULL selects its
    // own allocator.
    std::memset(&m_xStream, 0, sizeof(m_xStream));
    m_xStream.zalloc = Z_NULL;
    m_xStream.zfree = Z_NULL;
    m_xStream.opaque = Z_NULL;
    m_xStream.next_in = m_pucInput;
    m_xStream.avail_in = 0;
    // The second header word is the compressed length. It limits what Decompress feeds to inflate,
    // so the stored bytes behind the stream stay in the source.
    m_uCompressedBytesNotRead = m_auHeader[1];
    const int iResult = inflateInit2(&m_xStream, kWindowBits);
    m_bInitialised = (iResult == Z_OK);
    return iResult;
}

void StagedZlibDecoder::End()
{
    // The flag keeps inflateEnd from running twice, or on a stream whose set-up failed.
    if (m_bInitialised)
    {
        inflateEnd(&m_xStream);
    }
    m_bInitialised = false;
}

// After the stream's end, any compressed bytes the header announced beyond it
// are passed over so that the stored bytes follow.
bool StagedZlibDecoder::FinishStream()
{
    m_bStreamEnded = true;
    // Input left in the buffer has already been taken from the source, so it is just dropped; only
    // the unread rest has to be skipped there.
    m_xStream.avail_in = 0;
    const u32 uLeft = m_uCompressedBytesNotRead;
    m_uCompressedBytesNotRead = 0;
    if (!m_xSource.Skip(uLeft))
    {
        m_xSource.Report("zlib compressed length runs past the end of the file");
        m_bFailed = true;
        return false;
    }
    return true;
}

u32 StagedZlibDecoder::TakeOutput(u8* pucDest, u32 uWanted)
{
    // Gives less than wanted when the buffer runs out, which tells Decompress to inflate more.
    const u32 uCount = uWanted < m_uOutputAvailable ? uWanted : m_uOutputAvailable;
    if (uCount)
    {
        std::memcpy(pucDest, m_pucOutput + m_uOutputReadPos, uCount);
        m_uOutputReadPos += uCount;
        m_uOutputAvailable -= uCount;
    }
    return uCount;
}

u32 StagedZlibDecoder::Decompress(void* pDest, u32 uNumBytes)
{
    if (uNumBytes == 0 || !m_bInitialised || m_bFailed)
    {
        return 0;
    }
    u8* pucDest = static_cast<u8*>(pDest);
    u32 uDelivered = 0;
    bool bDirect = false;

    while (!m_bStreamEnded)
    {
        if (!bDirect)
        {
            uDelivered += TakeOutput(pucDest + uDelivered, uNumBytes - uDelivered);
            if (uDelivered == uNumBytes)
            {
                return uNumBytes;
            }
            // A request for exactly kOutputSize still goes through the buffer. Once set, bDirect
            // holds for the rest of the call; TakeOutput has emptied the buffer by then, so no
            // older output is overtaken.
            if (uNumBytes - uDelivered > kOutputSize)
            {
                bDirect = true;
            }
            else
            {
                // Starting over at the front is only right because the buffer is empty here;
                // otherwise undelivered bytes would be overwritten.
                m_uOutputReadPos = 0;
                m_xStream.next_out = m_pucOutput;
                m_xStream.avail_out = kOutputSize;
            }
        }
        if (bDirect)
        {
            m_xStream.next_out = pucDest + uDelivered;
            m_xStream.avail_out = uNumBytes - uDelivered;
        }

        // Refilling waits until inflate has used up the buffer, since new input is written over
        // the old from its start.
        if (m_xStream.avail_in == 0 && m_uCompressedBytesNotRead)
        {
            const u32 uTake = m_uCompressedBytesNotRead < kInputSize ? m_uCompressedBytesNotRead : kInputSize;
            if (!m_xSource.ReadAll(m_pucInput, uTake))
            {
                m_xSource.Report("zlib stream runs past the end of the file");
                m_bFailed = true;
                return uDelivered;
            }
            m_uCompressedBytesNotRead -= uTake;
            m_xStream.next_in = m_pucInput;
            m_xStream.avail_in = uTake;
        }

        // With all input handed over, inflate is still called: it may hold
        // output that did not fit before. No progress then means the stream
        // was cut short.
        const uInt uOutBefore = m_xStream.avail_out;
        const int iResult = inflate(&m_xStream, Z_NO_FLUSH);
        if (iResult != Z_OK && iResult != Z_STREAM_END)
        {
            m_xSource.Report(iResult == Z_BUF_ERROR ? "zlib stream cut short" : "zlib stream corrupt");
            m_bFailed = true;
            return uDelivered;
        }
        // This can be 0 with Z_OK, when inflate only took in input; the loop then goes round
        // again.
        const u32 uProduced = uOutBefore - m_xStream.avail_out;
        if (bDirect)
        {
            uDelivered += uProduced;
        }
        else
        {
            m_uOutputAvailable = uProduced;
        }
        if (iResult == Z_STREAM_END && !FinishStream())
        {
            return uDelivered;
        }
        // Returning here matters: another round would call inflate with no output space, and its
        // Z_BUF_ERROR would be reported as a stream cut short.
        if (bDirect && uDelivered == uNumBytes)
        {
            return uNumBytes;
        }
    }

    // Output decoded before the stream's end still goes first.
    uDelivered += TakeOutput(pucDest + uDelivered, uNumBytes - uDelivered);
    if (uDelivered == uNumBytes)
    {
        return uNumBytes;
    }
    const u32 uStored = m_xSource.Read(pucDest + uDelivered, uNumBytes - uDelivered);
    // Coming up short is reported unless the call gave nothing at all. With 4 stored bytes left, a
    // request for 10 returns 4 and reports; the next returns 0 silently.
    if (uStored != uNumBytes - uDelivered && (uStored != 0 || uDelivered != 0))
    {
        m_xSource.Report("read past the end of the stored bytes");
    }
    return uDelivered + uStored;
}
