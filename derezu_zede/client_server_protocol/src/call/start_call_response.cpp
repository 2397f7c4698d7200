#include "start_call_response.h"

#include "message_fields.h"

namespace client_server_protocol {

namespace {

// The map travels as two lists of one length: the callee ids ascending (Int64List), then their errors in the same
// order (Int8List). Lists of different lengths, or an error number outside StartCallError, fail the message; a
// callee named twice keeps its later error.
struct StartCallErrorMapWire {
    static constexpr int elementCount = 2;

    static void write(ArgList &args, const QMap<qint64, StartCallError> &map)
    {
        QList<qint8> errors;
        errors.reserve(map.size());
        for (const StartCallError &error : map)
            errors.append(static_cast<qint8>(error.toInt()));
        args.appendInt64List(map.keys());
        args.appendInt8List(errors);
    }

    static QMap<qint64, StartCallError> read(ArgReader &reader)
    {
        const QList<qint64> calleeUserIds = reader.readInt64List();
        const QList<qint8> errors = reader.readInt8List();
        QMap<qint64, StartCallError> map;
        if (reader.hasError())
            return map;
        if (calleeUserIds.size() != errors.size()) {
            reader.refuse();
            return map;
        }
        for (qsizetype i = 0; i < calleeUserIds.size(); ++i) {
            if (!StartCallError::isKnown(errors.at(i))) {
                reader.refuse();
                return {};
            }
            map.insert(calleeUserIds.at(i), StartCallError(static_cast<StartCallError::Value>(errors.at(i))));
        }
        return map;
    }
};

} // namespace

// The map is not printed: the text is the response's own.
TESMAR_MESSAGE_CODEC_FROM_FIELDS(StartCallResponse, WithoutErrorSlot())

} // namespace client_server_protocol
