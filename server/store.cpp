#include "server/store.h"

#include "server/serverlog.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <atomic>

namespace ox8cloud {

namespace {

// The connections this thread opened; closed when the thread ends, on the
// thread that owns them.
struct ThreadConnections
{
    QStringList names;
    ~ThreadConnections() { closeAll(); }
    void closeAll()
    {
        for (const QString &name : qAsConst(names)) {
            {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        names.clear();
    }
};

thread_local ThreadConnections t_connections;
std::atomic<int> g_storeSerial{0};

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, nickname TEXT NOT NULL,"
    " password_hash TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
    " created_at BIGINT NOT NULL, expires_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sessions_user ON sessions (user_id)",
    "CREATE TABLE IF NOT EXISTS recovery_codes (user_id TEXT PRIMARY KEY, code_hash TEXT NOT NULL,"
    " expires_at BIGINT NOT NULL, failures INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL,"
    " size BIGINT NOT NULL, sha256 TEXT NOT NULL, created_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS files_user ON files (user_id)",
    "CREATE TABLE IF NOT EXISTS config_records (user_id TEXT NOT NULL, kind TEXT NOT NULL,"
    " config_type TEXT NOT NULL, file_id TEXT NOT NULL, updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, kind, config_type))",
    "CREATE INDEX IF NOT EXISTS config_records_file ON config_records (file_id)",
    "CREATE TABLE IF NOT EXISTS versions (version_type TEXT PRIMARY KEY, version TEXT NOT NULL,"
    " version_date TEXT NOT NULL, file_name TEXT NOT NULL, download_url TEXT NOT NULL,"
    " published_at BIGINT NOT NULL)",
};

// Runs a prepared query; on failure logs it and, when the connection is gone,
// closes it so the next call on this thread connects again.
bool run(QSqlQuery &query, QSqlDatabase &db, const char *what)
{
    if (query.exec())
        return true;
    const QSqlError error = query.lastError();
    logLine(QStringLiteral("database: %1 failed: %2").arg(QLatin1String(what), error.text()));
    if (error.type() == QSqlError::ConnectionError || !db.isOpen())
        db.close();
    return false;
}

// A null QString binds as SQL NULL; every text column here is NOT NULL, and
// "no value" is stored as the empty text.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QSqlQuery prepare(QSqlDatabase &db, const char *sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(sql));
    return query;
}

UserRecord userFrom(const QSqlQuery &q)
{
    UserRecord u;
    u.id = q.value(0).toString();
    u.email = q.value(1).toString();
    u.nickname = q.value(2).toString();
    u.passwordHash = q.value(3).toString();
    u.createdAt = q.value(4).toLongLong();
    return u;
}

FileRecord fileFrom(const QSqlQuery &q)
{
    FileRecord f;
    f.id = q.value(0).toString();
    f.userId = q.value(1).toString();
    f.name = q.value(2).toString();
    f.size = q.value(3).toLongLong();
    f.sha256 = q.value(4).toString();
    f.createdAt = q.value(5).toLongLong();
    return f;
}

VersionRecord versionFrom(const QSqlQuery &q)
{
    VersionRecord v;
    v.versionType = q.value(0).toString();
    v.version = q.value(1).toString();
    v.versionDate = q.value(2).toString();
    v.fileName = q.value(3).toString();
    v.downloadUrl = q.value(4).toString();
    v.publishedAt = q.value(5).toLongLong();
    return v;
}

} // namespace

bool parseDatabaseUrl(const QString &url, const QString &dataDir, DatabaseConfig *config, QString *error)
{
    DatabaseConfig c;
    if (url.isEmpty()) {
        c.driver = QStringLiteral("QSQLITE");
        c.databaseName = QDir(dataDir).filePath(QStringLiteral("ox8cloud.sqlite"));
        *config = c;
        return true;
    }
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != QLatin1String("postgresql") && u.scheme() != QLatin1String("postgres"))) {
        *error = QStringLiteral("--database takes a postgresql://user:password@host:port/dbname URL");
        return false;
    }
    c.driver = QStringLiteral("QPSQL");
    c.host = u.host();
    c.port = u.port(-1);
    c.user = u.userName();
    c.password = u.password();
    c.databaseName = u.path().mid(1);
    if (c.databaseName.isEmpty() || c.databaseName.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("--database: the URL must name one database (postgresql://host/dbname)");
        return false;
    }
    const QUrlQuery query(u);
    QStringList options;
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto &item : items) {
        if (item.first == QLatin1String("host")) {
            c.host = item.second;
        } else if (item.first == QLatin1String("port")) {
            bool ok = false;
            c.port = item.second.toInt(&ok);
            if (!ok || c.port <= 0 || c.port > 65535) {
                *error = QStringLiteral("--database: bad port");
                return false;
            }
        } else if (item.first == QLatin1String("sslmode") || item.first == QLatin1String("connect_timeout")) {
            if (item.second.contains(QLatin1Char(';')) || item.second.contains(QLatin1Char('=')) || item.second.contains(QLatin1Char(' '))) {
                *error = QStringLiteral("--database: bad value for %1").arg(item.first);
                return false;
            }
            options << item.first + QLatin1Char('=') + item.second;
        } else {
            *error = QStringLiteral("--database: unknown parameter %1").arg(item.first);
            return false;
        }
    }
    c.connectOptions = options.join(QLatin1Char(';'));
    *config = c;
    return true;
}

