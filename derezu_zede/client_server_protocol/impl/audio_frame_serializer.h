#pragma once

// The byte form of the older voice frame of TransmitAudioFrameCommand and AudioFrameEvent: a raw header, then the data.

#include "tesmar_audio_frame.h"

#include <QByteArray>

namespace client_server_protocol_impl {

class AudioFrameSerializer
{
public:
    // Empty bytes are the null frame; nothing is logged, the message that carries the frame reports a failure.
    static bool fromByteArray(const QByteArray &bytes, OldTesmarAudioFrame *frame);
    static QByteArray toByteArray(const OldTesmarAudioFrame &frame);
};

} // namespace client_server_protocol_impl
