// ox8cloud's pure parts: the multipart reader that keeps part headers, the
// checks on names, addresses and URLs that arrive from outside, the
// per-key attempt limits, the password hashes and the command line.

#include "server/attemptlimiter.h"
#include "server/multipart.h"
#include "server/options.h"
#include "server/passwordhasher.h"
#include "server/securerandom.h"
#include "server/store.h"
#include "server/validation.h"

#include <QtTest>

using namespace ox8cloud;

namespace {

// A body shaped as Qt's QHttpMultiPart writes it.
QByteArray qtBody(const QByteArray &boundary, const QList<QByteArray> &parts)
{
    QByteArray body;
    for (const QByteArray &p : parts)
        body += "--" + boundary + "\r\n" + p + "\r\n";
    return body + "--" + boundary + "--\r\n";
}

const QByteArray FilePart = "Authorization: 0123abcd\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"LocalFile.zip\"\r\n"
                            "\r\n"
                            "PK\x03\x04zip bytes\r\nwith a line break";

} // namespace

class TstServerParts : public QObject
{
    Q_OBJECT

private slots:
    void multipart_data();
    void multipart();
    void boundary_data();
    void boundary();
    void quotedParameters();

    void emails_data();
    void emails();
    void nicknamesAndPasswords();
    void safeNames_data();
    void safeNames();
    void archivePaths_data();
    void archivePaths();
    void listenAddresses_data();
    void listenAddresses();
    void hostHeaders_data();
    void hostHeaders();
    void databaseUrls_data();
    void databaseUrls();

    void limiterCountsWithinTheWindow();
    void limiterForgetsTheOldestKeyWhenFull();
    void passwordHashes();
    void randomness();

    void options_data();
    void options();
};

// --- Multipart -------------------------------------------------------------------------

void TstServerParts::multipart_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("maxParts");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("content");

    const QByteArray b = "boundary_.oOo._MTIzNDU2";
    const int none = int(MultipartError::None);
    const int malformed = int(MultipartError::Malformed);
    const QByteArray zip = "PK\x03\x04zip bytes\r\nwith a line break";

    QTest::newRow("Qt's shape: the file part keeps its token header")
        << qtBody(b, {FilePart}) << 8 << none << 1 << QByteArray("0123abcd") << zip;
    QTest::newRow("preamble and epilogue are skipped")
        << "preamble\r\n" + qtBody(b, {FilePart}) + "epilogue" << 8 << none << 1 << QByteArray("0123abcd") << zip;
    QTest::newRow("a part without headers") << qtBody(b, {"\r\nplain"}) << 8 << none << 1 << QByteArray() << QByteArray("plain");
    QTest::newRow("an empty part body")
        << qtBody(b, {"Content-Disposition: form-data; name=\"file\"\r\n\r\n"}) << 8 << none << 1 << QByteArray()
        << QByteArray();
    QTest::newRow("transport padding after a delimiter")
        << QByteArray("--" + b + "  \r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nx\r\n--" + b + "--")
        << 8 << none << 1 << QByteArray() << QByteArray("x");
    QTest::newRow("two parts") << qtBody(b, {FilePart, "Content-Disposition: form-data; name=\"other\"\r\n\r\ny"}) << 8
                               << none << 2 << QByteArray("0123abcd") << zip;

    QTest::newRow("no closing delimiter is malformed")
        << QByteArray("--" + b + "\r\n" + FilePart) << 8 << malformed << 0 << QByteArray() << QByteArray();
    QTest::newRow("no delimiter at all is malformed") << QByteArray("just text") << 8 << malformed << 0 << QByteArray()
                                                      << QByteArray();
    QTest::newRow("another boundary is malformed") << qtBody("other", {FilePart}) << 8 << malformed << 0 << QByteArray()
                                                   << QByteArray();
    QTest::newRow("a header block without its end is malformed")
        << QByteArray("--" + b + "\r\nContent-Disposition: form-data; name=\"file\"\r\n--" + b + "--") << 8 << malformed
        << 0 << QByteArray() << QByteArray();
    QTest::newRow("a header line without a colon is malformed")
        << qtBody(b, {"Content-Disposition form-data\r\n\r\nx"}) << 8 << malformed << 0 << QByteArray() << QByteArray();
    QTest::newRow("a disposition other than form-data is malformed")
        << qtBody(b, {"Content-Disposition: attachment; name=\"file\"\r\n\r\nx"}) << 8 << malformed << 0 << QByteArray()
        << QByteArray();
    QTest::newRow("text right after a delimiter is malformed")
        << QByteArray("--" + b + "garbage\r\n\r\nx\r\n--" + b + "--") << 8 << malformed << 0 << QByteArray()
        << QByteArray();
    QTest::newRow("more parts than allowed") << qtBody(b, {"\r\n1", "\r\n2", "\r\n3"}) << 2
                                             << int(MultipartError::TooManyParts) << 0 << QByteArray() << QByteArray();
    QTest::newRow("a header block over the limit")
        << qtBody(b, {"X-Long: " + QByteArray(9000, 'a') + "\r\n\r\nx"}) << 8 << int(MultipartError::HeaderTooLong)
        << 0 << QByteArray() << QByteArray();
    QTest::newRow("an endless header block over the limit")
        << QByteArray("--" + b + "\r\nX-Long: " + QByteArray(9000, 'a')) << 8 << int(MultipartError::HeaderTooLong)
        << 0 << QByteArray() << QByteArray();
}

