#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>

// Everything the service keeps in its database: accounts, sessions,
// recovery codes, uploaded archives, configuration records and published
// versions. The same SQL runs on SQLite (the default, a file in the data
// folder) and PostgreSQL. Each thread gets its own connection, as QtSql
// requires; call closeThreadConnection() on a thread before it ends (the
// connections of pool threads close themselves at thread exit).
namespace ox8cloud {

struct DatabaseConfig
{
    QString driver = QStringLiteral("QSQLITE"); // or "QPSQL"
    QString databaseName;                       // SQLite: the file path
    QString host;                               // PostgreSQL: host name or socket folder
    int port = -1;
    QString user;
    QString password;
    QString connectOptions;
};

// "" → SQLite file "ox8cloud.sqlite" in dataDir;
// "postgresql://user:password@host:port/dbname?host=/socket/dir&sslmode=require&connect_timeout=10"
// (also "postgres://"). Only sslmode and connect_timeout pass through.
bool parseDatabaseUrl(const QString &url, const QString &dataDir, DatabaseConfig *config, QString *error);

enum class DbStatus { Ok, NotFound, Conflict, Failed };

struct UserRecord
{
    QString id;
    QString email;
    QString nickname;
    QString passwordHash;
    qint64 createdAt = 0;
};

struct RecoveryRecord
{
    QString userId;
    QString codeHash;
    qint64 expiresAt = 0;
    int failures = 0;
};

struct FileRecord
{
    QString id;
    QString userId;
    QString name;
    qint64 size = 0;
    QString sha256;
    qint64 createdAt = 0;
};

struct VersionRecord
{
    QString versionType;
    QString version;
    QString versionDate;
    QString fileName;    // a package in the data folder, or empty
    QString downloadUrl; // an outside URL, or empty
    qint64 publishedAt = 0;
};

class Store
{
public:
    explicit Store(const DatabaseConfig &config);
    ~Store();

    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Connects on the calling thread and creates the tables that are missing.
    bool open(QString *error);
    void closeThreadConnection();
    QString describe() const;

    DbStatus insertUser(const UserRecord &user); // Conflict when the e-mail is taken
    DbStatus userByEmail(const QString &email, UserRecord *out);
    DbStatus userById(const QString &id, UserRecord *out);
    DbStatus setPasswordHash(const QString &userId, const QString &hash);

    // Keeps the newest keepPerUser sessions of the user.
    DbStatus insertSession(const QString &tokenHash, const QString &userId, qint64 createdAt, qint64 expiresAt,
                           int keepPerUser);
    DbStatus sessionUser(const QString &tokenHash, qint64 now, QString *userId);
    // Ends every session of the user except keepTokenHash (may be empty).
    DbStatus deleteSessions(const QString &userId, const QString &keepTokenHash);
    DbStatus purgeExpired(qint64 now);

    DbStatus putRecoveryCode(const RecoveryRecord &record);
    DbStatus recoveryCode(const QString &userId, RecoveryRecord *out);
    DbStatus countRecoveryFailure(const QString &userId);
    DbStatus deleteRecoveryCode(const QString &userId);

    DbStatus insertFile(const FileRecord &file);
    DbStatus fileById(const QString &id, FileRecord *out);
    DbStatus filesOfUser(const QString &userId, QList<FileRecord> *out);
    DbStatus deleteFile(const QString &id);
    DbStatus isFileReferenced(const QString &id, bool *referenced);

    // kind: "config" (per configType) or "macro" (configType "macro").
    DbStatus configRecord(const QString &userId, const QString &kind, const QString &configType, QString *fileId);
    DbStatus setConfigRecord(const QString &userId, const QString &kind, const QString &configType,
                             const QString &fileId, qint64 now);

    DbStatus setVersion(const VersionRecord &version);
    DbStatus version(const QString &versionType, VersionRecord *out);
    DbStatus versions(QList<VersionRecord> *out);

private:
    QSqlDatabase connection();

    DatabaseConfig m_config;
    QString m_connectionPrefix;
};

} // namespace ox8cloud
