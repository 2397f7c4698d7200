/*
 * Produces key and certificate files for tests by running the openssl command. makeSelfSigned and
 * makeChain are sequences of run calls in which later steps read files that earlier ones wrote, so
 * they stop at the first failure. run works inside the temporary directory, which is why bare file
 * names in the arguments match what path() returns.
 */
#include "openssl_tool.h"

#include "test_timing.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

OpensslTool::OpensslTool() = default;

// A file that cannot be opened gives an empty array and records no failure, just as an empty file
// would.
QByteArray OpensslTool::read(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool OpensslTool::run(const QStringList &arguments, const QByteArray &input) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(waitCeilingMs(30000))) {
        ADD_FAILURE() << "openssl does not start";
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(waitCeilingMs(60000))) {
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << " does not finish";
        process.kill();
        // kill() does not wait for the end; this second wait lets the process go before its
        // QProcess is destroyed.
        process.waitForFinished(waitCeilingMs(30000));
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(' ').toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

bool OpensslTool::makeSelfSigned(const QString &name, const QString &keyKind, const QByteArray &passphrase)
{
    // keyKind needs both parts: "rsa:2048" becomes algorithm RSA with rsa_keygen_bits:2048, and
    // "ec:P-256" becomes EC with ec_paramgen_curve:P-256.
    const QStringList kind = keyKind.split(QLatin1Char(':'));
    QStringList genpkey = {"genpkey", "-algorithm", kind.at(0).toUpper()};
    if (kind.at(0) == QLatin1String("rsa"))
        genpkey << "-pkeyopt" << "rsa_keygen_bits:" + kind.at(1);
    else
        genpkey << "-pkeyopt" << "ec_paramgen_curve:" + kind.at(1);
    // The clear key stays on disk beside the final one, so that signing below, and by makeChain
    // for its CA, needs no passphrase.
    genpkey << "-out" << name + ".plain.key";
    if (!run(genpkey))
        return false;
    QStringList pkcs8 = {"pkcs8", "-topk8", "-in", name + ".plain.key", "-out", name + ".key"};
    if (passphrase.isEmpty())
        pkcs8 << "-nocrypt";
    else
        pkcs8 << "-v2" << "aes-256-cbc" << "-passout" << "pass:" + QString::fromUtf8(passphrase);
    if (!run(pkcs8))
        return false;
    return run({"req", "-x509", "-new", "-key", name + ".plain.key", "-subj", "/CN=" + name, "-days", "30", "-out",
                name + ".pem"});
}

bool OpensslTool::makeChain(const QString &name)
{
    // For the name "leaf" the CA's files are leaf-ca.pem and leaf-ca.plain.key.
    const QString ca = name + "-ca";
    if (!makeSelfSigned(ca, QStringLiteral("ec:P-256")))
        return false;
    if (!run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
              name + ".key", "-subj", "/CN=" + name, "-out", name + ".csr"}))
        return false;
    // The leaf gets a file of its own first, so a test can compare it apart from the chain.
    if (!run({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".plain.key",
              "-set_serial", "7", "-days", "30", "-out", name + ".leaf.pem"}))
        return false;
    QFile chain(path(name + ".pem"));
    if (!chain.open(QIODevice::WriteOnly))
        return false;
    // The leaf goes first and its issuer after it, the order in which TLS sends a chain.
    chain.write(read(name + ".leaf.pem"));
    chain.write(read(ca + ".pem"));
    return true;
}
