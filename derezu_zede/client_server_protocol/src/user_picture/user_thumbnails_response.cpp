#include "user_thumbnails_response.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The thumbnails travel as elements of the message itself: an Int32 count, then per user by ascending id an
// Int64 id and a ByteArray thumbnail.
struct ThumbnailsWire {
    static constexpr int elementCount = 1;

    static void write(ArgList &args, const QMap<qint64, QByteArray> &thumbnails)
    {
        // Tag and value of the count, of every id, and tag and length of every thumbnail.
        qsizetype bytes = 5 + 14 * thumbnails.size();
        for (const QByteArray &thumbnail : thumbnails)
            bytes += thumbnail.size();
        args.reserve(bytes, 1 + 2 * thumbnails.size());
        args.appendInt32(static_cast<qint32>(thumbnails.size()));
        for (auto it = thumbnails.cbegin(); it != thumbnails.cend(); ++it) {
            args.appendInt64(it.key());
            args.appendByteArray(it.value());
        }
    }

    // A count of 0 or less is no thumbnail; a pair missing before the count is reached fails the message, so a
    // large count costs no more than the pairs really there. A later pair of the same user replaces an earlier one.
    static QMap<qint64, QByteArray> read(ArgReader &reader)
    {
        QMap<qint64, QByteArray> thumbnails;
        const qint32 count = reader.readInt32();
        for (qint32 i = 0; i < count && !reader.hasError(); ++i) {
            const qint64 userId = reader.readInt64();
            QByteArray thumbnail = reader.readByteArray();
            if (!reader.hasError())
                thumbnails.insert(userId, std::move(thumbnail));
        }
        return thumbnails;
    }
};

} // namespace

// The number of thumbnails only.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(UserThumbnailsResponse, WithoutErrorSlot())

} // namespace client_server_protocol
