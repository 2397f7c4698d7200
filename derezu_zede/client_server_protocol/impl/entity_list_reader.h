#pragma once

// The common walk of the collection byte forms: an ArgList whose every element is a ByteArray holding one
// entity. EntityListReader reads such a list, EntityListWriter writes one.

#include "arg_list.h"
#include "arg_reader.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QString>

namespace client_server_protocol_impl {

class EntityListReader
{
public:
    // Calls decodeElement(const QByteArray &) for every element in order and stops at the first false.
    // Returns false when the bytes are no list or an element is no ByteArray (with the reader's text in
    // *errorText), or when decodeElement refused an element (leaving *errorText empty: the decoder logged).
    template <typename DecodeElement>
    static bool forEachElement(const QByteArray &bytes, QString *errorText, DecodeElement decodeElement)
    {
        ArgReader reader(bytes);
        return walk(reader, errorText, decodeElement);
    }

    // The same walk over a list the caller has parsed, for callers that log the whole list when it fails.
    template <typename DecodeElement>
    static bool forEachElement(const ArgList &args, QString *errorText, DecodeElement decodeElement)
    {
        ArgReader reader(args);
        return walk(reader, errorText, decodeElement);
    }

    // Decodes every element with decodeEntity (which logs its own failures) and writes Output(list) to *output
    // only when all of them decoded; logs the reader's error text when the list itself is unreadable.
    // emptyElementText, when given, is logged for an empty element and refuses it: a set holds real entities
    // only, and a null one (an empty element) has no id to be kept under. Without it an empty element is
    // handed to decodeEntity like any other (lists that keep null entries).
    template <typename Entity, typename Output>
    static bool readEntities(const QByteArray &bytes, Output *output,
                             bool (*decodeEntity)(const QByteArray &, Entity *),
                             const char *emptyElementText = nullptr)
    {
        QList<Entity> list;
        QString errorText;
        const bool ok = forEachElement(bytes, &errorText, [&](const QByteArray &element) {
            if (emptyElementText && element.isEmpty()) {
                qCritical() << emptyElementText;
                return false;
            }
            Entity entity;
            if (!decodeEntity(element, &entity))
                return false;
            list.append(entity);
            return true;
        });
        if (!ok) {
            if (!errorText.isEmpty())
                qCritical().noquote() << errorText;
            return false;
        }
        *output = Output(list);
        return true;
    }

private:
    template <typename DecodeElement>
    static bool walk(ArgReader &reader, QString *errorText, DecodeElement &decodeElement)
    {
        while (!reader.hasError() && reader.hasNext()) {
            const QByteArray element = reader.readByteArray();
            if (reader.hasError())
                break;
            if (!decodeElement(element))
                return false;
        }
        if (reader.hasError()) {
            *errorText = reader.errorText();
            return false;
        }
        return true;
    }
};

class EntityListWriter
{
public:
    // One ByteArray element per entity, in the order of the range, each encodeEntity(entity).
    template <typename Entity, typename Entities>
    static QByteArray writeEntities(const Entities &entities, QByteArray (*encodeEntity)(const Entity &))
    {
        ArgList args;
        for (const auto &entity : entities)
            args.appendByteArray(encodeEntity(entity));
        return args.toByteArray();
    }
};

} // namespace client_server_protocol_impl