Store::Store(const DatabaseConfig &config)
    : m_config(config)
    , m_connectionPrefix(QStringLiteral("ox8cloud-%1-").arg(g_storeSerial.fetch_add(1)))
{
}

Store::~Store()
{
    closeThreadConnection();
}

QString Store::describe() const
{
    if (m_config.driver == QLatin1String("QSQLITE"))
        return QStringLiteral("SQLite %1").arg(m_config.databaseName);
    return QStringLiteral("PostgreSQL database %1 on %2").arg(m_config.databaseName,
                                                              m_config.host.isEmpty() ? QStringLiteral("localhost") : m_config.host);
}

QSqlDatabase Store::connection()
{
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() && !db.open())
            logLine(QStringLiteral("database: cannot connect: %1").arg(db.lastError().text()));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(m_config.driver, name);
    t_connections.names.append(name);
    db.setDatabaseName(m_config.databaseName);
    if (m_config.driver == QLatin1String("QSQLITE")) {
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        if (!m_config.host.isEmpty())
            db.setHostName(m_config.host);
        if (m_config.port > 0)
            db.setPort(m_config.port);
        db.setUserName(m_config.user);
        db.setPassword(m_config.password);
        db.setConnectOptions(m_config.connectOptions);
    }
    if (!db.open()) {
        logLine(QStringLiteral("database: cannot connect: %1").arg(db.lastError().text()));
        return db;
    }
    if (m_config.driver == QLatin1String("QSQLITE")) {
        QSqlQuery pragma(db);
        // Readers do not wait for the writer; a commit reaches the disk at checkpoints.
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return db;
}

void Store::closeThreadConnection()
{
    const QString name = m_connectionPrefix + QString::number(quintptr(QThread::currentThreadId()));
    if (!t_connections.names.contains(name))
        return;
    t_connections.names.removeAll(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool Store::open(QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(m_config.driver)) {
        *error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(m_config.driver);
        return false;
    }
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = QStringLiteral("cannot open %1: %2").arg(describe(), db.lastError().text());
        return false;
    }
    for (const char *sql : Schema) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(sql))) {
            *error = QStringLiteral("cannot create the tables in %1: %2").arg(describe(), query.lastError().text());
            return false;
        }
    }
    QSqlQuery meta = prepare(db, "INSERT INTO meta (name, value) VALUES ('schema', '1') ON CONFLICT (name) DO NOTHING");
    if (!run(meta, db, "schema version")) {
        *error = QStringLiteral("cannot write to %1").arg(describe());
        return false;
    }
    return true;
}

// --- Accounts ---------------------------------------------------------------------------

DbStatus Store::insertUser(const UserRecord &user)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO users (id, email, nickname, password_hash, created_at)"
                              " VALUES (?, ?, ?, ?, ?) ON CONFLICT (email) DO NOTHING");
    q.addBindValue(text(user.id));
    q.addBindValue(text(user.email));
    q.addBindValue(text(user.nickname));
    q.addBindValue(text(user.passwordHash));
    q.addBindValue(user.createdAt);
    if (!run(q, db, "insert user"))
        return DbStatus::Failed;
    return q.numRowsAffected() == 1 ? DbStatus::Ok : DbStatus::Conflict;
}

