#pragma once

#include "http_name_value_pair.h"

#include <QList>

// The items of a request target's query. Names compare exactly.
class HttpQueryItems : public QList<HttpNameValuePair>
{
public:
    using QList<HttpNameValuePair>::QList;

    // The first item of that name, or the null pair.
    HttpNameValuePair find(const QString &name) const;
    bool contains(const QString &name) const { return !find(name).isNull; }

    // The items of a request target: the text between the first '?' and the next one (or the end), '+' read as a
    // space, split at '&'; a piece with exactly one '=' gives an item with both sides percent-decoded (UTF-8).
    static HttpQueryItems fromTarget(const QString &target);
};
