#pragma once

#include <QString>

namespace darvel::store {

// The data folder: the working folder the programs run in. Each program chooses it at
// start (chooseDataFolder) and makes it its working folder, so every path resolves from
// it and the companion programs, started there, agree.
QString dataFolder();

enum class DataFolderSource { CommandLine, Environment, WorkingFolder, Standard };

struct DataFolderChoice {
    QString path; // absolute, cleaned
    DataFolderSource source = DataFolderSource::Standard;
};

// The rule, without looking at the machine: --data, else DARVEL_DATA, else the working
// folder when it already holds the main database (a folder that worked before goes on
// working), else the standard per-user folder. Relative folders count from the working folder.
DataFolderChoice chooseDataFolder(const QString& fromCommandLine, const QString& fromEnvironment,
                                  const QString& workingFolder, const QString& standardFolder);
// The same rule on this process: its environment, working folder and the per-user
// location (~/.local/share/Darvel on Linux, %LOCALAPPDATA%\Darvel on Windows).
DataFolderChoice resolveDataFolder(const QString& fromCommandLine);
QString standardDataFolder();

// Creates the folder and each missing parent as private (0700, whatever the umask);
// folders that exist keep the permissions the user gave them.
bool makePrivateFolder(const QString& path);
// Creates an empty file readable and writable by its owner only (0600, whatever the
// umask). Fails when the file exists.
bool createPrivateFile(const QString& path, QString* error);

// Creates the data folder when missing, privately. On failure nothing is created
// elsewhere and the error names the folder and what to do.
bool prepareDataFolder(const QString& dir, QString* error);

// Checks that the data folder can be written, creating nothing but a probe file it removes.
bool dataFolderWritable(const QString& dir, QString* error);

// Checks that the prepared data folder can be written and makes it the working folder.
bool enterDataFolder(const QString& dir, QString* error);

// Chooses, prepares and enters the data folder in one step (the companion programs,
// which share the folder with a running Darvel and take no lock).
bool chooseAndEnterDataFolder(const QString& fromCommandLine, QString* error);

// The message for a data folder that cannot be used, naming it and what to do.
QString dataFolderMessage(const QString& dir);

} // namespace darvel::store
