#pragma once

// A message of any type with any arguments, for driving the encoder with types whose classes the test does
// not need (or that do not exist).
#include "network_message.h"

class RawArgsMessage : public client_server_protocol::NetworkMessage
{
public:
    RawArgsMessage(client_server_protocol::NetworkMessageType type, const ArgList &args, bool isNull = false)
        : NetworkMessage(type, isNull)
        , m_args(args)
    {
    }

    ArgList toArgs() const override { return m_args; }
    QString toString() const override { return QStringLiteral("RawArgsMessage"); }

private:
    ArgList m_args;
};
