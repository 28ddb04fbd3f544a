#include "server/options.h"

#include "server/validation.h"

#include <QUrl>

namespace ox8cloud {

namespace {

bool takeNumber(const QString &text, qint64 min, qint64 max, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// "8M", "512K", "1048576".
bool takeSize(const QString &text, qint64 *out)
{
    QString t = text.trimmed().toUpper();
    qint64 factor = 1;
    if (t.endsWith(QLatin1Char('K')))
        factor = 1024;
    else if (t.endsWith(QLatin1Char('M')))
        factor = 1024 * 1024;
    else if (t.endsWith(QLatin1Char('G')))
        factor = 1024 * 1024 * 1024;
    if (factor != 1)
        t.chop(1);
    qint64 v = 0;
    if (!takeNumber(t, 1, (qint64(1) << 40) / factor, &v))
        return false;
    *out = v * factor;
    return true;
}

} // namespace

QString usageText()
{
    return QStringLiteral(
        "Usage: ox8cloud --data DIR [options]                 serve the account, cloud and version API\n"
        "       ox8cloud --data DIR publish-firmware MODEL VERSION FILE [--date DATE]\n"
        "       ox8cloud --data DIR publish-software PRODUCT VERSION [FILE] [--url URL] [--date DATE]\n"
        "       ox8cloud --data DIR versions\n"
        "\n"
        "Options:\n"
        "  --data DIR             data folder (database, archives, packages, outbox, analytics); required\n"
        "  --listen HOST:PORT     address to listen on (default 127.0.0.1:8080; port 0 picks a free one)\n"
        "  --database URL         postgresql://user:password@host:port/dbname[?host=/socket/dir&sslmode=...]\n"
        "                         (default: SQLite file ox8cloud.sqlite in the data folder)\n"
        "  --tls-cert FILE        PEM certificate: serve HTTPS (with --tls-key)\n"
        "  --tls-key FILE         PEM private key of the certificate\n"
        "  --public-url URL       base of the download URLs in answers, e.g. https://cloud.example.org\n"
        "                         (default: from the Host header of each request)\n"
        "  --mail-command CMD     program fed each recovery mail on standard input, e.g. \"/usr/sbin/sendmail -t\"\n"
        "                         (split at spaces, \"double quotes\" group words, no shell); without it,\n"
        "                         or when it fails, mails are files in DIR/outbox\n"
        "  --archive-limit SIZE   largest archive one upload may hold (default 8M)\n"
        "  --user-quota SIZE      space for the stored archives of one account (default 32M)\n"
        "  --session-days N       days a login stays valid (default 30)\n"
        "  --threads N            worker threads, one per open connection (default 64)\n"
        "  --login-failures N     wrong passwords per account within the window before a lock-out (default 5)\n"
        "  --login-window SEC     the window of --login-failures (default 60)\n"
        "  --fail-delay-ms MS     delay of every wrong-password answer (default 1000)\n"
        "  --keep-alive SEC       how long an idle connection is kept open (default 2)\n"
        "  --access-log           log every request on standard error\n"
        "  --test-mode            loopback only: /test/ helpers (clock, collected hits, error pages)\n"
        "  --date DATE            publish: the versionDate text (default: today, yyyy-MM-dd)\n"
        "  --url URL              publish-software: download URL of the installer, instead of a FILE\n"
        "  -h, --help             this text\n"
        "\n"
        "Stops cleanly on SIGTERM or SIGINT. Exit codes: 0 done, 1 failure, 2 bad arguments.\n");
}

bool parseOptions(const QStringList &arguments, Options *options, bool *help, QString *error)
{
    Options o;
    *help = false;
    QStringList positional;
    const QStringList valued = {
        QStringLiteral("--data"), QStringLiteral("--listen"), QStringLiteral("--database"),
        QStringLiteral("--tls-cert"), QStringLiteral("--tls-key"), QStringLiteral("--public-url"),
        QStringLiteral("--mail-command"), QStringLiteral("--archive-limit"), QStringLiteral("--user-quota"),
        QStringLiteral("--session-days"), QStringLiteral("--threads"), QStringLiteral("--login-failures"),
        QStringLiteral("--login-window"), QStringLiteral("--fail-delay-ms"), QStringLiteral("--keep-alive"),
        QStringLiteral("--date"), QStringLiteral("--url")};

    for (int i = 0; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        QString value;
        bool hasValue = false;
        if (arg.startsWith(QStringLiteral("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.mid(arg.indexOf(QLatin1Char('=')) + 1);
            arg = arg.left(arg.indexOf(QLatin1Char('=')));
            hasValue = true;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            *help = true;
            return true;
        }
        if (arg == QLatin1String("--test-mode")) {
            o.testMode = true;
            continue;
        }
        if (arg == QLatin1String("--access-log")) {
            o.accessLog = true;
            continue;
        }
        if (valued.contains(arg)) {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    *error = QStringLiteral("%1 needs a value").arg(arg);
                    return false;
                }
                value = arguments.at(++i);
            }
            qint64 n = 0;
            if (arg == QLatin1String("--data")) {
                o.dataDir = value;
            } else if (arg == QLatin1String("--listen")) {
                if (!parseListenAddress(value, &o.listenHost, &o.listenPort)) {
                    *error = QStringLiteral("--listen takes HOST:PORT, for example 127.0.0.1:8080");
                    return false;
                }
            } else if (arg == QLatin1String("--database")) {
                o.database = value;
            } else if (arg == QLatin1String("--tls-cert")) {
                o.tlsCertificate = value;
            } else if (arg == QLatin1String("--tls-key")) {
                o.tlsKey = value;
            } else if (arg == QLatin1String("--public-url")) {
                const QUrl url(value, QUrl::StrictMode);
                if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
                    || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) {
                    *error = QStringLiteral("--public-url takes an http(s) URL such as https://cloud.example.org");
                    return false;
                }
                o.publicUrl = value.endsWith(QLatin1Char('/')) ? value.left(value.size() - 1) : value;
            } else if (arg == QLatin1String("--mail-command")) {
                o.mailCommand = value;
            } else if (arg == QLatin1String("--archive-limit") || arg == QLatin1String("--user-quota")) {
                if (!takeSize(value, &n)) {
                    *error = QStringLiteral("%1 takes a size such as 8M").arg(arg);
                    return false;
                }
                (arg == QLatin1String("--archive-limit") ? o.archiveLimit : o.userQuota) = n;
            } else if (arg == QLatin1String("--session-days")) {
                if (!takeNumber(value, 1, 3650, &n)) {
                    *error = QStringLiteral("--session-days takes 1..3650");
                    return false;
                }
                o.sessionDays = int(n);
            } else if (arg == QLatin1String("--threads")) {
                if (!takeNumber(value, 2, 512, &n)) {
                    *error = QStringLiteral("--threads takes 2..512");
                    return false;
                }
                o.threads = int(n);
            } else if (arg == QLatin1String("--login-failures")) {
                if (!takeNumber(value, 1, 1000, &n)) {
                    *error = QStringLiteral("--login-failures takes 1..1000");
                    return false;
                }
                o.loginFailures = int(n);
            } else if (arg == QLatin1String("--login-window")) {
                if (!takeNumber(value, 1, 86400, &n)) {
                    *error = QStringLiteral("--login-window takes 1..86400 seconds");
                    return false;
                }
                o.loginWindowSeconds = int(n);
            } else if (arg == QLatin1String("--fail-delay-ms")) {
                if (!takeNumber(value, 0, 10000, &n)) {
                    *error = QStringLiteral("--fail-delay-ms takes 0..10000");
                    return false;
                }
                o.failDelayMs = int(n);
            } else if (arg == QLatin1String("--keep-alive")) {
                if (!takeNumber(value, 1, 300, &n)) {
                    *error = QStringLiteral("--keep-alive takes 1..300 seconds");
                    return false;
                }
                o.keepAliveSeconds = int(n);
            } else if (arg == QLatin1String("--date")) {
                o.date = value;
            } else if (arg == QLatin1String("--url")) {
                o.url = value;
            }
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
        positional << arguments.at(i);
    }

    if (o.dataDir.isEmpty()) {
        *error = QStringLiteral("--data DIR is required");
        return false;
    }
    if (o.tlsCertificate.isEmpty() != o.tlsKey.isEmpty()) {
        *error = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    if (o.testMode && !isLoopbackHost(o.listenHost)) {
        *error = QStringLiteral("--test-mode is only allowed on a loopback address");
        return false;
    }
    if (!positional.isEmpty()) {
        o.command = positional.takeFirst();
        o.commandArguments = positional;
    }
    const QStringList commands = {QStringLiteral("serve"), QStringLiteral("publish-firmware"),
                                  QStringLiteral("publish-software"), QStringLiteral("versions")};
    if (!commands.contains(o.command)) {
        *error = QStringLiteral("unknown command %1").arg(o.command);
        return false;
    }
    const int count = o.commandArguments.size();
    const bool countOk = (o.command == QLatin1String("serve") && count == 0)
        || (o.command == QLatin1String("versions") && count == 0)
        || (o.command == QLatin1String("publish-firmware") && count == 3)
        || (o.command == QLatin1String("publish-software") && (count == 2 || count == 3));
    if (!countOk) {
        *error = QStringLiteral("wrong number of arguments for %1").arg(o.command);
        return false;
    }
    if (o.command == QLatin1String("publish-software") && count == 3 && !o.url.isEmpty()) {
        *error = QStringLiteral("publish-software takes a FILE or --url, not both");
        return false;
    }
    *options = o;
    return true;
}

} // namespace ox8cloud
