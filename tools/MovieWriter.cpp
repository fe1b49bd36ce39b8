#include "tools/MovieWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>

namespace MovieWriter
{
namespace
{
constexpr int SOUND_FRAME = 1024;

struct Track
{
    AVStream* pxStream = nullptr;
    AVCodecContext* pxCodec = nullptr;
};

// Sends one frame (null: the end) and writes what the encoder gives back.
bool Encode(AVFormatContext* pxFormat, const Track& rxTrack, const AVFrame* pxFrame)
{
    if (avcodec_send_frame(rxTrack.pxCodec, pxFrame) < 0)
        return false;
    AVPacket* pxPacket = av_packet_alloc();
    bool bOk = pxPacket != nullptr;
    while (bOk)
    {
        const int r = avcodec_receive_packet(rxTrack.pxCodec, pxPacket);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0)
        {
            bOk = false;
            break;
        }
        av_packet_rescale_ts(pxPacket, rxTrack.pxCodec->time_base, rxTrack.pxStream->time_base);
        pxPacket->stream_index = rxTrack.pxStream->index;
        bOk = av_interleaved_write_frame(pxFormat, pxPacket) >= 0;
    }
    av_packet_free(&pxPacket);
    return bOk;
}

Track AddTrack(AVFormatContext* pxFormat, AVCodecID eCodec)
{
    Track t;
    const AVCodec* pxEncoder = avcodec_find_encoder(eCodec);
    t.pxStream = pxEncoder ? avformat_new_stream(pxFormat, nullptr) : nullptr;
    t.pxCodec = t.pxStream ? avcodec_alloc_context3(pxEncoder) : nullptr;
    return t;
}

bool OpenTrack(Track& t)
{
    return avcodec_open2(t.pxCodec, t.pxCodec->codec, nullptr) >= 0 &&
           avcodec_parameters_from_context(t.pxStream->codecpar, t.pxCodec) >= 0;
}
} // namespace

std::vector<i16> Tone(float fHertz, float fSeconds, u32 uRate, i16 iAmplitude)
{
    std::vector<i16> ai(static_cast<size_t>(fSeconds * static_cast<float>(uRate)));
    for (size_t i = 0; i < ai.size(); ++i)
        ai[i] = static_cast<i16>(std::lround(iAmplitude * std::sin(6.2831853 * fHertz * static_cast<double>(i) / uRate)));
    return ai;
}

