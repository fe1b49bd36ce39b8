#include "console/movie/Console_Movie.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace Console::Movie
{
struct Decoder
{
    AVFormatContext* pxFormat = nullptr;
    AVCodecContext* pxCodec = nullptr;
    SwsContext* pxScale = nullptr;
    AVFrame* pxFrame = nullptr;
    // The frame after the one shown, decoded ahead so that the last frame
    // is known when it is shown.
    AVFrame* pxNext = nullptr;
    bool bHaveNext = false;
    AVPacket* pxPacket = nullptr;
    int iStream = -1;
    bool bInputEnded = false;
    bool bDecoded = false; // the frame uFrameNum has been decoded
    bool bHasPicture = false;
    std::vector<uint8_t> aucPicture;
    // The console clock at frame 1's time, and when paused.
    int64_t iStart = 0;
    int64_t iPausedAt = 0;
};

namespace
{
constexpr uint32_t MAX_SIDE = 4096;

void Free(Decoder* d)
{
    if (!d)
        return;
    sws_freeContext(d->pxScale);
    av_frame_free(&d->pxFrame);
    av_frame_free(&d->pxNext);
    av_packet_free(&d->pxPacket);
    avcodec_free_context(&d->pxCodec);
    avformat_close_input(&d->pxFormat);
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

// The next picture of the file into the frame; false at the end of its data
// or on a decoding error.
bool DecodeNext(Decoder* d, AVFrame* pxInto)
{
    for (;;)
    {
        const int r = avcodec_receive_frame(d->pxCodec, pxInto);
        if (r == 0)
            return true;
        if (r != AVERROR(EAGAIN))
            return false;
        if (d->bInputEnded)
            return false;
        const int iRead = av_read_frame(d->pxFormat, d->pxPacket);
        if (iRead < 0)
        {
            d->bInputEnded = true;
            avcodec_send_packet(d->pxCodec, nullptr);
            continue;
        }
        if (d->pxPacket->stream_index == d->iStream)
            avcodec_send_packet(d->pxCodec, d->pxPacket);
        av_packet_unref(d->pxPacket);
    }
}
} // namespace

Movie* Open(const char* pszDiscName, uint64_t uOffset)
{
    std::string xHost;
    if (!pszDiscName || !DVD::ResolvePath(pszDiscName, &xHost))
    {
        OS::Report("Movie: no file \"%s\" on the disc\n", pszDiscName ? pszDiscName : "(null)");
        return nullptr;
    }
    Decoder* d = new Decoder();
    AVDictionary* pxOptions = nullptr;
    if (uOffset != 0)
        av_dict_set_int(&pxOptions, "skip_initial_bytes", static_cast<int64_t>(uOffset), 0);
    const int iOpen = avformat_open_input(&d->pxFormat, xHost.c_str(), nullptr, &pxOptions);
    av_dict_free(&pxOptions);
    if (iOpen < 0 || avformat_find_stream_info(d->pxFormat, nullptr) < 0)
    {
        OS::Report("Movie: \"%s\" cannot be read\n", pszDiscName);
        Free(d);
        return nullptr;
    }
    d->iStream = av_find_best_stream(d->pxFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* pxStream = d->iStream >= 0 ? d->pxFormat->streams[d->iStream] : nullptr;
    const AVCodec* pxDecoder = pxStream ? avcodec_find_decoder(pxStream->codecpar->codec_id) : nullptr;
    if (!pxDecoder || pxStream->codecpar->width <= 0 || pxStream->codecpar->height <= 0 ||
        static_cast<uint32_t>(pxStream->codecpar->width) > MAX_SIDE ||
        static_cast<uint32_t>(pxStream->codecpar->height) > MAX_SIDE)
    {
        OS::Report("Movie: \"%s\" holds no picture the decoder can show\n", pszDiscName);
        Free(d);
        return nullptr;
    }
    d->pxCodec = avcodec_alloc_context3(pxDecoder);
    d->pxFrame = av_frame_alloc();
    d->pxNext = av_frame_alloc();
    d->pxPacket = av_packet_alloc();
    if (!d->pxCodec || !d->pxFrame || !d->pxNext || !d->pxPacket ||
        avcodec_parameters_to_context(d->pxCodec, pxStream->codecpar) < 0 ||
        avcodec_open2(d->pxCodec, pxDecoder, nullptr) < 0)
    {
        OS::Report("Movie: \"%s\" cannot be decoded\n", pszDiscName);
        Free(d);
        return nullptr;
    }
    Movie* m = new Movie();
    m->pxDecoder = d;
    m->uWidth = static_cast<uint32_t>(pxStream->codecpar->width);
    m->uHeight = static_cast<uint32_t>(pxStream->codecpar->height);
    AVRational xRate = pxStream->avg_frame_rate.num > 0 ? pxStream->avg_frame_rate : pxStream->r_frame_rate;
    if (xRate.num <= 0 || xRate.den <= 0)
        xRate = AVRational{30, 1};
    m->uFrameRate = static_cast<uint32_t>(xRate.num);
    m->uFrameRateDiv = static_cast<uint32_t>(xRate.den);
    // Counts of the container are not trusted: the end of the data tells.
    m->uFrames = UINT32_MAX;
    m->uFrameNum = 1;
    d->aucPicture.assign(static_cast<size_t>(m->uWidth) * m->uHeight * 4, 0);
    d->iStart = OS::GetTime();
    return m;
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
    if (pxMovie)
        pxMovie->bSoundOn = bOn;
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
    if (!d->bHaveNext)
        d->bHaveNext = DecodeNext(d, d->pxNext);
    if (!d->bHaveNext)
    {
        // No frame at all, or the frame before was the last.
        pxMovie->uFrameNum = pxMovie->uFrameNum > 1 ? pxMovie->uFrameNum - 1 : 1;
        pxMovie->uFrames = pxMovie->uFrameNum;
        d->bDecoded = true;
        return;
    }
    av_frame_unref(d->pxFrame);
    av_frame_move_ref(d->pxFrame, d->pxNext);
    d->bHaveNext = DecodeNext(d, d->pxNext);
    if (!d->bHaveNext)
        pxMovie->uFrames = pxMovie->uFrameNum;
    d->bDecoded = true;
    const AVFrame* f = d->pxFrame;
    if (f->width != static_cast<int>(pxMovie->uWidth) || f->height != static_cast<int>(pxMovie->uHeight))
        return; // a picture of another size is not shown; the last one stays
    d->pxScale = sws_getCachedContext(d->pxScale, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                      f->width, f->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!d->pxScale)
        return;
    uint8_t* apucOut[4] = {d->aucPicture.data(), nullptr, nullptr, nullptr};
    const int aiStride[4] = {static_cast<int>(pxMovie->uWidth * 4), 0, 0, 0};
    sws_scale(d->pxScale, f->data, f->linesize, 0, f->height, apucOut, aiStride);
    d->bHasPicture = true;
    av_frame_unref(d->pxFrame);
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

void Goto(Movie* pxMovie, uint32_t)
{
    Decoder* d = pxMovie ? pxMovie->pxDecoder : nullptr;
    if (!d)
        return;
    av_seek_frame(d->pxFormat, d->iStream, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(d->pxCodec);
    d->bInputEnded = false;
    d->bDecoded = false;
    d->bHaveNext = false;
    av_frame_unref(d->pxNext);
    pxMovie->uFrameNum = 1;
    pxMovie->uFrames = UINT32_MAX;
    d->iStart = Now(pxMovie);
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
} // namespace Console::Movie
