/*
 * Passes each object to the FFmpeg call that frees its kind, for the unique_ptr aliases to use.
 * The calls given an address null only the local parameter, not the owner's pointer.
 */
#include "sources/common/ffmpeg_owners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace lumora {

void FormatContextDeleter::operator()(AVFormatContext* context) const {
  avformat_close_input(&context);
}
void CodecContextDeleter::operator()(AVCodecContext* context) const {
  avcodec_free_context(&context);
}
void FrameDeleter::operator()(AVFrame* frame) const {
  av_frame_free(&frame);
}
void PacketDeleter::operator()(AVPacket* packet) const {
  av_packet_free(&packet);
}
void SwsContextDeleter::operator()(SwsContext* context) const {
  sws_freeContext(context);
}

}  // namespace lumora
