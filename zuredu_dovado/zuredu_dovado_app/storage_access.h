#pragma once

// Who may read the storage folder: its owner, the account the server runs as, and nobody else. The company's files,
// its database and the administrator's first password lie there; a web server's, a backup agent's or a shell user's
// account on the same machine has no business in it. The process makes what it creates owner-only from its start
// (ownerOnlyFromNowOn); what an older version left readable to others is made so once at start
// (takeOthersAccess).

#include <QString>
#include <QStringList>

namespace StorageAccess {

// Everything the process creates from here on is readable and writable by its owner alone (umask 077). A file
// that must be readable to others says so itself when it is written.
void ownerOnlyFromNowOn();

struct Taken {
    int entries = 0; // files and folders whose group's and others' access was taken
    int failed = 0;  // such entries whose access could not be changed (another owner's, say)
};

// Takes group's and others' access from the folder and every folder and file in it, and logs one line with the
// counts when there was any to take. The folder is walked where it really lies when it is a link; inside, the
// links named in linkedFolders (the server's own folders, which an operator may have moved elsewhere) are walked
// where they lead to a folder of the server's own account, and every other symbolic link is neither followed nor
// changed but named in a WARNING.
Taken takeOthersAccess(const QString &folder, const QStringList &linkedFolders = {});

} // namespace StorageAccess
