#pragma once

// The byte form of the scalable video frame of TransmitSvcVideoFrameRequest and SvcVideoFrameEvent.

#include "svc_video_frame.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class SvcVideoFrameSerializer
{
public:
    // Empty bytes are the null frame; nothing is logged, the message that carries the frame reports a failure.
    static bool fromByteArray(const QByteArray &bytes, SvcVideoFrame *frame);
    static QByteArray toByteArray(const SvcVideoFrame &frame);
};

} // namespace client_server_protocol_impl
