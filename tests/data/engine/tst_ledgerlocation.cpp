#include "data/engine/LedgerLocation.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Where the book is: --ledger's text or the computer's setting file, taken apart into the fields
// that Qt SQL's QPSQL connection takes.
class TestLedgerLocation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serverUris_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("shown");
        QTest::newRow("socket folder")
            << "postgresql:///book?host=/run/postgresql&user=anna" << "/run/postgresql" << -1
            << "book" << "anna" << "connect_timeout=10"
            << "postgresql://anna@/book?host=/run/postgresql";
        QTest::newRow("host and port")
            << "postgresql://anna@study.local:5433/book" << "study.local" << 5433 << "book"
            << "anna" << "connect_timeout=10" << "postgresql://anna@study.local:5433/book";
        QTest::newRow("port in the query")
            << "postgres:///book?host=/tmp/s&port=5444" << "/tmp/s" << 5444 << "book" << ""
            << "connect_timeout=10" << "postgresql://:5444/book?host=/tmp/s";
        QTest::newRow("sslmode and a timeout of its own")
            << "postgresql://study/book?sslmode=require&connect_timeout=3" << "study" << -1
            << "book" << "" << "sslmode=require;connect_timeout=3" << "postgresql://study/book";
        QTest::newRow("percent-encoded")
            << "postgresql://%E5%AE%B6@/%E8%B4%A6%E6%9C%AC?host=/tmp/a%20b" << "/tmp/a b" << -1
            << "账本" << "家" << "connect_timeout=10" << "postgresql://家@/账本?host=/tmp/a b";
        QTest::newRow("password never shown")
            << "postgresql://anna:s3cret@study/book" << "study" << -1 << "book" << "anna"
            << "connect_timeout=10" << "postgresql://anna@study/book";
    }
    void serverUris() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, options);
        QFETCH(QString, shown);
        const TLedgerLocation location = TLedgerLocation::Parse(text);
        QVERIFY(location.IsServer());
        QCOMPARE(location.Host(), host);
        QCOMPARE(location.Port(), port);
        QCOMPARE(location.Database(), database);
        QCOMPARE(location.User(), user);
        QCOMPARE(location.Options(), options);
        QCOMPARE(location.Shown(), shown);
        QCOMPARE(location.DriverName(), QString("QPSQL"));
    }

    void aPathIsAFile() {
        const TLedgerLocation location = TLedgerLocation::Parse(" /home/anna/账本.mdb ");
        QVERIFY(!location.IsServer());
        QCOMPARE(location.FilePath(), QString("/home/anna/账本.mdb"));
        QCOMPARE(location.DriverName(), QString("QSQLITE"));
    }

    void badUrisAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << "  " << "没有给出账本的位置";
        QTest::newRow("no database") << "postgresql://study" << "没有给出数据库的名称";
        QTest::newRow("port not a number") << "postgresql:///book?port=abc" << "不是有效的端口号";
        QTest::newRow("port out of range") << "postgresql:///book?port=70000" << "不是有效的端口号";
        QTest::newRow("option with a space")
            << "postgresql:///book?options=-c%20x" << "参数“options=-c x”不能使用";
        QTest::newRow("not a URI") << "postgresql://st udy/book" << "不能使用";
    }
    void badUrisAreRefused() {
        QFETCH(QString, text);
        QFETCH(QString, why);
        try {
            TLedgerLocation::Parse(text);
            QFAIL("accepted");
        } catch (const EArgumentError& error) {
            QVERIFY2(error.Message.contains(why), qPrintable(error.Message));
        }
    }

    // A refused URI is named in the message, its password never (nor in QUrl's own text).
    void aRefusalNeverShowsThePassword_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("password in the user part")
            << "postgresql://anna:s3cret@/book?host=/tmp/s&port=abc";
        QTest::newRow("password in the query") << "postgresql:///?host=/tmp/s&password=s3cret";
        QTest::newRow("password with no database") << "postgresql://anna:s3cret@study";
        QTest::newRow("not a URI") << "postgresql://anna:s3cret@st udy/book";
    }
    void aRefusalNeverShowsThePassword() {
        QFETCH(QString, text);
        try {
            TLedgerLocation::Parse(text);
            QFAIL("accepted");
        } catch (const EArgumentError& error) {
            QVERIFY2(error.Message.contains(QStringLiteral("不能使用")) &&
                         !error.Message.contains(QStringLiteral("s3cret")),
                     qPrintable(error.Message));
        }
    }

    // The setting file Ledger.uri in the ledger folder: its first line that is not a comment.
    void settingFile_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no file") << QByteArray() << false << "";
        QTest::newRow("only comments") << QByteArray("# a server later\n\n") << false << "";
        QTest::newRow("comment, then the server")
            << QByteArray("# the family's book\n  postgresql:///book?host=/run/pg  \n") << true << "";
        QTest::newRow("a bad URI") << QByteArray("postgresql://study\n") << false
                                   << "中的账本位置“postgresql://study”不能使用";
    }
    void settingFile() {
        QFETCH(QByteArray, content);
        QFETCH(bool, server);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        if (!content.isEmpty()) {
            QFile file(QDir(dir.path()).filePath(TLedgerLocation::SettingFileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        try {
            const TLedgerLocation location =
                TLedgerLocation::FromSetting(dir.path(), TLedgerLocation::DefaultFile);
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(location.IsServer(), server);
            if (server) QCOMPARE(location.Host(), QString("/run/pg"));
            else QCOMPARE(location.FilePath(), TLedgerLocation::DefaultFile);
        } catch (const EArgumentError& error) {
            QVERIFY2(!refusal.isEmpty() && error.Message.contains(refusal) &&
                         error.Message.contains(TLedgerLocation::SettingFileName),
                     qPrintable(error.Message));
        }
    }
};

QTEST_GUILESS_MAIN(TestLedgerLocation)
#include "tst_ledgerlocation.moc"
