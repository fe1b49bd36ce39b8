#include "console/movie/Console_Movie.h"

#include "console/ax/Console_AX.h"
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// FFmpeg's functions that the decoder calls, by library. The libraries are
// opened by the first movie, never at start-up: a run that plays none does
// not load them.
#define DOSK_FFMPEG_FUNCTIONS(X) \
    X(AVFORMAT, avformat_alloc_context) X(AVFORMAT, avformat_open_input) X(AVFORMAT, avformat_find_stream_info) \
    X(AVFORMAT, av_find_best_stream) X(AVFORMAT, av_read_frame) X(AVFORMAT, avformat_close_input) \
    X(AVFORMAT, av_seek_frame) X(AVFORMAT, avio_alloc_context) X(AVFORMAT, avio_context_free) \
    X(AVUTIL, av_log_set_level) \
    X(AVCODEC, avcodec_find_decoder) X(AVCODEC, avcodec_alloc_context3) \
    X(AVCODEC, avcodec_parameters_to_context) X(AVCODEC, avcodec_open2) X(AVCODEC, avcodec_free_context) \
    X(AVCODEC, avcodec_send_packet) X(AVCODEC, avcodec_receive_frame) X(AVCODEC, avcodec_flush_buffers) \
    X(AVCODEC, av_packet_alloc) X(AVCODEC, av_packet_free) X(AVCODEC, av_packet_unref) X(AVUTIL, av_malloc) \
    X(AVUTIL, av_freep) X(AVUTIL, av_frame_alloc) X(AVUTIL, av_frame_free) X(AVUTIL, av_frame_unref) \
    X(AVUTIL, av_frame_move_ref) X(SWRESAMPLE, swr_alloc_set_opts2) X(SWRESAMPLE, swr_init) \
    X(SWRESAMPLE, swr_free) X(SWRESAMPLE, swr_get_out_samples) X(SWRESAMPLE, swr_convert) \
    X(SWSCALE, sws_getCachedContext) X(SWSCALE, sws_scale) X(SWSCALE, sws_freeContext)