void TstServerParts::multipart()
{
    QFETCH(QByteArray, body);
    QFETCH(int, maxParts);
    QFETCH(int, error);
    QFETCH(int, count);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, content);

    QList<MultipartPart> parts;
    QCOMPARE(int(parseMultipart(body, "boundary_.oOo._MTIzNDU2", &parts, maxParts)), error);
    if (error != int(MultipartError::None))
        return;
    QCOMPARE(parts.size(), count);
    QCOMPARE(parts.first().headers.value("authorization"), token);
    QCOMPARE(parts.first().body, content);
}

void TstServerParts::boundary_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary");

    QTest::newRow("quoted, as Qt sends it") << QByteArray("multipart/form-data; boundary=\"boundary_.oOo._AbC+/=\"")
                                            << QByteArray("boundary_.oOo._AbC+/=");
    QTest::newRow("a token") << QByteArray("multipart/form-data; boundary=xyz") << QByteArray("xyz");
    QTest::newRow("names in any case") << QByteArray("Multipart/Form-Data; BOUNDARY=xyz") << QByteArray("xyz");
    QTest::newRow("another type") << QByteArray("application/json; boundary=xyz") << QByteArray();
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
    QTest::newRow("an empty boundary") << QByteArray("multipart/form-data; boundary=\"\"") << QByteArray();
    QTest::newRow("a boundary over 70 characters") << QByteArray("multipart/form-data; boundary=" + QByteArray(71, 'a'))
                                                   << QByteArray();
    QTest::newRow("a control character") << QByteArray("multipart/form-data; boundary=\"a\x01b\"") << QByteArray();
}

void TstServerParts::boundary()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    QCOMPARE(multipartBoundary(contentType), boundary);
}

void TstServerParts::quotedParameters()
{
    const QByteArray value = "form-data; name=\"a;b\"; filename=\"c\\\"d.zip\"";
    QCOMPARE(headerParameter(value, "name"), QByteArray("a;b"));
    QCOMPARE(headerParameter(value, "FILENAME"), QByteArray("c\"d.zip"));
    QCOMPARE(headerParameter(value, "size"), QByteArray());
}

// --- Checks on outside values ------------------------------------------------------------

void TstServerParts::emails_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "ann@example.org" << true;
    QTest::newRow("sub-domain and plus") << "ann+ox8@mail.example.co.uk" << true;
    QTest::newRow("no at sign") << "ann.example.org" << false;
    QTest::newRow("two at signs") << "ann@b@example.org" << false;
    QTest::newRow("no dot in the domain") << "ann@localhost" << false;
    QTest::newRow("a space") << "ann smith@example.org" << false;
    QTest::newRow("a line break (header injection)") << "ann@example.org\r\nBcc: x@y.z" << false;
    QTest::newRow("empty local part") << "@example.org" << false;
    QTest::newRow("domain starting with a dot") << "ann@.example.org" << false;
    QTest::newRow("two dots in a row") << "ann@example..org" << false;
    QTest::newRow("over 254 characters") << QString(250, QLatin1Char('a')) + "@x.org" << false;
}

void TstServerParts::emails()
{
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(normaliseEmail(email)), valid);
}

