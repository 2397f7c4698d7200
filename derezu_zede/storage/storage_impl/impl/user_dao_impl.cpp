/*
 * Keeps users in the USER table, with two side tables keyed by the same user id: one for a
 * directory password stamp, one for who minted a user's web API access token. The constructor has
 * to run first, because it creates the tables that the other methods query. Each method takes its
 * statement from the shared DaoContext, binds the parameters in placeholder order through a
 * cursor, and then runs it or steps through its rows. Rows of USER become User objects in fromRow,
 * which reads by position, so the table's column order and that method have to change together.
 */
#include "user_dao_impl.h"

#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
// An upsert rather than INSERT OR REPLACE: a REPLACE would silently delete another user whose name clashes
// with this one. Here a clash of names is a constraint error and only the row with this id changes.
const char kUpsert[] =
    "INSERT INTO USER (USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, PROPERTIES, CREATED_UTC_MILLIS, "
    "LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (USER_ID) DO UPDATE SET "
    "USER_NAME = excluded.USER_NAME, PASSWORD_HASH = excluded.PASSWORD_HASH, "
    "ACCOUNT_STATUS = excluded.ACCOUNT_STATUS, IS_ADMIN = excluded.IS_ADMIN, PROPERTIES = excluded.PROPERTIES, "
    "CREATED_UTC_MILLIS = excluded.CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS = excluded.LAST_MODIFIED_UTC_MILLIS";
const char kDeleteById[] = "DELETE FROM USER WHERE USER_ID = ?";
const char kSelectById[] = "SELECT * FROM USER WHERE USER_ID = ?";
const char kSelectByName[] = "SELECT * FROM USER WHERE USER_NAME = ?";
const char kSelectAll[] = "SELECT * FROM USER ORDER BY USER_ID ASC";
// Any nonzero IS_ADMIN counts as admin here, and the next query takes exactly the zeros, so no
// user appears in both lists.
const char kSelectAdmins[] = "SELECT * FROM USER WHERE IS_ADMIN != 0 ORDER BY USER_ID ASC";
const char kSelectNonAdmins[] = "SELECT * FROM USER WHERE IS_ADMIN = 0 ORDER BY USER_ID ASC";

// Tables added beside USER; a database made before them gets them empty when it is opened.
const char kCreateStampTable[] = "CREATE TABLE IF NOT EXISTS DIRECTORY_PASSWORD_STAMP (USER_ID INTEGER PRIMARY KEY, "
                                 "STAMP TEXT NOT NULL)";
const char kSelectStamp[] = "SELECT STAMP FROM DIRECTORY_PASSWORD_STAMP WHERE USER_ID = ?";
// REPLACE does no harm here, unlike in USER: USER_ID is the table's only unique column, so the one
// row it can displace is the same user's older stamp.
const char kUpsertStamp[] = "INSERT OR REPLACE INTO DIRECTORY_PASSWORD_STAMP (USER_ID, STAMP) VALUES (?, ?)";
const char kDeleteStamp[] = "DELETE FROM DIRECTORY_PASSWORD_STAMP WHERE USER_ID = ?";
const char kCreateMinterTable[] = "CREATE TABLE IF NOT EXISTS WEB_API_ACCESS_TOKEN_MINTER (USER_ID INTEGER PRIMARY "
                                  "KEY, TOKEN_HASH BLOB NOT NULL, MINTER_USER_ID INTEGER NOT NULL)";
// One row per user, so a new token displaces the record of the previous one. If user 7 has a row
// with minter 3 and is written again with minter 5, a query for minter 3 no longer returns user 7.
const char kUpsertMinter[] =
    "INSERT OR REPLACE INTO WEB_API_ACCESS_TOKEN_MINTER (USER_ID, TOKEN_HASH, MINTER_USER_ID) VALUES (?, ?, ?)";
const char kDeleteMinter[] = "DELETE FROM WEB_API_ACCESS_TOKEN_MINTER WHERE USER_ID = ?";
const char kSelectMintedBy[] = "SELECT USER_ID, TOKEN_HASH FROM WEB_API_ACCESS_TOKEN_MINTER WHERE MINTER_USER_ID = ? "
                               "ORDER BY USER_ID ASC";
} // namespace

UserDaoImpl::UserDaoImpl(DaoContext *context)
    : m_context(context)
{
    // Each table is created before its indexes, since SQLite refuses an index on a table that does
    // not exist.
    m_context->exec(StorageSchema::kCreateUserTable);
    m_context->createIndexes(QStringLiteral("USER"), {QStringLiteral("USER_NAME"), QStringLiteral("IS_ADMIN")});
    m_context->exec(kCreateStampTable);
    m_context->exec(kCreateMinterTable);
    m_context->createIndexes(QStringLiteral("WEB_API_ACCESS_TOKEN_MINTER"), {QStringLiteral("MINTER_USER_ID")});
}

qint64 UserDaoImpl::nextUserId()
{
    return m_context->nextId(EntityType::User);
}

