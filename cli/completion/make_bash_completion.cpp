// Build-time tool: writes tarvo-cli's bash completion from the job table and the grammar
// tarvo-cli reads, so the two never drift apart. Usage: make-bash-completion TEMPLATE OUTPUT
#include "cli/completion/bash_completion.h"
#include "jobs/job_table.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: make-bash-completion TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    QFile templateFile(QString::fromLocal8Bit(argv[1]));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-bash-completion: cannot read %s\n", argv[1]);
        return 1;
    }
    QString error;
    const QString script = tarvo::bashCompletion(QString::fromUtf8(templateFile.readAll()),
                                                 tarvo::jobTable(), tarvo::cliGrammar(), &error);
    if (script.isEmpty()) {
        std::fprintf(stderr, "make-bash-completion: %s\n", error.toUtf8().constData());
        return 1;
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(script.toUtf8()) < 0 ||
        !output.commit()) {
        std::fprintf(stderr, "make-bash-completion: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