void TstServerParts::nicknamesAndPasswords()
{
    QVERIFY(isValidNickname(QStringLiteral("Ann")));
    QVERIFY(isValidNickname(QStringLiteral("1234567")));
    QVERIFY(!isValidNickname(QStringLiteral("12345678")));
    QVERIFY(!isValidNickname(QString()));
    QVERIFY(!isValidNickname(QStringLiteral("   ")));
    QVERIFY(!isValidNickname(QStringLiteral("a\nb")));
    QVERIFY(isValidNickname(QStringLiteral("小明")));

    QVERIFY(!isValidNewPasswordLength(QString(5, QLatin1Char('x'))));
    QVERIFY(isValidNewPasswordLength(QString(6, QLatin1Char('x'))));
    QVERIFY(isValidNewPasswordLength(QString(16, QLatin1Char('x'))));
    QVERIFY(!isValidNewPasswordLength(QString(17, QLatin1Char('x'))));
    QCOMPARE(normaliseEmail(QStringLiteral("  Ann@Example.ORG ")), QStringLiteral("ann@example.org"));
}

void TstServerParts::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("a model key") << "OX7" << true;
    QTest::newRow("a version type") << "ox7-firmware" << true;
    QTest::newRow("a file name") << "Nuc123.bin" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("climbing out") << "../x" << false;
    QTest::newRow("a slash") << "a/b" << false;
    QTest::newRow("a backslash") << "a\\b" << false;
    QTest::newRow("a hidden file") << ".profile" << false;
    QTest::newRow("an option") << "-rf" << false;
    QTest::newRow("a space") << "a b" << false;
    QTest::newRow("a NUL") << QString::fromLatin1("a\0b", 3) << false;
    QTest::newRow("a letter outside ASCII") << "é" << false;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << true;
    QTest::newRow("65 characters") << QString(65, QLatin1Char('a')) << false;
}

void TstServerParts::safeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(isSafeName(name), safe);
}

void TstServerParts::archivePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");

    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("an answer's URL") << "http://127.0.0.1:8080/files/" + id + "/LocalFile.zip" << true << "LocalFile.zip";
    QTest::newRow("behind a path prefix") << "https://cloud.example.org/ox8/files/" + id + "/MacroFiles.zip" << true
                                          << "MacroFiles.zip";
    QTest::newRow("the path alone") << "/files/" + id + "/LocalFile.zip" << true << "LocalFile.zip";
    QTest::newRow("another scheme") << "ftp://h/files/" + id + "/LocalFile.zip" << false << "";
    QTest::newRow("with a query") << "http://h/files/" + id + "/LocalFile.zip?x=1" << false << "";
    QTest::newRow("a file of the system") << "../../etc/passwd" << false << "";
    QTest::newRow("climbing in the name") << "/files/" + id + "/.." << false << "";
    QTest::newRow("an id of the wrong length") << "/files/0123/LocalFile.zip" << false << "";
    QTest::newRow("an id in capitals") << "/files/" + id.toUpper() + "/LocalFile.zip" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void TstServerParts::archivePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, name);
    QString id;
    QString file;
    QCOMPARE(parseArchivePath(path, &id, &file), ok);
    if (ok) {
        QCOMPARE(id, QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(file, name);
    }
}

void TstServerParts::listenAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("loopback");

    QTest::newRow("loopback, a free port") << "127.0.0.1:0" << true << "127.0.0.1" << 0 << true;
    QTest::newRow("every address") << "0.0.0.0:8080" << true << "0.0.0.0" << 8080 << false;
    QTest::newRow("IPv6 loopback") << "[::1]:8443" << true << "::1" << 8443 << true;
    QTest::newRow("a port alone") << "9000" << true << "127.0.0.1" << 9000 << true;
    QTest::newRow("localhost") << "localhost:1" << true << "localhost" << 1 << true;
    QTest::newRow("a port too large") << "127.0.0.1:65536" << false << "" << 0 << false;
    QTest::newRow("no port") << "127.0.0.1:" << false << "" << 0 << false;
    QTest::newRow("IPv6 without brackets") << "::1:80" << false << "" << 0 << false;
    QTest::newRow("a space in the host") << "a b:80" << false << "" << 0 << false;
}

void TstServerParts::listenAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString host;
    int port = -1;
    QCOMPARE(parseListenAddress(text, &host, &port), ok);
    if (!ok)
        return;
    QTEST(host, "host");
    QTEST(port, "port");
    QTEST(isLoopbackHost(host), "loopback");
}

void TstServerParts::hostHeaders_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("usable");

    QTest::newRow("address and port") << QByteArray("127.0.0.1:8080") << true;
    QTest::newRow("a name") << QByteArray("cloud.example.org") << true;
    QTest::newRow("IPv6") << QByteArray("[::1]:8080") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a path") << QByteArray("evil.example/x") << false;
    QTest::newRow("user info") << QByteArray("a@evil.example") << false;
    QTest::newRow("a line break") << QByteArray("a\r\nX: y") << false;
}

