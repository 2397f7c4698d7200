#pragma once

// The byte form of the voice frame of TransmitOpusFrameCommand and OpusFrameEvent.

#include "tesmar_audio_frame.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class OpusFrameSerializer
{
public:
    // Empty bytes are the null frame; nothing is logged, the message that carries the frame reports a failure.
    static bool fromByteArray(const QByteArray &bytes, TesmarAudioFrame *frame);
    static QByteArray toByteArray(const TesmarAudioFrame &frame);
};

} // namespace client_server_protocol_impl
