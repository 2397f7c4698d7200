#pragma once

#include <QString>

class DataLayerException;

// Throws the failure of a statement or connection on the database file, after the damage hook has seen it.
[[noreturn]] void throwSQLiteFailure(const DataLayerException &failure, const QString &databaseFilePath);
