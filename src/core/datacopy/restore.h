#pragma once

#include "encryptedbackup.h"

#include <QString>

#include <functional>

namespace darvel::datacopy {

// What a restore is doing, for a progress bar.
struct RestoreProgress {
    enum class Step { Preparing, Decrypting, Copying, Checking, Replacing, Server };
    Step step = Step::Preparing;
    qint64 done = 0;
    qint64 total = 0; // 0: how far it is cannot be told
};

// Called on the calling thread, about every 15 ms and once more at the end, while the
// restore's long steps run on a thread of their own: the window lets its events run and
// moves its bar there.
using RestoreWatch = std::function<void(const RestoreProgress&)>;

enum class RestoreFailure {
    None,
    Decrypt, // the password, or an encrypted file that does not open: decryptFailure says which
    Refused, // not a whole database of ours
    InUse,   // another program holds the database open
    Copy,    // reading, writing or replacing a file failed (a full disk among them)
    Server,  // the server did not take the records
};

struct RestoreResult {
    bool ok = false;
    RestoreFailure failure = RestoreFailure::None;
    DecryptFailure decryptFailure = DecryptFailure::None;
    QString error; // why, in Persian, with the system's own words after it where there are any
    // False when the main database did not open again: the program cannot go on without it.
    bool reopened = true;
    QString reopenError;
};

// Puts the records of a backup file (plain, or encrypted with the password given) in place
// of the main database, in the data folder's file or on the server where darvel.ini keeps
// the records. The caller lets go of every view of the main database first.
//
// In the data folder:
//  1. the store's connection is closed, and a connection of the restore's own holds the
//     database exclusively, so that nothing reads or writes it meanwhile; a journal a crash
//     left is rolled back by SQLite on the way, and one it ignores (not hot) is removed,
//     since it must never lie beside the restored file;
//  2. the backup is copied (or decrypted) beside the database under a temporary name and
//     flushed to the disk;
//  3. that copy, the very bytes that will become the database, is checked as a whole
//     database of our schema;
//  4. the current database is kept as the kept copy (a hard link), the copy is renamed over
//     it and the folder flushed;
//  5. the database is opened again.
// On a server, an encrypted backup is decrypted into the private database folder, checked,
// and its rows replace the server's in one transaction; the decrypted copy goes at the end.
//
// Steps 1 to 4 (and the server's decryption and check) run on a thread of their own; the
// store's connections are used only on the calling thread. On failure the database is as it
// was, open again, and no copy of the records is left.
RestoreResult restoreDatabase(const QString& source, const QString& password, const QString& dataDir,
                              const RestoreWatch& watch);

// Removes what a crash can leave of copies of the records: the copy a restore or backup
// writes beside its target ("….darvel-copy") in the database folder and in Back/, the
// decrypted copy of a restore on a server (DBDarvel/restore-*.tmp) and the plain copy of a
// server's encrypted backup. Called at start, once the data folder's lock is held.
void removeLeftovers(const QString& dataDir);

// The plain copy of a server's records that an encrypted backup of them is made from, in
// the data folder: "server-backup.tmp".
QString serverBackupCopyName();

} // namespace darvel::datacopy
