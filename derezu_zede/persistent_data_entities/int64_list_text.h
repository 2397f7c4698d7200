#pragma once

// Debug text of a list of 64-bit integers for ToStringBuilder: "{1,2,3}", "{}" for none.

#include "to_string_builder.h"

#include <QList>
#include <QString>

QString int64ListText(const QList<qint64> &values);

// Adds the pair name = int64ListText(values) to the builder through its ordinary add.
void addInt64List(ToStringBuilder &builder, const QString &name, const QList<qint64> &values);