// Stores the user under the id it already carries; none is assigned here, so a new user needs one
// from nextUserId() first. A name held by another id makes the statement fail and leaves both rows
// as they were.
void UserDaoImpl::insertOrReplaceUser(const User &user)
{
    // The binds follow the column list of kUpsert. The update branch reads its values from
    // excluded, so eight binds serve both the insert and the update.
    SQLiteStatementCursor cursor(m_context->statement(kUpsert));
    cursor.bindNextInt64(user.userId());
    cursor.bindNextString(user.userName());
    cursor.bindNextString(user.passwordHash());
    cursor.bindNextInt(user.status().toInt());
    cursor.bindNextBool(user.isAdmin());
    cursor.bindNextByteArray(user.properties().toByteArray());
    cursor.bindNextInt64(user.createdUtcMillis());
    cursor.bindNextInt64(user.lastModifiedUtcMillis());
    cursor.exec();
}

// The side tables declare no foreign key to USER, so their rows have to be deleted here or they
// would outlive the user. The minter table is matched on USER_ID: tokens this user minted for
// others keep their rows.
void UserDaoImpl::deleteUserByUserId(qint64 userId)
{
    for (const char *sql : {kDeleteById, kDeleteStamp, kDeleteMinter}) {
        SQLiteStatementCursor cursor(m_context->statement(sql));
        cursor.bindNextInt64(userId);
        cursor.exec();
    }
}

// An unknown id gives a default-constructed User, not an error; the lookups by name and by email
// address do the same.
User UserDaoImpl::selectUserByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(userId);
    return cursor.nextRow() ? fromRow(cursor) : User();
}

User UserDaoImpl::selectUserByUserName(const QString &userName)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectByName));
    cursor.bindNextString(userName);
    return cursor.nextRow() ? fromRow(cursor) : User();
}

User UserDaoImpl::selectUserByEmailAddress(const QString &emailAddress)
{
    // The addresses live inside PROPERTIES, so the table is read in id order; the storage cache answers from
    // an index instead.
    const QString key = emailAddressKey(emailAddress);
    // Without this check, an address with an empty key would match the first user whose own key is
    // empty too.
    if (key.isEmpty())
        return User();
    SQLiteStatementCursor cursor(m_context->statement(kSelectAll));
    while (cursor.nextRow()) {
        User user = fromRow(cursor);
        // Both sides go through emailAddressKey, so the keys are compared and not the raw text. If
        // two users share a key, the one with the lower id is returned.
        if (emailAddressKey(user.properties().emailAddress()) == key)
            return user;
    }
    return User();
}

QList<User> UserDaoImpl::selectAllUsers()
{
    return selectUsers(kSelectAll);
}

QList<User> UserDaoImpl::selectUsersByIsAdmin(bool isAdmin)
{
    return selectUsers(isAdmin ? kSelectAdmins : kSelectNonAdmins);
}

// The query text must select every USER column in table order and have no placeholders, as nothing
// is bound here.
QList<User> UserDaoImpl::selectUsers(const char *sql)
{
    QList<User> users;
    SQLiteStatementCursor cursor(m_context->statement(sql));
    while (cursor.nextRow())
        users.append(fromRow(cursor));
    return users;
}

QString UserDaoImpl::selectDirectoryPasswordStamp(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectStamp));
    cursor.bindNextInt64(userId);
    // A null string means that no stamp is stored for the user.
    return cursor.nextRow() ? cursor.readNextString() : QString();
}

void UserDaoImpl::insertOrReplaceDirectoryPasswordStamp(qint64 userId, const QString &stamp)
{
    SQLiteStatementCursor cursor(m_context->statement(kUpsertStamp));
    cursor.bindNextInt64(userId);
    cursor.bindNextString(stamp);
    cursor.exec();
}

void UserDaoImpl::insertOrReplaceWebApiAccessTokenMinter(qint64 userId, const QByteArray &tokenHash,
                                                         qint64 minterUserId)
{
    SQLiteStatementCursor cursor(m_context->statement(kUpsertMinter));
    cursor.bindNextInt64(userId);
    cursor.bindNextByteArray(tokenHash);
    cursor.bindNextInt64(minterUserId);
    cursor.exec();
}

void UserDaoImpl::deleteWebApiAccessTokenMinter(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteMinter));
    cursor.bindNextInt64(userId);
    cursor.exec();
}

QList<UserDao::MintedWebApiAccessToken> UserDaoImpl::selectWebApiAccessTokensMintedBy(qint64 minterUserId)
{
    QList<MintedWebApiAccessToken> minted;
    SQLiteStatementCursor cursor(m_context->statement(kSelectMintedBy));
    cursor.bindNextInt64(minterUserId);
    while (cursor.nextRow()) {
        MintedWebApiAccessToken token;
        // The reads follow the select list of kSelectMintedBy, USER_ID and then TOKEN_HASH.
        token.userId = cursor.readNextInt64();
        token.tokenHash = cursor.readNextByteArray();
        minted.append(token);
    }
    return minted;
}

User UserDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    // Every read advances the cursor by one column, so each value goes into its own local first.
    // Were the reads written as constructor arguments, C++ would leave their order unspecified and
    // the columns could be swapped.
    const qint64 userId = cursor.readNextInt64();
    const QString userName = cursor.readNextString();
    const QString passwordHash = cursor.readNextString();
    const UserStatus status = UserStatus::fromInt(cursor.readNextInt());
    const bool isAdmin = cursor.readNextBool();
    const UserProperties properties = UserProperties::fromByteArray(cursor.readNextByteArray());
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return User(userId, userName, passwordHash, status, isAdmin, properties, createdUtcMillis, lastModifiedUtcMillis);
}

} // namespace storage_impl