namespace Console::Movie
{
namespace
{
// Dependencies first.
enum Library
{
    AVUTIL,
    SWRESAMPLE,
    SWSCALE,
    AVCODEC,
    AVFORMAT,
    LIBRARIES
};

struct FFmpeg
{
#define DOSK_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    DOSK_FFMPEG_FUNCTIONS(DOSK_FFMPEG_POINTER)
#undef DOSK_FFMPEG_POINTER
};

FFmpeg AV;
std::mutex s_xLibraryLock;
bool s_bLibrariesTried = false;
bool s_bLibrariesLoaded = false;
std::string s_sLibraryFolder;

// The file of the major version the headers describe, as its own folder
// or the system's search path finds it.
std::string LibraryFile(Library e)
{
    static const struct
    {
        const char* szName;
        int iMajor;
    } s_axFiles[LIBRARIES] = {{"libavutil.so.", LIBAVUTIL_VERSION_MAJOR},
                              {"libswresample.so.", LIBSWRESAMPLE_VERSION_MAJOR},
                              {"libswscale.so.", LIBSWSCALE_VERSION_MAJOR},
                              {"libavcodec.so.", LIBAVCODEC_VERSION_MAJOR},
                              {"libavformat.so.", LIBAVFORMAT_VERSION_MAJOR}};
    const std::string sFile = s_axFiles[e].szName + std::to_string(s_axFiles[e].iMajor);
    return s_sLibraryFolder.empty() ? sFile : s_sLibraryFolder + "/" + sFile;
}

// Loads the libraries once; false, reported once, when one of them or one
// of its functions cannot be had.
bool LoadLibraries()
{
    std::lock_guard<std::mutex> xLock(s_xLibraryLock);
    if (s_bLibrariesTried)
        return s_bLibrariesLoaded;
    s_bLibrariesTried = true;
    void* apHandles[LIBRARIES] = {};
    std::string sMissing;
    for (int i = 0; i < LIBRARIES && sMissing.empty(); ++i)
    {
        apHandles[i] = dlopen(LibraryFile(Library(i)).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!apHandles[i])
        {
            const char* szWhy = dlerror();
            sMissing = szWhy ? szWhy : LibraryFile(Library(i));
        }
    }
    FFmpeg x;
    if (sMissing.empty())
    {
#define DOSK_FFMPEG_RESOLVE(lib, name)                                                                                 \
    x.name = reinterpret_cast<decltype(x.name)>(dlsym(apHandles[lib], #name));                                        \
    if (!x.name && sMissing.empty())                                                                                   \
        sMissing = #name;
        DOSK_FFMPEG_FUNCTIONS(DOSK_FFMPEG_RESOLVE)
#undef DOSK_FFMPEG_RESOLVE
    }
    if (!sMissing.empty())
    {
        OS::Report("Movie: FFmpeg cannot be loaded (%s): movies are skipped\n", sMissing.c_str());
        for (void* p : apHandles)
            if (p)
                dlclose(p);
        return false;
    }
    AV = x;
    // The kit names a damaged file in its own line; FFmpeg's own lines about
    // it would only repeat that, without the file's name.
    AV.av_log_set_level(AV_LOG_QUIET);
    s_bLibrariesLoaded = true;
    return true;
}

// One line naming a file of the disc, once a run: a file opened again (a
// music segment each time it plays, an open retried) is not named again.
void ReportFile(const char* pszName, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
void ReportFile(const char* pszName, const char* pszFormat, ...)
{
    if (!DVD::FirstReportOf(pszName))
        return;
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const std::string szWhat = OS::FormatWhole(pszFormat, xArgs);
    va_end(xArgs);
    OS::Report("Movie: \"%s\" %s\n", pszName, szWhat.c_str());
}

constexpr uint32_t MAX_SIDE = 4096;
constexpr int IO_BUFFER = 32768;
// Two seconds of decoded sound wait at most for the mixer.
constexpr uint32_t SOUND_QUEUE_PAIRS = 2 * SOUND_RATE;
// Frames of a file of sound alone.
constexpr uint32_t SOUND_ONLY_RATE = 30;

// The file the decoder reads: its own copy of the disc file's descriptor,
// from a byte offset to the file's end.
struct FileSource
{
    int iFile = -1;
    int64_t iBase = 0;
    int64_t iSize = 0;
    int64_t iAt = 0;
    // A file known to be damaged is read no further than a bound past the
    // end of its last packet: a tail of junk is given up unread, never
    // searched through to the file's end.
    bool bBounded = false;
    int64_t iPacketsEnd = 0;
    int64_t iLargestPacket = 0;
};

// Bytes of a damaged file read past its last packet's end, at least.
constexpr int64_t JUNK_READ = int64_t(8) << 20;

int ReadSource(void* pUser, uint8_t* pucTo, int iBytes)
{
    FileSource* s = static_cast<FileSource*>(pUser);
    int64_t iLeft = s->iSize - s->iAt;
    if (s->bBounded)
        iLeft = std::min(iLeft, s->iPacketsEnd + std::max(JUNK_READ, 2 * s->iLargestPacket) - s->iAt);
    if (iLeft <= 0)
        return AVERROR_EOF;
    const ssize_t iRead = pread(s->iFile, pucTo, static_cast<size_t>(std::min<int64_t>(iBytes, iLeft)), s->iBase + s->iAt);
    if (iRead <= 0)
        return iRead == 0 ? AVERROR_EOF : AVERROR(EIO);
    s->iAt += iRead;
    return static_cast<int>(iRead);
}

uint64_t ReadBE64(const uint8_t* puc)
{
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = u << 8 | puc[i];
    return u;
}

// A NUT file ends with its index packet, whose last twelve bytes are its
// distance back from the file's end to its start code, and a checksum.
bool EndsWithIndex(const FileSource& rxSource)
{
    constexpr uint64_t INDEX_STARTCODE = 0x4E58DD672F23E64Eull; // 'N' 'X' and the index's code
    constexpr int64_t TAIL = 12;
    uint8_t aucTail[TAIL];
    if (rxSource.iSize < TAIL + 8 ||
        pread(rxSource.iFile, aucTail, TAIL, rxSource.iBase + rxSource.iSize - TAIL) != TAIL)
        return false;
    const uint64_t uBack = ReadBE64(aucTail);
    uint8_t aucCode[8];
    return uBack >= TAIL + 8 && uBack <= static_cast<uint64_t>(rxSource.iSize) &&
           pread(rxSource.iFile, aucCode, 8, rxSource.iBase + rxSource.iSize - static_cast<int64_t>(uBack)) == 8 &&
           ReadBE64(aucCode) == INDEX_STARTCODE;
}

// A NUT file starts with its identification string.
bool StartsAsNut(const FileSource& rxSource)
{
    static const char s_acId[] = "nut/multimedia container";
    char acStart[sizeof(s_acId)];
    return rxSource.iSize > static_cast<int64_t>(sizeof(s_acId)) &&
           pread(rxSource.iFile, acStart, sizeof(acStart), rxSource.iBase) == static_cast<ssize_t>(sizeof(acStart)) &&
           std::memcmp(acStart, s_acId, sizeof(s_acId)) == 0;
}

// Where the file's tail of zero bytes starts (its size when its last byte is
// not zero), in a few dozen small reads however long the tail: blocks are
// looked at back from the end at doubling distances, then halfway between
// the nearest that holds data and the farthest all zeros.
int64_t ZeroTailStart(const FileSource& rxSource)
{
    constexpr int64_t BLOCK = 4096;
    uint8_t aucBlock[BLOCK];
    // The bytes of the block at iAt (cut at the end), or -1 when unreadable.
    const auto Read = [&](int64_t iAt) -> int64_t {
        const int64_t iWant = std::min(BLOCK, rxSource.iSize - iAt);
        return pread(rxSource.iFile, aucBlock, static_cast<size_t>(iWant), rxSource.iBase + iAt) == iWant ? iWant : -1;
    };
    const auto AllZero = [&](int64_t iAt) {
        const int64_t iRead = Read(iAt);
        return iRead >= 0 && std::all_of(aucBlock, aucBlock + iRead, [](uint8_t u) { return u == 0; });
    };
    int64_t iZero = std::max<int64_t>(0, rxSource.iSize - BLOCK);
    if (!AllZero(iZero))
        return rxSource.iSize;
    int64_t iData = -1;
    for (int64_t iStep = 2 * BLOCK; iData < 0; iStep *= 2)
    {
        if (iZero == 0)
            return 0;
        const int64_t iAt = std::max<int64_t>(0, rxSource.iSize - iStep);
        if (AllZero(iAt))
            iZero = iAt;
        else
            iData = iAt;
    }
    while (iZero - iData > BLOCK)
    {
        const int64_t iMiddle = iData + (iZero - iData) / 2;
        if (AllZero(iMiddle))
            iZero = iMiddle;
        else
            iData = iMiddle;
    }
    const int64_t iRead = Read(iData);
    int64_t iEnd = iData + std::max<int64_t>(iRead, 0);
    while (iEnd > iData && aucBlock[iEnd - iData - 1] == 0)
        --iEnd;
    return iEnd;
}

int64_t SeekSource(void* pUser, int64_t iOffset, int iWhence)
{
    FileSource* s = static_cast<FileSource*>(pUser);
    if (iWhence & AVSEEK_SIZE)
        return s->iSize;
    int64_t iTo = iOffset;
    if ((iWhence & 3) == SEEK_CUR)
        iTo += s->iAt;
    else if ((iWhence & 3) == SEEK_END)
        iTo += s->iSize;
    if (iTo < 0 || iTo > s->iSize)
        return AVERROR(EINVAL);
    s->iAt = iTo;
    return iTo;
}
} // namespace

struct Decoder
{
    FileSource xSource;
    // The disc file, for the line that says it is damaged (said once).
    std::string sName;
    bool bDamageReported = false;
    AVIOContext* pxIO = nullptr;
    AVFormatContext* pxFormat = nullptr;
    AVPacket* pxPacket = nullptr;
    bool bInputEnded = false;
    bool bDecoded = false; // the frame uFrameNum has been done

    // Picture.
    int iVideo = -1;
    AVCodecContext* pxVideo = nullptr;
    SwsContext* pxScale = nullptr;
    AVFrame* pxFrame = nullptr;
    // The frame after the one shown, decoded ahead so that the last frame
    // is known when it is shown.
    AVFrame* pxNext = nullptr;
    bool bHaveNext = false;
    bool bHasPicture = false;
    std::vector<uint8_t> aucPicture;

    // Sound: decoded pairs wait in a ring for the mixer.
    int iAudio = -1;
    AVCodecContext* pxAudio = nullptr;
    SwrContext* pxResample = nullptr;
    bool bMono = false;
    AVFrame* pxSoundFrame = nullptr;
    uint64_t uPairsDecoded = 0;
    std::mutex xSoundLock;
    std::vector<float> afQueue = std::vector<float>(2 * SOUND_QUEUE_PAIRS);
    uint64_t uQueueRead = 0, uQueueWrite = 0; // in pairs
    float fGain = 1.0f;
    bool bSoundOn = true;
    bool bSoundPaused = false;
    bool bMixing = false;

    // The console clock at frame 1's time, and when paused.
    int64_t iStart = 0;
    int64_t iPausedAt = 0;
};

namespace
{
void AddSound(float* pfMix, void* pUser)
{
    Decoder* d = static_cast<Decoder*>(pUser);
    std::lock_guard<std::mutex> xLock(d->xSoundLock);
    if (d->bSoundPaused)
        return;
    const uint64_t uPairs = std::min<uint64_t>(d->uQueueWrite - d->uQueueRead, AX::FRAME_SAMPLES);
    const float fGain = d->bSoundOn ? d->fGain * 32767.0f : 0.0f;
    for (uint64_t i = 0; i < uPairs; ++i)
    {
        const size_t at = static_cast<size_t>((d->uQueueRead + i) % SOUND_QUEUE_PAIRS) * 2;
        pfMix[2 * i] += d->afQueue[at] * fGain;
        pfMix[2 * i + 1] += d->afQueue[at + 1] * fGain;
    }
    d->uQueueRead += uPairs;
}

void Free(Decoder* d)
{
    if (!d)
        return;
    if (d->bMixing)
        AX::RemoveSource(AddSound, d);
    AV.sws_freeContext(d->pxScale);
    AV.swr_free(&d->pxResample);
    AV.av_frame_free(&d->pxFrame);
    AV.av_frame_free(&d->pxNext);
    AV.av_frame_free(&d->pxSoundFrame);
    AV.av_packet_free(&d->pxPacket);
    AV.avcodec_free_context(&d->pxVideo);
    AV.avcodec_free_context(&d->pxAudio);
    AV.avformat_close_input(&d->pxFormat);
    if (d->pxIO)
    {
        AV.av_freep(&d->pxIO->buffer);
        AV.avio_context_free(&d->pxIO);
    }
    if (d->xSource.iFile >= 0)
        close(d->xSource.iFile);
    delete d;
}

// Ticks of the console clock from frame 1's time to frame n's.
int64_t FrameTicks(const Movie* m, uint32_t n)
{
    if (m->uFrameRate == 0 || n == 0)
        return 0;
    return static_cast<int64_t>(n - 1) * OS::TIMER_CLOCK * m->uFrameRateDiv / m->uFrameRate;
}

int64_t Now(const Movie* m) { return m->bPaused ? m->pxDecoder->iPausedAt : OS::GetTime(); }

AVCodecContext* OpenCodec(const AVStream* pxStream)
{
    const AVCodec* pxCodec = AV.avcodec_find_decoder(pxStream->codecpar->codec_id);
    AVCodecContext* c = pxCodec ? AV.avcodec_alloc_context3(pxCodec) : nullptr;
    if (c && (AV.avcodec_parameters_to_context(c, pxStream->codecpar) < 0 || AV.avcodec_open2(c, pxCodec, nullptr) < 0))
        AV.avcodec_free_context(&c);
    return c;
}

// Data that breaks off or that the decoder cannot use: one line naming the
// file; what has been shown stays, and the movie ends where its data does.
void ReportDamage(Decoder* d, const char* pszWhat)
{
    if (d->bDamageReported)
        return;
    d->bDamageReported = true;
    ReportFile(d->sName.c_str(), "is damaged: %s", pszWhat);
}

// A decoder's answer to a packet or for a frame that is neither "more
// first" nor "no more".
void CheckDecoderAnswer(Decoder* d, int iResult)
{
    if (iResult < 0 && iResult != AVERROR(EAGAIN) && iResult != AVERROR_EOF)
        ReportDamage(d, "the decoder cannot use its data");
}

// Decoded sound into the queue, resampled to the mixer's rate in stereo.
void QueueSound(Decoder* d)
{
    int iResult;
    while ((iResult = AV.avcodec_receive_frame(d->pxAudio, d->pxSoundFrame)) == 0)
    {
        AVFrame* f = d->pxSoundFrame;
        if (!d->pxResample)
        {
            // A single channel stays single, to be heard at its level on both
            // sides; more are mixed down to two.
            d->bMono = f->ch_layout.nb_channels == 1;
            AVChannelLayout xOut{};
            xOut.order = AV_CHANNEL_ORDER_NATIVE;
            xOut.nb_channels = d->bMono ? 1 : 2;
            xOut.u.mask = d->bMono ? AV_CH_LAYOUT_MONO : AV_CH_LAYOUT_STEREO;
            if (AV.swr_alloc_set_opts2(&d->pxResample, &xOut, AV_SAMPLE_FMT_FLT, SOUND_RATE, &f->ch_layout,
                                    static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr) < 0 ||
                AV.swr_init(d->pxResample) < 0)
            {
                AV.swr_free(&d->pxResample);
                AV.av_frame_unref(d->pxSoundFrame);
                d->iAudio = -1; // sound this decoder cannot convert: none
                return;
            }
        }
        const int iRoom = AV.swr_get_out_samples(d->pxResample, f->nb_samples);
        if (iRoom > 0)
        {
            std::vector<float> afPairs(static_cast<size_t>(iRoom) * 2);
            uint8_t* pucOut = reinterpret_cast<uint8_t*>(afPairs.data());
            const int iGot = AV.swr_convert(d->pxResample, &pucOut, iRoom, const_cast<const uint8_t**>(f->extended_data),
                                         f->nb_samples);
            if (iGot > 0)
            {
                std::lock_guard<std::mutex> xLock(d->xSoundLock);
                for (int i = 0; i < iGot; ++i)
                {
                    // A full queue drops the newest sound.
                    if (d->uQueueWrite - d->uQueueRead >= SOUND_QUEUE_PAIRS)
                        break;
                    const size_t at = static_cast<size_t>(d->uQueueWrite % SOUND_QUEUE_PAIRS) * 2;
                    d->afQueue[at] = d->bMono ? afPairs[static_cast<size_t>(i)] : afPairs[2 * i];
                    d->afQueue[at + 1] = d->bMono ? afPairs[static_cast<size_t>(i)] : afPairs[2 * i + 1];
                    ++d->uQueueWrite;
                }
                d->uPairsDecoded += static_cast<uint64_t>(iGot);
            }
        }
        AV.av_frame_unref(d->pxSoundFrame);
    }
    CheckDecoderAnswer(d, iResult);
}

// Reads one packet and hands it to its decoder; false at the end of the data.
bool ReadPacket(Decoder* d)
{
    if (d->bInputEnded)
        return false;
    if (const int iRead = AV.av_read_frame(d->pxFormat, d->pxPacket); iRead < 0)
    {
        if (iRead != AVERROR_EOF)
            ReportDamage(d, "its data cannot be read to its end");
        d->bInputEnded = true;
        if (d->pxVideo)
            AV.avcodec_send_packet(d->pxVideo, nullptr);
        if (d->pxAudio && d->iAudio >= 0)
        {
            AV.avcodec_send_packet(d->pxAudio, nullptr);
            QueueSound(d);
        }
        return false;
    }
    if (d->pxPacket->flags & AV_PKT_FLAG_CORRUPT)
        ReportDamage(d, "its data breaks off");
    if (d->pxPacket->pos >= 0)
    {
        d->xSource.iPacketsEnd = std::max(d->xSource.iPacketsEnd, d->pxPacket->pos + d->pxPacket->size);
        d->xSource.iLargestPacket = std::max<int64_t>(d->xSource.iLargestPacket, d->pxPacket->size);
    }
    if (d->pxPacket->stream_index == d->iVideo && d->pxVideo)
        CheckDecoderAnswer(d, AV.avcodec_send_packet(d->pxVideo, d->pxPacket));
    else if (d->pxPacket->stream_index == d->iAudio && d->pxAudio)
    {
        CheckDecoderAnswer(d, AV.avcodec_send_packet(d->pxAudio, d->pxPacket));
        QueueSound(d);
    }
    AV.av_packet_unref(d->pxPacket);
    return true;
}

// The next picture of the file; false at the end of its data or on an error.
bool DecodePicture(Decoder* d, AVFrame* pxInto)
{
    for (;;)
    {
        const int r = AV.avcodec_receive_frame(d->pxVideo, pxInto);
        if (r == 0)
            return true;
        CheckDecoderAnswer(d, r);
        if (r != AVERROR(EAGAIN) || !ReadPacket(d))
            return AV.avcodec_receive_frame(d->pxVideo, pxInto) == 0;
    }
}

void ShowPicture(Movie* m)
{
    Decoder* d = m->pxDecoder;
    const AVFrame* f = d->pxFrame;
    if (f->width != static_cast<int>(m->uWidth) || f->height != static_cast<int>(m->uHeight))
        return; // a picture of another size is not shown; the last one stays
    d->pxScale = AV.sws_getCachedContext(d->pxScale, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                      f->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!d->pxScale)
        return;
    uint8_t* apucOut[4] = {d->aucPicture.data(), nullptr, nullptr, nullptr};
    const int aiStride[4] = {static_cast<int>(m->uWidth * 4), 0, 0, 0};
    AV.sws_scale(d->pxScale, f->data, f->linesize, 0, f->height, apucOut, aiStride);
    d->bHasPicture = true;
}

// A whole NUT file ends with its index; without it the file has lost its
// end, even where it breaks off between packets and would only seem to end
// early. (One inside another file may have more data behind it.) Found
// before the decoder reads anything: zeros past the index are cut off, as
// they are past the last data of a file whose index is gone, and a file
// without its index is read only a bound past its last packet.
void CheckEnd(Decoder* d)
{
    FileSource& s = d->xSource;
    if (s.iBase != 0 || !StartsAsNut(s) || EndsWithIndex(s))
        return;
    const int64_t iFileSize = s.iSize;
    const int64_t iDataEnd = ZeroTailStart(s);
    // The index ends with its distance back (8 bytes, the last of them
    // maybe zeros) and a checksum (4, maybe zeros).
    for (int64_t iEnd = iDataEnd; iEnd <= std::min(iFileSize, iDataEnd + 11); ++iEnd)
    {
        s.iSize = iEnd;
        if (EndsWithIndex(s))
        {
            char acWhat[96];
            std::snprintf(acWhat, sizeof(acWhat), "it is padded: %lld bytes of zeros follow its end",
                          static_cast<long long>(iFileSize - iEnd));
            ReportDamage(d, acWhat);
            return;
        }
    }
    s.iSize = iDataEnd;
    s.bBounded = true;
    ReportDamage(d, "its end is missing");
}

Movie* OpenSource(Decoder* d, const char* pszName, uint32_t uTrack)
{
    d->pxIO = AV.avio_alloc_context(static_cast<unsigned char*>(AV.av_malloc(IO_BUFFER)), IO_BUFFER, 0, &d->xSource,
                                 ReadSource, nullptr, SeekSource);
    d->pxFormat = AV.avformat_alloc_context();
    if (!d->pxIO || !d->pxIO->buffer || !d->pxFormat)
    {
        Free(d);
        return nullptr;
    }
    d->pxFormat->pb = d->pxIO;
    d->pxFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    CheckEnd(d);
    if (AV.avformat_open_input(&d->pxFormat, nullptr, nullptr, nullptr) < 0 ||
        AV.avformat_find_stream_info(d->pxFormat, nullptr) < 0)
    {
        ReportFile(pszName, "cannot be read");
        Free(d);
        return nullptr;
    }
    // The picture, when there is one the decoder can show.
    d->iVideo = AV.av_find_best_stream(d->pxFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* pxVideo = d->iVideo >= 0 ? d->pxFormat->streams[d->iVideo] : nullptr;
    if (pxVideo && (pxVideo->codecpar->width <= 0 || pxVideo->codecpar->height <= 0 ||
                    static_cast<uint32_t>(pxVideo->codecpar->width) > MAX_SIDE ||
                    static_cast<uint32_t>(pxVideo->codecpar->height) > MAX_SIDE))
        pxVideo = nullptr;
    if (pxVideo)
        d->pxVideo = OpenCodec(pxVideo);
    if (!d->pxVideo)
        d->iVideo = -1;
    // The sound track asked for, counting the file's sound streams.
    uint32_t uSeen = 0;
    for (unsigned int i = 0; i < d->pxFormat->nb_streams; ++i)
        if (d->pxFormat->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && uSeen++ == uTrack)
        {
            d->pxAudio = OpenCodec(d->pxFormat->streams[i]);
            d->iAudio = d->pxAudio ? static_cast<int>(i) : -1;
            break;
        }
    d->pxFrame = AV.av_frame_alloc();
    d->pxNext = AV.av_frame_alloc();
    d->pxSoundFrame = AV.av_frame_alloc();
    d->pxPacket = AV.av_packet_alloc();
    if ((d->iVideo < 0 && d->iAudio < 0) || !d->pxFrame || !d->pxNext || !d->pxSoundFrame || !d->pxPacket)
    {
        ReportFile(pszName, "holds nothing the decoder can play");
        Free(d);
        return nullptr;
    }

    Movie* m = new Movie();
    m->pxDecoder = d;
    AVRational xRate{static_cast<int>(SOUND_ONLY_RATE), 1};
    if (pxVideo && d->iVideo >= 0)
    {
        m->uWidth = static_cast<uint32_t>(pxVideo->codecpar->width);
        m->uHeight = static_cast<uint32_t>(pxVideo->codecpar->height);
        xRate = pxVideo->avg_frame_rate.num > 0 ? pxVideo->avg_frame_rate : pxVideo->r_frame_rate;
        if (xRate.num <= 0 || xRate.den <= 0 || av_q2d(xRate) > 1000.0)
            xRate = AVRational{30, 1};
        d->aucPicture.assign(static_cast<size_t>(m->uWidth) * m->uHeight * 4, 0);
    }
    m->uFrameRate = static_cast<uint32_t>(xRate.num);
    m->uFrameRateDiv = static_cast<uint32_t>(xRate.den);
    m->uFrames = UINT32_MAX;
    m->uFrameNum = 1;
    if (d->pxFormat->duration > 0)
        m->fDuration = static_cast<double>(d->pxFormat->duration) / AV_TIME_BASE;
    d->iStart = OS::GetTime();
    if (d->iAudio >= 0)
        d->bMixing = AX::AddSource(AddSound, d);
    return m;
}
} // namespace

namespace
{
// The decoder reads its own copy of the file's descriptor.
Movie* OpenCopy(const DVD::FileInfo& rxFile, uint64_t uOffset, uint32_t uTrack, const char* pszName)
{
    if (!LoadLibraries())
    {
        ReportFile(pszName, "is skipped: no decoder");
        return nullptr;
    }
    if (rxFile.hostFile < 0 || uOffset >= rxFile.length)
    {
        ReportFile(pszName, rxFile.length == 0 ? "cannot be read: it is empty" : "cannot be read");
        return nullptr;
    }
    Decoder* d = new Decoder();
    d->sName = pszName;
    d->xSource.iFile = fcntl(rxFile.hostFile, F_DUPFD_CLOEXEC, 0);
    d->xSource.iBase = static_cast<int64_t>(uOffset);
    d->xSource.iSize = static_cast<int64_t>(rxFile.length - uOffset);
    if (d->xSource.iFile < 0)
    {
        Free(d);
        return nullptr;
    }
    return OpenSource(d, pszName, uTrack);
}
} // namespace

Movie* OpenFile(const DVD::FileInfo* pxFile, uint64_t uOffset, uint32_t uTrack)
{
    if (!pxFile)
        return nullptr;
    const std::string sName = DVD::GetEntryName(pxFile->entry);
    return OpenCopy(*pxFile, uOffset, uTrack, sName.empty() ? "disc file" : sName.c_str());
}

Movie* Open(const char* pszDiscName, uint64_t uOffset, uint32_t uTrack)
{
    DVD::FileInfo xFile;
    if (!pszDiscName)
        return nullptr;
    if (!DVD::Open(pszDiscName, &xFile))
    {
        ReportUnopened(pszDiscName, DVD::GetOpenProblem());
        return nullptr;
    }
    Movie* m = OpenCopy(xFile, uOffset, uTrack, pszDiscName);
    DVD::Close(&xFile);
    return m;
}

void ReportUnopened(const char* pszDiscName, const char* pszProblem)
{
    if (pszDiscName)
        ReportFile(pszDiscName, "cannot be played: %s", pszProblem && *pszProblem ? pszProblem : "it cannot be opened");
}

void Close(Movie* pxMovie)
{
    if (!pxMovie)
        return;
    Free(pxMovie->pxDecoder);
    delete pxMovie;
}

void SetSoundOnOff(Movie* pxMovie, bool bOn)
{
    if (!pxMovie)
        return;
    pxMovie->bSoundOn = bOn;
    if (Decoder* d = pxMovie->pxDecoder)
    {
        std::lock_guard<std::mutex> xLock(d->xSoundLock);
        d->bSoundOn = bOn;
    }
}

void SetVolume(Movie* pxMovie, uint32_t uVolume)
{
    if (!pxMovie || !pxMovie->pxDecoder)
        return;
    std::lock_guard<std::mutex> xLock(pxMovie->pxDecoder->xSoundLock);
    pxMovie->pxDecoder->fGain = static_cast<float>(std::min<uint32_t>(uVolume, 65536)) / 32768.0f;
}

bool Wait(Movie* pxMovie)
{
    if (!pxMovie || !pxMovie->pxDecoder || pxMovie->bPaused)
        return true;
    return Now(pxMovie) - pxMovie->pxDecoder->iStart < FrameTicks(pxMovie, pxMovie->uFrameNum);
}

void DoFrame(Movie* pxMovie)
{
    Decoder* d = pxMovie ? pxMovie->pxDecoder : nullptr;
    if (!d || d->bDecoded)
        return;
    d->bDecoded = true;
    if (d->iVideo < 0)
    {
        // Sound alone: this frame's sound, and a look past its end.
        const uint64_t uEnd = static_cast<uint64_t>(pxMovie->uFrameNum) * SOUND_RATE * pxMovie->uFrameRateDiv /
                              pxMovie->uFrameRate;
        while (d->uPairsDecoded <= uEnd && ReadPacket(d))
        {
        }
        if (d->uPairsDecoded <= uEnd)
            pxMovie->uFrames = pxMovie->uFrameNum;
        return;
    }
    if (!d->bHaveNext)
        d->bHaveNext = DecodePicture(d, d->pxNext);
    if (!d->bHaveNext)
    {
        // No picture at all, or the frame before was the last.
        pxMovie->uFrameNum = pxMovie->uFrameNum > 1 ? pxMovie->uFrameNum - 1 : 1;
        pxMovie->uFrames = pxMovie->uFrameNum;
        return;
    }
    AV.av_frame_unref(d->pxFrame);
    AV.av_frame_move_ref(d->pxFrame, d->pxNext);
    d->bHaveNext = DecodePicture(d, d->pxNext);
    if (!d->bHaveNext)
        pxMovie->uFrames = pxMovie->uFrameNum;
    ShowPicture(pxMovie);
}

void NextFrame(Movie* pxMovie)
{
    if (!pxMovie || !pxMovie->pxDecoder)
        return;
    if (pxMovie->uFrameNum < pxMovie->uFrames)
        ++pxMovie->uFrameNum;
    pxMovie->pxDecoder->bDecoded = false;
}

bool ShouldSkip(Movie* pxMovie)
{
    if (!pxMovie || !pxMovie->pxDecoder || pxMovie->bPaused || pxMovie->uFrameNum >= pxMovie->uFrames)
        return false;
    return Now(pxMovie) - pxMovie->pxDecoder->iStart >= FrameTicks(pxMovie, pxMovie->uFrameNum + 2);
}

namespace
{
// Back to the file's start, the count unknown again; the sound decoded and
// not yet mixed (in the queue and in the resampler) is dropped unless kept.
void Restart(Movie* pxMovie, bool bKeepSound)
{
    Decoder* d = pxMovie->pxDecoder;
    AV.av_seek_frame(d->pxFormat, -1, 0, AVSEEK_FLAG_BACKWARD);
    if (d->pxVideo)
        AV.avcodec_flush_buffers(d->pxVideo);
    if (d->pxAudio)
        AV.avcodec_flush_buffers(d->pxAudio);
    // A loop keeps the resampler too: the sound it holds back for its filter
    // goes on into the start's.
    if (d->pxResample && !bKeepSound)
        AV.swr_free(&d->pxResample);
    if (!bKeepSound)
    {
        std::lock_guard<std::mutex> xLock(d->xSoundLock);
        d->uQueueRead = d->uQueueWrite = 0;
    }
    d->uPairsDecoded = 0;
    d->bInputEnded = false;
    d->bDecoded = false;
    d->bHaveNext = false;
    AV.av_frame_unref(d->pxNext);
    pxMovie->uFrameNum = 1;
    pxMovie->uFrames = UINT32_MAX;
}
} // namespace

void Goto(Movie* pxMovie, uint32_t)
{
    if (!pxMovie || !pxMovie->pxDecoder)
        return;
    Restart(pxMovie, false);
    pxMovie->pxDecoder->iStart = Now(pxMovie);
}

void Loop(Movie* pxMovie)
{
    if (!pxMovie || !pxMovie->pxDecoder)
        return;
    Decoder* d = pxMovie->pxDecoder;
    // The pass just done lasted its sound, for sound alone, or its frames.
    const int64_t iLength =
        d->iVideo < 0 ? static_cast<int64_t>(d->uPairsDecoded) * OS::TIMER_CLOCK / SOUND_RATE
                      : FrameTicks(pxMovie, pxMovie->uFrames + 1);
    Restart(pxMovie, true);
    d->iStart += iLength;
}

void Pause(Movie* pxMovie, bool bPause)
{
    if (!pxMovie || !pxMovie->pxDecoder || pxMovie->bPaused == bPause)
        return;
    Decoder* d = pxMovie->pxDecoder;
    if (bPause)
        d->iPausedAt = OS::GetTime();
    else
        d->iStart += OS::GetTime() - d->iPausedAt;
    pxMovie->bPaused = bPause;
    std::lock_guard<std::mutex> xLock(d->xSoundLock);
    d->bSoundPaused = bPause;
}

const uint8_t* GetPicture(const Movie* pxMovie)
{
    return pxMovie && pxMovie->pxDecoder && pxMovie->pxDecoder->bHasPicture ? pxMovie->pxDecoder->aucPicture.data()
                                                                             : nullptr;
}

double GetTime(const Movie* pxMovie)
{
    if (!pxMovie || pxMovie->uFrameRate == 0)
        return 0.0;
    return static_cast<double>(pxMovie->uFrameNum) * pxMovie->uFrameRateDiv / pxMovie->uFrameRate;
}

bool LibrariesLoaded()
{
    std::lock_guard<std::mutex> xLock(s_xLibraryLock);
    return s_bLibrariesLoaded;
}

void UseLibrariesFrom(const char* pszFolder)
{
    std::lock_guard<std::mutex> xLock(s_xLibraryLock);
    s_sLibraryFolder = pszFolder ? pszFolder : "";
    s_bLibrariesTried = false;
    s_bLibrariesLoaded = false;
}

uint32_t GetSoundQueued(const Movie* pxMovie)
{
    if (!pxMovie || !pxMovie->pxDecoder)
        return 0;
    std::lock_guard<std::mutex> xLock(pxMovie->pxDecoder->xSoundLock);
    return static_cast<uint32_t>(pxMovie->pxDecoder->uQueueWrite - pxMovie->pxDecoder->uQueueRead);
}
} // namespace Console::Movie