DbStatus Store::userByEmail(const QString &email, UserRecord *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT id, email, nickname, password_hash, created_at FROM users WHERE email = ?");
    q.addBindValue(text(email));
    if (!run(q, db, "find user"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    *out = userFrom(q);
    return DbStatus::Ok;
}

DbStatus Store::userById(const QString &id, UserRecord *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT id, email, nickname, password_hash, created_at FROM users WHERE id = ?");
    q.addBindValue(text(id));
    if (!run(q, db, "find user"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    *out = userFrom(q);
    return DbStatus::Ok;
}

DbStatus Store::setPasswordHash(const QString &userId, const QString &hash)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "UPDATE users SET password_hash = ? WHERE id = ?");
    q.addBindValue(text(hash));
    q.addBindValue(text(userId));
    if (!run(q, db, "set password"))
        return DbStatus::Failed;
    return q.numRowsAffected() == 1 ? DbStatus::Ok : DbStatus::NotFound;
}

// --- Sessions ---------------------------------------------------------------------------

DbStatus Store::insertSession(const QString &tokenHash, const QString &userId, qint64 createdAt, qint64 expiresAt,
                              int keepPerUser)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)");
    q.addBindValue(text(tokenHash));
    q.addBindValue(text(userId));
    q.addBindValue(createdAt);
    q.addBindValue(expiresAt);
    if (!run(q, db, "insert session"))
        return DbStatus::Failed;
    QSqlQuery trim = prepare(db, "DELETE FROM sessions WHERE user_id = ? AND token_hash NOT IN"
                                 " (SELECT token_hash FROM sessions WHERE user_id = ?"
                                 " ORDER BY created_at DESC, token_hash LIMIT ?)");
    trim.addBindValue(text(userId));
    trim.addBindValue(text(userId));
    trim.addBindValue(keepPerUser);
    run(trim, db, "trim sessions");
    return DbStatus::Ok;
}

DbStatus Store::sessionUser(const QString &tokenHash, qint64 now, QString *userId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT user_id, expires_at FROM sessions WHERE token_hash = ?");
    q.addBindValue(text(tokenHash));
    if (!run(q, db, "find session"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    if (q.value(1).toLongLong() <= now)
        return DbStatus::NotFound;
    *userId = q.value(0).toString();
    return DbStatus::Ok;
}

DbStatus Store::deleteSessions(const QString &userId, const QString &keepTokenHash)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "DELETE FROM sessions WHERE user_id = ? AND token_hash <> ?");
    q.addBindValue(text(userId));
    q.addBindValue(text(keepTokenHash));
    return run(q, db, "end sessions") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::purgeExpired(qint64 now)
{
    QSqlDatabase db = connection();
    QSqlQuery sessions = prepare(db, "DELETE FROM sessions WHERE expires_at <= ?");
    sessions.addBindValue(now);
    QSqlQuery codes = prepare(db, "DELETE FROM recovery_codes WHERE expires_at <= ?");
    codes.addBindValue(now);
    const bool ok = run(sessions, db, "purge sessions") && run(codes, db, "purge codes");
    return ok ? DbStatus::Ok : DbStatus::Failed;
}

// --- Recovery codes ---------------------------------------------------------------------

DbStatus Store::putRecoveryCode(const RecoveryRecord &record)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO recovery_codes (user_id, code_hash, expires_at, failures) VALUES (?, ?, ?, ?)"
                              " ON CONFLICT (user_id) DO UPDATE SET code_hash = excluded.code_hash,"
                              " expires_at = excluded.expires_at, failures = excluded.failures");
    q.addBindValue(text(record.userId));
    q.addBindValue(text(record.codeHash));
    q.addBindValue(record.expiresAt);
    q.addBindValue(record.failures);
    return run(q, db, "store recovery code") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::recoveryCode(const QString &userId, RecoveryRecord *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT user_id, code_hash, expires_at, failures FROM recovery_codes WHERE user_id = ?");
    q.addBindValue(text(userId));
    if (!run(q, db, "find recovery code"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    out->userId = q.value(0).toString();
    out->codeHash = q.value(1).toString();
    out->expiresAt = q.value(2).toLongLong();
    out->failures = q.value(3).toInt();
    return DbStatus::Ok;
}

DbStatus Store::countRecoveryFailure(const QString &userId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "UPDATE recovery_codes SET failures = failures + 1 WHERE user_id = ?");
    q.addBindValue(text(userId));
    return run(q, db, "count code failure") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::deleteRecoveryCode(const QString &userId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "DELETE FROM recovery_codes WHERE user_id = ?");
    q.addBindValue(text(userId));
    return run(q, db, "delete recovery code") ? DbStatus::Ok : DbStatus::Failed;
}

// --- Archives and configuration records --------------------------------------------------

DbStatus Store::insertFile(const FileRecord &file)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO files (id, user_id, name, size, sha256, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    q.addBindValue(text(file.id));
    q.addBindValue(text(file.userId));
    q.addBindValue(text(file.name));
    q.addBindValue(file.size);
    q.addBindValue(text(file.sha256));
    q.addBindValue(file.createdAt);
    return run(q, db, "insert file") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::fileById(const QString &id, FileRecord *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT id, user_id, name, size, sha256, created_at FROM files WHERE id = ?");
    q.addBindValue(text(id));
    if (!run(q, db, "find file"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    *out = fileFrom(q);
    return DbStatus::Ok;
}

DbStatus Store::filesOfUser(const QString &userId, QList<FileRecord> *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT id, user_id, name, size, sha256, created_at FROM files WHERE user_id = ?"
                              " ORDER BY created_at, id");
    q.addBindValue(text(userId));
    if (!run(q, db, "list files"))
        return DbStatus::Failed;
    out->clear();
    while (q.next())
        out->append(fileFrom(q));
    return DbStatus::Ok;
}

DbStatus Store::deleteFile(const QString &id)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "DELETE FROM files WHERE id = ?");
    q.addBindValue(text(id));
    return run(q, db, "delete file") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::isFileReferenced(const QString &id, bool *referenced)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT 1 FROM config_records WHERE file_id = ? LIMIT 1");
    q.addBindValue(text(id));
    if (!run(q, db, "file references"))
        return DbStatus::Failed;
    *referenced = q.next();
    return DbStatus::Ok;
}

DbStatus Store::configRecord(const QString &userId, const QString &kind, const QString &configType, QString *fileId)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT file_id FROM config_records WHERE user_id = ? AND kind = ? AND config_type = ?");
    q.addBindValue(text(userId));
    q.addBindValue(text(kind));
    q.addBindValue(text(configType));
    if (!run(q, db, "find configuration record"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    *fileId = q.value(0).toString();
    return DbStatus::Ok;
}

DbStatus Store::setConfigRecord(const QString &userId, const QString &kind, const QString &configType,
                                const QString &fileId, qint64 now)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO config_records (user_id, kind, config_type, file_id, updated_at)"
                              " VALUES (?, ?, ?, ?, ?) ON CONFLICT (user_id, kind, config_type)"
                              " DO UPDATE SET file_id = excluded.file_id, updated_at = excluded.updated_at");
    q.addBindValue(text(userId));
    q.addBindValue(text(kind));
    q.addBindValue(text(configType));
    q.addBindValue(text(fileId));
    q.addBindValue(now);
    return run(q, db, "save configuration record") ? DbStatus::Ok : DbStatus::Failed;
}

