#include "tools/MovieWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace MovieWriter
{
namespace
{
// Sends one frame (null: the end) and writes what the encoder gives back.
bool Encode(AVFormatContext* pxFormat, AVCodecContext* pxCodec, AVStream* pxStream, const AVFrame* pxFrame)
{
    if (avcodec_send_frame(pxCodec, pxFrame) < 0)
        return false;
    AVPacket* pxPacket = av_packet_alloc();
    bool bOk = pxPacket != nullptr;
    while (bOk)
    {
        const int r = avcodec_receive_packet(pxCodec, pxPacket);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0)
        {
            bOk = false;
            break;
        }
        av_packet_rescale_ts(pxPacket, pxCodec->time_base, pxStream->time_base);
        pxPacket->stream_index = pxStream->index;
        bOk = av_interleaved_write_frame(pxFormat, pxPacket) >= 0;
    }
    av_packet_free(&pxPacket);
    return bOk;
}
} // namespace

std::vector<u8> Write(const Spec& rxSpec)
{
    std::vector<u8> xOut;
    AVFormatContext* pxFormat = nullptr;
    if (avformat_alloc_output_context2(&pxFormat, nullptr, "nut", nullptr) < 0)
        return xOut;
    const AVCodec* pxEncoder = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVStream* pxStream = avformat_new_stream(pxFormat, nullptr);
    AVCodecContext* pxCodec = pxEncoder ? avcodec_alloc_context3(pxEncoder) : nullptr;
    AVFrame* pxFrame = av_frame_alloc();
    bool bOk = pxStream && pxCodec && pxFrame;
    if (bOk)
    {
        pxCodec->width = static_cast<int>(rxSpec.uWidth);
        pxCodec->height = static_cast<int>(rxSpec.uHeight);
        pxCodec->pix_fmt = AV_PIX_FMT_RGB24;
        pxCodec->time_base = AVRational{static_cast<int>(rxSpec.uRateDiv), static_cast<int>(rxSpec.uRate)};
        pxCodec->framerate = AVRational{static_cast<int>(rxSpec.uRate), static_cast<int>(rxSpec.uRateDiv)};
        pxStream->time_base = pxCodec->time_base;
        pxStream->avg_frame_rate = pxCodec->framerate;
        bOk = avcodec_open2(pxCodec, pxEncoder, nullptr) >= 0 &&
              avcodec_parameters_from_context(pxStream->codecpar, pxCodec) >= 0 &&
              avio_open_dyn_buf(&pxFormat->pb) >= 0 && avformat_write_header(pxFormat, nullptr) >= 0;
    }
    if (bOk)
    {
        pxFrame->format = AV_PIX_FMT_RGB24;
        pxFrame->width = pxCodec->width;
        pxFrame->height = pxCodec->height;
        bOk = av_frame_get_buffer(pxFrame, 0) >= 0;
    }
    for (size_t i = 0; bOk && i < rxSpec.auColours.size(); ++i)
    {
        bOk = av_frame_make_writable(pxFrame) >= 0;
        const u32 c = rxSpec.auColours[i];
        for (u32 y = 0; bOk && y < rxSpec.uHeight; ++y)
            for (u32 x = 0; x < rxSpec.uWidth; ++x)
            {
                u8* p = pxFrame->data[0] + y * pxFrame->linesize[0] + x * 3;
                p[0] = static_cast<u8>(c >> 16), p[1] = static_cast<u8>(c >> 8), p[2] = static_cast<u8>(c);
            }
        pxFrame->pts = static_cast<int64_t>(i);
        bOk = bOk && Encode(pxFormat, pxCodec, pxStream, pxFrame);
    }
    bOk = bOk && Encode(pxFormat, pxCodec, pxStream, nullptr) && av_write_trailer(pxFormat) >= 0;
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
    avcodec_free_context(&pxCodec);
    avformat_free_context(pxFormat);
    return xOut;
}
} // namespace MovieWriter