void TstServerParts::hostHeaders()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, usable);
    QCOMPARE(isUsableHostHeader(host), usable);
}

void TstServerParts::databaseUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");

    QTest::newRow("none: SQLite in the data folder") << "" << true << "QSQLITE" << "/data/ox8cloud.sqlite" << "" << -1 << ""
                                                   << "";
    QTest::newRow("host, port, user and password") << "postgresql://ox8:secret@db.example.org:5433/ox8cloud" << true
                                                   << "QPSQL" << "ox8cloud" << "db.example.org" << 5433 << "ox8" << "";
    QTest::newRow("a socket folder and TLS") << "postgres://ox8@localhost/ox8?host=/run/postgresql&port=5999&sslmode=require"
                                             << true << "QPSQL" << "ox8" << "/run/postgresql" << 5999 << "ox8"
                                             << "sslmode=require";
    QTest::newRow("another database kind") << "mysql://h/db" << false << "" << "" << "" << 0 << "" << "";
    QTest::newRow("no database name") << "postgresql://h/" << false << "" << "" << "" << 0 << "" << "";
    QTest::newRow("an unknown parameter") << "postgresql://h/db?options=-c%20x" << false << "" << "" << "" << 0 << ""
                                          << "";
    QTest::newRow("an option smuggled into a value") << "postgresql://h/db?sslmode=disable;requiressl=0" << false << ""
                                                     << "" << "" << 0 << "" << "";
}

