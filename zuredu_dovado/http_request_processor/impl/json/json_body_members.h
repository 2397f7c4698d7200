#pragma once

// The members of a request's JSON body, each read as the type the web API gives it. A member that is absent reads
// as the type's empty value, for clients leave out what they do not set; a member of any other type is the client's
// mistake and is answered as one, naming the member, rather than read as an empty value that would then be stored.

#include "json_response/json_response.h"

#include <QJsonObject>
#include <QString>

namespace http_request_processor_impl {

// The member as a text: true with the text (empty when the member is absent); false with a 400 answer naming the
// member when it holds another JSON type (null included) or a text that is not valid UTF-16. A \u escape of half
// a surrogate pair makes such a text: UTF-8 cannot carry it, so the store would keep, and every reader would get,
// something else than the client sent.
bool readStringMember(const QJsonObject &object, const QString &name, QString *value, JsonResponse *error);

} // namespace http_request_processor_impl
