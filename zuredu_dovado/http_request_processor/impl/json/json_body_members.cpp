/*
 * Reads an optional text member, reporting the outcome through the return value, with either value
 * or error written but not both.
 */
#include "json/json_body_members.h"

#include <QJsonValue>

namespace http_request_processor_impl {

bool readStringMember(const QJsonObject &object, const QString &name, QString *value, JsonResponse *error)
{
    const QJsonValue member = object.value(name);
    if (member.isUndefined()) {
        value->clear();
        return true;
    }
    if (!member.isString()) {
        *error = JsonResponse::badRequest(QStringLiteral("The member \"%1\" must be a string").arg(name));
        return false;
    }
    // Checked in a local first, so value keeps its old content when the text is refused.
    QString text = member.toString();
    if (!text.isValidUtf16()) {
        *error = JsonResponse::badRequest(QStringLiteral("The member \"%1\" is not valid Unicode text").arg(name));
        return false;
    }
    *value = std::move(text);
    return true;
}

} // namespace http_request_processor_impl
