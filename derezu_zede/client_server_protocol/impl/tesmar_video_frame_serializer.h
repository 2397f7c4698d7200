#pragma once

// The byte form of the video frame of TransmitVideoFrameRequest and VideoFrameEvent.

#include "tesmar_video_frame.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class TesmarVideoFrameSerializer
{
public:
    // Empty bytes are the null frame; nothing is logged, the message that carries the frame reports a failure.
    static bool fromByteArray(const QByteArray &bytes, TesmarVideoFrame *frame);
    static QByteArray toByteArray(const TesmarVideoFrame &frame);
};

} // namespace client_server_protocol_impl
