/*
 * Builds a movie in memory with FFmpeg. Write sets up an encoder for the pictures and one for the
 * sound as the contents ask, opens a growing memory buffer, writes the NUT header, then feeds
 * frames to Encode in time order. At the end it drains the encoders, writes the trailer and copies
 * the buffer out. One flag, bOk, carries any failure forward: later encoding steps are skipped,
 * while the release at the end still runs and the result stays empty.
 */
#include "tools/MovieWriter.h"

// FFmpeg's headers declare C functions without a linkage block of their own; without this one the
// linker would look for C++ names.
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
// Samples in one sound frame: at 32000 Hz that is 32 ms, a little less than one picture at 30 a
// second.
constexpr int SOUND_FRAME = 1024;

struct Track
{
    // Owned by the format context and released with it.
    AVStream* pxStream = nullptr;
    // Owned by the track; Write frees it, and a track that was not added stays null.
    AVCodecContext* pxCodec = nullptr;
};

// Sends one frame (null: the end) and writes what the encoder gives back.
bool Encode(AVFormatContext* pxFormat, const Track& rxTrack, const AVFrame* pxFrame)
{
    if (avcodec_send_frame(rxTrack.pxCodec, pxFrame) < 0)
        return false;
    AVPacket* pxPacket = av_packet_alloc();
    bool bOk = pxPacket != nullptr;
    // One frame in may give no packet or several. EAGAIN (the encoder wants more input) and EOF
    // (it is drained) both end the loop with success.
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
        // The encoder stamps packets in its own time base, but writing the header may have changed
        // the stream's. A stamp of 3 in 1/30 s becomes 100 in a base of 1/1000 s.
        av_packet_rescale_ts(pxPacket, rxTrack.pxCodec->time_base, rxTrack.pxStream->time_base);
        pxPacket->stream_index = rxTrack.pxStream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the next turn can
        // fill it again.
        bOk = av_interleaved_write_frame(pxFormat, pxPacket) >= 0;
    }
    av_packet_free(&pxPacket);
    return bOk;
}

// Each step runs only if the one before worked, so the caller need test pxCodec alone. The codec
// is allocated but not opened: its settings must be filled in first.
Track AddTrack(AVFormatContext* pxFormat, AVCodecID eCodec)
{
    Track t;
    const AVCodec* pxEncoder = avcodec_find_encoder(eCodec);
    t.pxStream = pxEncoder ? avformat_new_stream(pxFormat, nullptr) : nullptr;
    t.pxCodec = t.pxStream ? avcodec_alloc_context3(pxEncoder) : nullptr;
    return t;
}

