#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Makes keys and certificates with the `openssl` command in a temporary directory.
class OpensslTool
{
public:
    OpensslTool();

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray read(const QString &name) const;

    // Runs openssl with the arguments in the temporary directory; fails the current test on a non-zero exit.
    bool run(const QStringList &arguments, const QByteArray &input = QByteArray()) const;

    // Writes <name>.key (PKCS#8, encrypted when a passphrase is given) and <name>.pem (self-signed).
    // keyKind: "rsa:2048", "ec:P-256" and the like.
    bool makeSelfSigned(const QString &name, const QString &keyKind, const QByteArray &passphrase = QByteArray());
    // Writes <name>.pem as a leaf signed by a new CA, followed by that CA: a chain file, plus <name>.key.
    bool makeChain(const QString &name);

private:
    QTemporaryDir m_dir;
};
