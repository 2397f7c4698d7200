/*
 * Gives each kind of blob a fixed qint8 number and a name in a traits struct, from which ValueEnum
 * makes the value class.
 */
#pragma once

// What the blob of a local data item holds.

#include "value_enum.h"

struct LocalDataItemDataTypeTraits {
    enum Value : qint8 { Undefined = 0, TextMessagesReadTimestamps = 1, StorageCache = 2 };
    static constexpr ValueEnumName names[] = {{Undefined, "Undefined"},
                                              {TextMessagesReadTimestamps, "TextMessagesReadTimestamps"},
                                              {StorageCache, "StorageCache"}};
    // A number outside the table, such as 3, falls back to this value.
    static constexpr Value catchAll = Undefined;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class LocalDataItemDataType : public ValueEnum<LocalDataItemDataType, LocalDataItemDataTypeTraits> {
public:
    using ValueEnum::ValueEnum;
};