std::vector<u8> Write(const Contents& rxContents)
{
    std::vector<u8> xOut;
    AVFormatContext* pxFormat = nullptr;
    if (avformat_alloc_output_context2(&pxFormat, nullptr, "nut", nullptr) < 0)
        return xOut;
    const bool bPicture = !rxContents.auColours.empty();
    const bool bSound = !rxContents.aiSound.empty();
    Track xVideo, xAudio;
    bool bOk = bPicture || bSound;
    if (bOk && bPicture)
    {
        xVideo = AddTrack(pxFormat, AV_CODEC_ID_RAWVIDEO);
        bOk = xVideo.pxCodec != nullptr;
        if (bOk)
        {
            AVCodecContext* c = xVideo.pxCodec;
            c->width = static_cast<int>(rxContents.uWidth);
            c->height = static_cast<int>(rxContents.uHeight);
            c->pix_fmt = AV_PIX_FMT_RGB24;
            c->time_base = AVRational{static_cast<int>(rxContents.uRateDiv), static_cast<int>(rxContents.uRate)};
            c->framerate = AVRational{static_cast<int>(rxContents.uRate), static_cast<int>(rxContents.uRateDiv)};
            xVideo.pxStream->time_base = c->time_base;
            xVideo.pxStream->avg_frame_rate = c->framerate;
            bOk = OpenTrack(xVideo);
        }
    }
    if (bOk && bSound)
    {
        xAudio = AddTrack(pxFormat, AV_CODEC_ID_PCM_S16LE);
        bOk = xAudio.pxCodec != nullptr;
        if (bOk)
        {
            AVCodecContext* c = xAudio.pxCodec;
            c->sample_fmt = AV_SAMPLE_FMT_S16;
            c->sample_rate = static_cast<int>(rxContents.uSoundRate);
            c->ch_layout = AV_CHANNEL_LAYOUT_MONO;
            c->time_base = AVRational{1, static_cast<int>(rxContents.uSoundRate)};
            xAudio.pxStream->time_base = c->time_base;
            bOk = OpenTrack(xAudio);
        }
    }
    bOk = bOk && avio_open_dyn_buf(&pxFormat->pb) >= 0 && avformat_write_header(pxFormat, nullptr) >= 0;

    AVFrame* pxFrame = av_frame_alloc();
    bOk = bOk && pxFrame;
    if (bOk && bPicture)
    {
        pxFrame->format = AV_PIX_FMT_RGB24;
        pxFrame->width = xVideo.pxCodec->width;
        pxFrame->height = xVideo.pxCodec->height;
        bOk = av_frame_get_buffer(pxFrame, 0) >= 0;
    }
    // Pictures and sound in time order, so that the file interleaves them.
    size_t uPicture = 0, uSample = 0;
    while (bOk && (uPicture < rxContents.auColours.size() || uSample < rxContents.aiSound.size()))
    {
        const double fPictureTime = uPicture < rxContents.auColours.size()
                                        ? static_cast<double>(uPicture) * rxContents.uRateDiv / rxContents.uRate
                                        : 1e30;
        const double fSoundTime =
            uSample < rxContents.aiSound.size() ? static_cast<double>(uSample) / rxContents.uSoundRate : 1e30;
        if (fPictureTime <= fSoundTime)
        {
            bOk = av_frame_make_writable(pxFrame) >= 0;
            const u32 c = rxContents.auColours[uPicture];
            for (u32 y = 0; bOk && y < rxContents.uHeight; ++y)
                for (u32 x = 0; x < rxContents.uWidth; ++x)
                {
                    u8* p = pxFrame->data[0] + y * pxFrame->linesize[0] + x * 3;
                    p[0] = static_cast<u8>(c >> 16), p[1] = static_cast<u8>(c >> 8), p[2] = static_cast<u8>(c);
                }
            pxFrame->pts = static_cast<int64_t>(uPicture++);
            bOk = bOk && Encode(pxFormat, xVideo, pxFrame);
            continue;
        }
        AVFrame* pxSound = av_frame_alloc();
        const int n = static_cast<int>(std::min<size_t>(SOUND_FRAME, rxContents.aiSound.size() - uSample));
        bOk = pxSound != nullptr;
        if (bOk)
        {
            pxSound->format = AV_SAMPLE_FMT_S16;
            pxSound->sample_rate = static_cast<int>(rxContents.uSoundRate);
            pxSound->nb_samples = n;
            av_channel_layout_copy(&pxSound->ch_layout, &xAudio.pxCodec->ch_layout);
            bOk = av_frame_get_buffer(pxSound, 0) >= 0;
        }
        if (bOk)
        {
            std::copy(rxContents.aiSound.begin() + static_cast<std::ptrdiff_t>(uSample),
                      rxContents.aiSound.begin() + static_cast<std::ptrdiff_t>(uSample) + n,
                      reinterpret_cast<i16*>(pxSound->data[0]));
            pxSound->pts = static_cast<int64_t>(uSample);
            uSample += static_cast<size_t>(n);
            bOk = Encode(pxFormat, xAudio, pxSound);
        }
        av_frame_free(&pxSound);
    }
    if (bOk && bPicture)
        bOk = Encode(pxFormat, xVideo, nullptr);
    if (bOk && bSound)
        bOk = Encode(pxFormat, xAudio, nullptr);
    bOk = bOk && av_write_trailer(pxFormat) >= 0;
    if (pxFormat->pb)
    {
        u8* pucBuffer = nullptr;
        const int iSize = avio_close_dyn_buf(pxFormat->pb, &pucBuffer);
        pxFormat->pb = nullptr;
        if (bOk && iSize > 0)
            xOut.assign(pucBuffer, pucBuffer + iSize);
        av_free(pucBuffer);
    }
    av_frame_free(&pxFrame);
    avcodec_free_context(&xVideo.pxCodec);
    avcodec_free_context(&xAudio.pxCodec);
    avformat_free_context(pxFormat);
    return xOut;
}
} // namespace MovieWriter
