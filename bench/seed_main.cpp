// seed_subjects FOLDER N: creates (or opens) the databases of a data folder and adds N subjects.
#include "database.h"
#include "seed.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: seed_subjects FOLDER N\n");
        return 2;
    }
    QString error;
    if (!darvel::store::openDatabase(darvel::store::Db::Main, argv[1], &error)
        || !seedSubjects(atoi(argv[2]), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
