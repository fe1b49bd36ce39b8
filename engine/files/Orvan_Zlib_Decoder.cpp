#include "engine/files/Orvan_Zlib_Decoder.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstdlib>
#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Zlib_Decoder::Orvan_Zlib_Decoder()
{
    m_pucOutput = static_cast<u8*>(std::malloc(kOutputSize));
    std::memset(&m_xStream, 0, sizeof(m_xStream));
}

Orvan_Zlib_Decoder::~Orvan_Zlib_Decoder()
{
    End();
    std::free(m_pucOutput);
}

bool Orvan_Zlib_Decoder::Begin(int iHandle)
{
    End();
    m_xSource.SetFile(iHandle);
    return ReadHeaderAndSetup();
}

bool Orvan_Zlib_Decoder::BeginFromMemory(const void* pData, u32 uSize)
{
    End();
    m_xSource.SetMemory(pData, uSize);
    return ReadHeaderAndSetup();
}

bool Orvan_Zlib_Decoder::ReadHeaderAndSetup()
{
    u8 aucHeader[kHeaderSize];
    if (!m_pucOutput || !m_xSource.ReadAll(aucHeader, kHeaderSize))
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

int Orvan_Zlib_Decoder::SetupCommonState()
{
    m_uFillSize = kFirstFillSize;
    m_uOutputReadPos = 0;
    m_uOutputAvailable = 0;
    m_bStreamEnded = false;
    m_bSourceShort = false;
    m_bHeld = false;
    m_pszFault = nullptr;
    m_bFailed = false;
    std::memset(&m_xStream, 0, sizeof(m_xStream));
    m_xStream.zalloc = Z_NULL;
    m_xStream.zfree = Z_NULL;
    m_xStream.opaque = Z_NULL;
    m_xStream.next_in = Z_NULL;
    m_xStream.avail_in = 0;
    m_uCompressedBytesNotRead = m_auHeader[1];
    const int iResult = inflateInit2(&m_xStream, kWindowBits);
    m_bInitialised = (iResult == Z_OK);
    return iResult;
}

void Orvan_Zlib_Decoder::End()
{
    if (m_bInitialised)
    {
        inflateEnd(&m_xStream);
    }
    m_bInitialised = false;
    m_uOutputAvailable = 0;
    m_bHeld = false;
}

// The stored bytes start where the compressed length the header gives ends:
// input read past the stream's end and any compressed bytes not yet read are
// passed over.
void Orvan_Zlib_Decoder::FinishStream()
{
    m_bStreamEnded = true;
    m_xStream.avail_in = 0;
    const u32 uLeft = m_uCompressedBytesNotRead;
    m_uCompressedBytesNotRead = 0;
    if (m_bSourceShort || !m_xSource.Skip(uLeft))
    {
        m_pszFault = "zlib compressed length runs past the end of the file";
    }
}

u32 Orvan_Zlib_Decoder::TakeOutput(u8* pucDest, u32 uWanted)
{
    const u32 uCount = uWanted < m_uOutputAvailable ? uWanted : m_uOutputAvailable;
    if (uCount)
    {
        std::memcpy(pucDest, m_pucOutput + m_uOutputReadPos, uCount);
        m_uOutputReadPos += uCount;
        m_uOutputAvailable -= uCount;
    }
    return uCount;
}

u32 Orvan_Zlib_Decoder::Inflate(u8* pucOut, u32 uRoom)
{
    m_xStream.next_out = pucOut;
    m_xStream.avail_out = uRoom;
    while (m_xStream.avail_out && !m_bStreamEnded && !m_pszFault)
    {
        if (m_xStream.avail_in == 0 && m_uCompressedBytesNotRead && !m_bSourceShort)
        {
            // zlib reads the compressed bytes where the source holds them.
            const u32 uMost = m_uCompressedBytesNotRead < kInputSize ? m_uCompressedBytesNotRead : kInputSize;
            u32 uGot = 0;
            const u8* pucIn = m_xSource.Take(uMost, uGot);
            m_bSourceShort = uGot == 0;
            m_uCompressedBytesNotRead -= uGot;
            m_xStream.next_in = const_cast<Bytef*>(pucIn);
            m_xStream.avail_in = uGot;
        }
        // With all input handed over, inflate is still called: it may hold
        // output that did not fit before. No progress then means the stream
        // was cut short.
        const int iResult = inflate(&m_xStream, Z_NO_FLUSH);
        if (iResult == Z_STREAM_END)
        {
            FinishStream();
        }
        else if (iResult == Z_BUF_ERROR)
        {
            m_pszFault = m_bSourceShort ? "zlib stream runs past the end of the file" : "zlib stream cut short";
        }
        else if (iResult != Z_OK)
        {
            m_pszFault = "zlib stream corrupt";
        }
    }
    return uRoom - m_xStream.avail_out;
}

// The last byte decoded is held back until zlib has decoded past it or the
// stream has ended, so that a fault found after it (a wrong or missing check
// value among them) fails the request that asks for it: a reader that stops
// at the end of the content still hears of a broken stream.
u32 Orvan_Zlib_Decoder::DecompressMore(u8* pucDest, u32 uNumBytes)
{
    if (uNumBytes == 0 || !m_bInitialised || m_bFailed)
    {
        return 0;
    }
    // Output decoded before the stream's end or a fault still goes first.
    u32 uDelivered = TakeOutput(pucDest, uNumBytes);
    while (uDelivered < uNumBytes)
    {
        if (m_pszFault)
        {
            m_xSource.Report(m_pszFault);
            m_bFailed = true;
            return uDelivered;
        }
        const u32 uWanted = uNumBytes - uDelivered;
        if (m_bStreamEnded)
        {
            const u32 uStored = m_xSource.Read(pucDest + uDelivered, uWanted);
            // A request that finds nothing at all left is the end of the
            // file, which the caller answers for; one cut short is a fault.
            if (uStored != uWanted && (uStored != 0 || uDelivered != 0))
            {
                m_xSource.Report("read past the end of the stored bytes");
            }
            return uDelivered + uStored;
        }
        uDelivered += uWanted >= kOutputSize ? InflateDirect(pucDest + uDelivered, uWanted)
                                             : InflateBuffered(pucDest + uDelivered, uWanted);
    }
    return uDelivered;
}

u32 Orvan_Zlib_Decoder::InflateBuffered(u8* pucDest, u32 uWanted)
{
    u32 uTotal = 0;
    if (m_bHeld)
    {
        m_pucOutput[uTotal++] = m_pucOutput[m_uOutputReadPos];
    }
    uTotal += Inflate(m_pucOutput + uTotal, m_uFillSize - uTotal);
    m_uFillSize = m_uFillSize < kOutputSize / 2 ? 2 * m_uFillSize : kOutputSize;
    m_bHeld = !m_bStreamEnded && uTotal > 0;
    m_uOutputReadPos = 0;
    m_uOutputAvailable = m_bHeld ? uTotal - 1 : uTotal;
    return TakeOutput(pucDest, uWanted);
}

// A large request is inflated straight into place, and one byte past it into
// the buffer, held: the request's last byte is then known to be sound.
u32 Orvan_Zlib_Decoder::InflateDirect(u8* pucDest, u32 uWanted)
{
    u32 uTotal = 0;
    if (m_bHeld)
    {
        pucDest[uTotal++] = m_pucOutput[m_uOutputReadPos];
    }
    uTotal += Inflate(pucDest + uTotal, uWanted - uTotal);
    m_uOutputReadPos = 0;
    m_uOutputAvailable = 0;
    if (uTotal == uWanted && !m_bStreamEnded && Inflate(m_pucOutput, 1) == 1)
    {
        // Unless the stream ended with it.
        m_bHeld = !m_bStreamEnded;
        m_uOutputAvailable = m_bHeld ? 0 : 1;
        return uTotal;
    }
    m_bHeld = !m_bStreamEnded && uTotal > 0;
    if (m_bHeld)
    {
        m_pucOutput[0] = pucDest[uTotal - 1];
        return uTotal - 1;
    }
    return uTotal;
}