// RGB rows into the frame's planes (BT.601, studio range); each chroma
// sample is the mean of its 2 by 2 block.
void ToYUV(const std::vector<u8>& xRGB, u32 uWidth, u32 uHeight, AVFrame& rxFrame)
{
    const auto At = [&](u32 x, u32 y, int k) { return static_cast<int>(xRGB[(size_t(y) * uWidth + x) * 3 + k]); };
    // Black gives 128 / 256 + 16 = 16 and white (220 * 255 + 128) / 256 + 16 = 235. Rows are
    // stepped by linesize, which may be wider than the picture.
    for (u32 y = 0; y < uHeight; ++y)
        for (u32 x = 0; x < uWidth; ++x)
            rxFrame.data[0][y * rxFrame.linesize[0] + x] =
                static_cast<u8>((66 * At(x, y, 0) + 129 * At(x, y, 1) + 25 * At(x, y, 2) + 128) / 256 + 16);
    for (u32 y = 0; y < uHeight / 2; ++y)
        for (u32 x = 0; x < uWidth / 2; ++x)
        {
            int r = 0, g = 0, b = 0;
            // k walks the block as (0,0), (1,0), (0,1), (1,1): its low bit is the column, k / 2
            // the row.
            for (u32 k = 0; k < 4; ++k)
            {
                r += At(2 * x + (k & 1), 2 * y + k / 2, 0);
                g += At(2 * x + (k & 1), 2 * y + k / 2, 1);
                b += At(2 * x + (k & 1), 2 * y + k / 2, 2);
            }
            r /= 4, g /= 4, b /= 4;
            // The weights of each chroma sum to 0, so any grey lands on 128; pure blue gives 28688
            // / 256 + 128 = 240 here.
            rxFrame.data[1][y * rxFrame.linesize[1] + x] = static_cast<u8>((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
            rxFrame.data[2][y * rxFrame.linesize[2] + x] = static_cast<u8>((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
        }
}

// Call it once the context's settings are complete and before the header is written: the muxer
// reads the stream's parameters, which are copied from the opened encoder.
bool OpenTrack(Track& t)
{
    return avcodec_open2(t.pxCodec, t.pxCodec->codec, nullptr) >= 0 &&
           avcodec_parameters_from_context(t.pxStream->codecpar, t.pxCodec) >= 0;
}
} // namespace

std::vector<i16> Tone(float fHertz, float fSeconds, u32 uRate, i16 iAmplitude)
{
    // The length is cut down to whole samples: 0.5 s at 32000 Hz gives 16000.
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
    // Drawn pictures win when both kinds are given; xDraw with uFrames 0 falls back to the flat
    // colours.
    const bool bDrawn = rxContents.xDraw && rxContents.uFrames > 0;
    const size_t uPictures = bDrawn ? rxContents.uFrames : rxContents.auColours.size();
    const bool bPicture = uPictures > 0;
    const bool bSound = !rxContents.aiSound.empty();
    Track xVideo, xAudio;
    // Contents with neither pictures nor sound fail here and give an empty result.
    bool bOk = bPicture || bSound;
    if (bOk && bPicture)
    {
        xVideo = AddTrack(pxFormat, bDrawn ? AV_CODEC_ID_MPEG4 : AV_CODEC_ID_RAWVIDEO);
        bOk = xVideo.pxCodec != nullptr;
        if (bOk)
        {
            AVCodecContext* c = xVideo.pxCodec;
            c->width = static_cast<int>(rxContents.uWidth);
            c->height = static_cast<int>(rxContents.uHeight);
            c->pix_fmt = bDrawn ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
            if (bDrawn)
            {
                // Small and sharp enough for flat drawings; the same bytes on every run.
                c->bit_rate = 600000;
                // A key frame comes at least every 15 pictures, half a second at 30 a second.
                // Without B-frames, packets leave in picture order.
                c->gop_size = 15;
                c->max_b_frames = 0;
                c->thread_count = 1;
                c->flags |= AV_CODEC_FLAG_BITEXACT;
            }
            // One tick lasts one picture, so a frame's pts is simply its number.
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
            // One tick is one sample, so a sound frame's pts is the index of its first sample.
            c->time_base = AVRational{1, static_cast<int>(rxContents.uSoundRate)};
            xAudio.pxStream->time_base = c->time_base;
            bOk = OpenTrack(xAudio);
        }
    }
    // The header goes into the memory buffer, so that must be open first. After an earlier failure
    // pb stays null, which the release below tests for.
    bOk = bOk && avio_open_dyn_buf(&pxFormat->pb) >= 0 && avformat_write_header(pxFormat, nullptr) >= 0;

    AVFrame* pxFrame = av_frame_alloc();
    bOk = bOk && pxFrame;
    // Drawn pictures go through this packed RGB buffer to be converted; flat colours are written
    // straight into the frame.
    std::vector<u8> xRGB(bDrawn ? size_t(rxContents.uWidth) * rxContents.uHeight * 3 : 0);
    if (bOk && bPicture)
    {
        pxFrame->format = xVideo.pxCodec->pix_fmt;
        pxFrame->width = xVideo.pxCodec->width;
        pxFrame->height = xVideo.pxCodec->height;
        bOk = av_frame_get_buffer(pxFrame, 0) >= 0;
    }
    // Pictures and sound in time order, so that the file interleaves them.
    size_t uPicture = 0, uSample = 0;
    while (bOk && (uPicture < uPictures || uSample < rxContents.aiSound.size()))
    {
        // A finished track gets a time beyond any other, so the one left goes on alone. A tie goes
        // to the picture: with the default rates the order is picture 0, sound at 0 and at 0.032
        // s, then picture 1 at 0.0333 s.
        const double fPictureTime = uPicture < uPictures
                                        ? static_cast<double>(uPicture) * rxContents.uRateDiv / rxContents.uRate
                                        : 1e30;
        const double fSoundTime =
            uSample < rxContents.aiSound.size() ? static_cast<double>(uSample) / rxContents.uSoundRate : 1e30;
        if (fPictureTime <= fSoundTime)
        {
            // The encoder may still hold the last picture's buffer; this gives the frame a copy of
            // its own then, so that drawing does not change a picture already sent.
            bOk = av_frame_make_writable(pxFrame) >= 0;
            if (bDrawn)
            {
                // The buffer keeps the previous picture between calls, so the drawer must set
                // every pixel it wants changed.
                rxContents.xDraw(static_cast<u32>(uPicture), xRGB.data(), rxContents.uWidth * 3);
                if (bOk)
                    ToYUV(xRGB, rxContents.uWidth, rxContents.uHeight, *pxFrame);
                pxFrame->pts = static_cast<int64_t>(uPicture++);
                bOk = bOk && Encode(pxFormat, xVideo, pxFrame);
                continue;
            }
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
        // The last frame may be shorter: 2500 samples go out as 1024, 1024 and 452.
        const int n = static_cast<int>(std::min<size_t>(SOUND_FRAME, rxContents.aiSound.size() - uSample));
        bOk = pxSound != nullptr;
        if (bOk)
        {
            // Format, sample count and channel layout must be set before av_frame_get_buffer,
            // which sizes the buffer from them.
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
    // A null frame makes the encoder give up what it still holds; this has to come before the
    // trailer.
    if (bOk && bPicture)
        bOk = Encode(pxFormat, xVideo, nullptr);
    if (bOk && bSound)
        bOk = Encode(pxFormat, xAudio, nullptr);
    bOk = bOk && av_write_trailer(pxFormat) >= 0;
    // The buffer is closed after a failure too, since closing it is what hands over its memory;
    // the bytes are copied only when all went well.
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
    // The format context does not own the codec contexts, so they go separately; freeing a null
    // one does nothing.
    avcodec_free_context(&xVideo.pxCodec);
    avcodec_free_context(&xAudio.pxCodec);
    avformat_free_context(pxFormat);
    return xOut;
}
} // namespace MovieWriter