void TstServerParts::databaseUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    DatabaseConfig config;
    QString error;
    QCOMPARE(parseDatabaseUrl(url, QStringLiteral("/data"), &config, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QTEST(config.driver, "driver");
    QTEST(config.databaseName, "database");
    QTEST(config.host, "host");
    QTEST(config.port, "port");
    QTEST(config.user, "user");
    QTEST(config.connectOptions, "options");
}

// --- Limits, hashes, randomness ----------------------------------------------------------

void TstServerParts::limiterCountsWithinTheWindow()
{
    AttemptLimiter limiter(3, 60);
    const QString ann = QStringLiteral("ann@example.org");
    limiter.record(ann, 1000);
    limiter.record(ann, 1010);
    QVERIFY(!limiter.isBlocked(ann, 1010));
    limiter.record(ann, 1020);
    QVERIFY(limiter.isBlocked(ann, 1020));
    QCOMPARE(limiter.secondsUntilFree(ann, 1020), qint64(40));
    QVERIFY(!limiter.isBlocked(QStringLiteral("bob@example.org"), 1020));
    QVERIFY(limiter.isBlocked(ann, 1059));
    QVERIFY(!limiter.isBlocked(ann, 1060)); // the first event has left the window
    QCOMPARE(limiter.secondsUntilFree(ann, 1060), qint64(0));
    limiter.record(ann, 1061);
    QVERIFY(limiter.isBlocked(ann, 1061));
    limiter.clear(ann);
    QVERIFY(!limiter.isBlocked(ann, 1061));

    // Check and count in one step: the third try still counts, the fourth is refused.
    QVERIFY(limiter.recordIfFree(ann, 2000));
    QVERIFY(limiter.recordIfFree(ann, 2000));
    QVERIFY(limiter.recordIfFree(ann, 2000));
    QVERIFY(!limiter.recordIfFree(ann, 2000));
    QVERIFY(limiter.isBlocked(ann, 2059));
}

void TstServerParts::limiterForgetsTheOldestKeyWhenFull()
{
    AttemptLimiter limiter(1, 60, 2);
    limiter.record(QStringLiteral("a"), 100);
    limiter.record(QStringLiteral("b"), 110);
    limiter.record(QStringLiteral("c"), 120);
    QVERIFY(!limiter.isBlocked(QStringLiteral("a"), 120));
    QVERIFY(limiter.isBlocked(QStringLiteral("b"), 120));
    QVERIFY(limiter.isBlocked(QStringLiteral("c"), 120));
}

void TstServerParts::passwordHashes()
{
    const PasswordHasher cheap(Argon2Cost{1, 1024, 1}, 1);
    const QString a = cheap.hash(QStringLiteral("secret12"));
    const QString b = cheap.hash(QStringLiteral("secret12"));
    QVERIFY(a.startsWith(QStringLiteral("$argon2id$v=19$m=1024,t=1,p=1$")));
    QVERIFY2(a != b, "every hash has its own salt");
    QVERIFY(cheap.verify(a, QStringLiteral("secret12")));
    QVERIFY(!cheap.verify(a, QStringLiteral("secret13")));
    QVERIFY(!cheap.verify(a, QString()));
    QVERIFY(!cheap.verify(QStringLiteral("not a hash"), QStringLiteral("secret12")));
    QVERIFY(!cheap.verify(QString(a).replace(QStringLiteral("$argon2id$"), QStringLiteral("$argon2i$")),
                          QStringLiteral("secret12")));
    const QString huge(PasswordHasher::MaxPasswordBytes + 1, QLatin1Char('x'));
    QVERIFY(cheap.hash(huge).isEmpty());
    QVERIFY(!cheap.verify(a, huge));

    // The service's own cost is written into each hash, so a later change still verifies it.
    const PasswordHasher standard;
    const QString s = standard.hash(QStringLiteral("secret12"));
    QVERIFY(s.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")));
    QVERIFY(cheap.verify(s, QStringLiteral("secret12")));
}

void TstServerParts::randomness()
{
    const QString a = randomHex(16);
    const QString b = randomHex(16);
    QVERIFY(isHexId(a));
    QVERIFY(a != b);
    QVERIFY(isTokenSyntax(randomHex(32)));
    QSet<QString> codes;
    for (int i = 0; i < 50; ++i) {
        const QString code = randomDigits(6);
        QCOMPARE(code.size(), 6);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch());
        codes.insert(code);
    }
    QVERIFY(codes.size() > 45);
}

// --- Command line ------------------------------------------------------------------------

void TstServerParts::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("check");

    QTest::newRow("a free loopback port") << QStringList{"--data", "d", "--listen", "127.0.0.1:0"} << true << "port=0";
    QTest::newRow("values after '='") << QStringList{"--data=d", "--archive-limit=512K", "--user-quota", "2M"} << true
                                      << "limits=524288/2097152";
    QTest::newRow("IPv6 loopback and test mode") << QStringList{"--data", "d", "--listen", "[::1]:0", "--test-mode"} << true
                                                 << "host=::1";
    QTest::newRow("publish-firmware takes three arguments")
        << QStringList{"--data", "d", "publish-firmware", "ox7", "0032", "fw.bin", "--date", "2024-05-01"} << true
        << "command=publish-firmware";
    QTest::newRow("--data is required") << QStringList{"--listen", "127.0.0.1:0"} << false << "";
    QTest::newRow("test mode only on loopback") << QStringList{"--data", "d", "--listen", "0.0.0.0:0", "--test-mode"}
                                                << false << "";
    QTest::newRow("a certificate needs its key") << QStringList{"--data", "d", "--tls-cert", "c.pem"} << false << "";
    QTest::newRow("an unknown option") << QStringList{"--data", "d", "--verbose"} << false << "";
    QTest::newRow("an option without its value") << QStringList{"--data", "d", "--listen"} << false << "";
    QTest::newRow("publish-firmware with two arguments")
        << QStringList{"--data", "d", "publish-firmware", "ox7", "0032"} << false << "";
    QTest::newRow("publish-software with a file and a URL")
        << QStringList{"--data", "d", "publish-software", "OX8Driver", "1.2", "setup.exe", "--url", "https://x.org/s"}
        << false << "";
    QTest::newRow("an unknown command") << QStringList{"--data", "d", "drop-tables"} << false << "";
    QTest::newRow("a public URL of another scheme") << QStringList{"--data", "d", "--public-url", "ftp://x.org"} << false
                                                    << "";
    QTest::newRow("a size out of range") << QStringList{"--data", "d", "--archive-limit", "-5"} << false << "";
}

void TstServerParts::options()
{
    QFETCH(QStringList, args);
    QFETCH(bool, ok);
    QFETCH(QString, check);
    Options o;
    bool help = true;
    QString error;
    QCOMPARE(parseOptions(args, &o, &help, &error), ok);
    QVERIFY(!help);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    if (check == QLatin1String("port=0"))
        QCOMPARE(o.listenPort, 0);
    else if (check.startsWith(QLatin1String("limits=")))
        QCOMPARE(QStringLiteral("limits=%1/%2").arg(o.archiveLimit).arg(o.userQuota), check);
    else if (check == QLatin1String("host=::1"))
        QCOMPARE(o.listenHost, QStringLiteral("::1"));
    else if (check == QLatin1String("command=publish-firmware")) {
        QCOMPARE(o.command, QStringLiteral("publish-firmware"));
        QCOMPARE(o.commandArguments, (QStringList{"ox7", "0032", "fw.bin"}));
        QCOMPARE(o.date, QStringLiteral("2024-05-01"));
    }
}

QTEST_GUILESS_MAIN(TstServerParts)
#include "tst_serverparts.moc"