// --- Versions ---------------------------------------------------------------------------

DbStatus Store::setVersion(const VersionRecord &v)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "INSERT INTO versions (version_type, version, version_date, file_name, download_url,"
                              " published_at) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (version_type) DO UPDATE SET"
                              " version = excluded.version, version_date = excluded.version_date,"
                              " file_name = excluded.file_name, download_url = excluded.download_url,"
                              " published_at = excluded.published_at");
    q.addBindValue(text(v.versionType));
    q.addBindValue(text(v.version));
    q.addBindValue(text(v.versionDate));
    q.addBindValue(text(v.fileName));
    q.addBindValue(text(v.downloadUrl));
    q.addBindValue(v.publishedAt);
    return run(q, db, "publish version") ? DbStatus::Ok : DbStatus::Failed;
}

DbStatus Store::version(const QString &versionType, VersionRecord *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT version_type, version, version_date, file_name, download_url, published_at"
                              " FROM versions WHERE version_type = ?");
    q.addBindValue(text(versionType));
    if (!run(q, db, "find version"))
        return DbStatus::Failed;
    if (!q.next())
        return DbStatus::NotFound;
    *out = versionFrom(q);
    return DbStatus::Ok;
}

DbStatus Store::versions(QList<VersionRecord> *out)
{
    QSqlDatabase db = connection();
    QSqlQuery q = prepare(db, "SELECT version_type, version, version_date, file_name, download_url, published_at"
                              " FROM versions ORDER BY version_type");
    if (!run(q, db, "list versions"))
        return DbStatus::Failed;
    out->clear();
    while (q.next())
        out->append(versionFrom(q));
    return DbStatus::Ok;
}

} // namespace ox8cloud
