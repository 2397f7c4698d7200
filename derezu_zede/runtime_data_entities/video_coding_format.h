#pragma once

// The codec of a single-stream video frame; the server forwards the encoded bytes without decoding them.

#include "value_enum.h"

#include <QString>

struct VideoCodingFormatTraits {
    enum Value : qint8 { Undefined = 0, H264 = 1, H265 = 2, VP9 = 3, AV1 = 4 };
    static constexpr ValueEnumName names[] = {
        {Undefined, "Undefined"}, {H264, "H264"}, {H265, "H265"}, {VP9, "VP9"}, {AV1, "AV1"}};
    static constexpr Value catchAll = Undefined;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class VideoCodingFormat : public ValueEnum<VideoCodingFormat, VideoCodingFormatTraits>
{
public:
    using ValueEnum::ValueEnum;

    // A number outside the table logs "Unhandled case:" and gives the number as text.
    QString name() const;
};
