#pragma once

// The Firebase settings travel as three String elements (project id, application id, API key), not packed into
// one byte array; FirebaseOptionsResponse and FirebaseOptionsChangedEvent share this form.

#include "firebase_options.h"
#include "message_wires.h"

namespace client_server_protocol {

struct FirebaseOptionsWire {
    static constexpr int elementCount = 3;
    static void write(ArgList &args, const FirebaseOptions &value)
    {
        args.appendString(value.projectId());
        args.appendString(value.applicationId());
        args.appendString(value.apiKey());
    }
    static FirebaseOptions read(ArgReader &reader)
    {
        const QString projectId = reader.readString();
        const QString applicationId = reader.readString();
        const QString apiKey = reader.readString();
        return FirebaseOptions(projectId, applicationId, apiKey);
    }
    // The record's own text, which shows the API key by its length only.
    static QString text(const FirebaseOptions &value) { return value.toString(); }
};

} // namespace client_server_protocol
