// tarvo-cli's bash completion as bash runs it: the script made at build time is sourced,
// COMP_WORDS/COMP_CWORD are set as readline would set them, and COMPREPLY is read back.
#include "cli/cli_grammar.h"
#include "jobs/job_table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// The words after "tarvo-cli"; the last one is the word being completed.
const char* const CompleteScript = R"(
source "$1" || exit 3
shift
COMP_WORDS=(tarvo-cli "$@")
COMP_CWORD=$#
complete -p tarvo-cli >/dev/null || exit 4
_tarvo_cli tarvo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

} // namespace

// Every check starts a new bash inside m_folder, so the file names it can offer are known
// beforehand. completions() compares with lists written out by hand, which need an edit when an
// option is added; followsTheJobTable() builds its lists from the tables and follows them by
// itself.
class TestBashCompletion : public QObject
{
    Q_OBJECT
    QTemporaryDir m_folder;

    // The completions, sorted and joined with "|"; "!" and bash's complaint on failure.
    QString complete(const QStringList& words) const
    {
        QProcess bash;
        bash.setWorkingDirectory(m_folder.path());
        // With -c, the argument after the script becomes $0, hence the second "bash". The
        // completion file is $1, and after the shift only the words are left. For "join",
        // "--level" and "" COMP_CWORD is 3, the index of the last word, since tarvo-cli itself is
        // word 0.
        bash.start("bash", QStringList{"--norc", "--noprofile", "-c", CompleteScript, "bash",
                                       TARVO_BASH_COMPLETION} +
                               words);
        // The script exits with 3 when the completion file cannot be sourced and with 4 when it
        // registers nothing for tarvo-cli. The "!" keeps such a failure from passing for an empty
        // list of completions.
        if (!bash.waitForFinished(-1) || bash.exitStatus() != QProcess::NormalExit ||
            bash.exitCode() != 0)
            return "!" + QString::fromUtf8(bash.readAllStandardError());
        // For an empty COMPREPLY printf still prints one line break; skipping empty parts turns
        // that into "".
        QStringList replies =
            QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Sorts as text, which sets the order of the expected lists: dashes before digits and
        // letters, and "0|180|270|90" for the angles.
        replies.sort();
        return replies.join('|');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir folder(m_folder.path());
        // The space shows whether a name stays one completion, the leading dashes whether a file
        // can be told from an option, and the folder below whether an option for folders leaves
        // the files out.
        for (const char* name : {"a.mp3", "b.wav", "my song.mp3", "--odd.mp3"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(folder.mkdir("sub"));
    }

    void completions_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("expected");
        const QString files = "--odd.mp3|a.mp3|b.wav|my song.mp3|sub";
        QTest::newRow("command prefix") << QStringList{"jo"} << "join|join-mp4";
        QTest::newRow("a command that is no job") << QStringList{"ca"} << "cache";
        QTest::newRow("before a command") << QStringList{"--"} << "--help|--version";
        // The pieces of the expected text are joined by the compiler: "--" and "level" make one
        // option, as do "--no-" and "cache".
        QTest::newRow("options of its own command only")
            << QStringList{"jingle", "--"}
            << "--ad-lufs|--ceiling|--cut-inner-silence|--help|--jingle|--jobs|--keep-existing|--"
               "level|--loudness|--no-"
               "cache|--out-dir|--trim-silence";
        QTest::newRow("--level") << QStringList{"join", "--level", ""} << "lufs|mp3gain";
        QTest::newRow("--no-cache") << QStringList{"rotation", "--no"} << "--no-cache";
        QTest::newRow("options of cache") << QStringList{"cache", "--"} << "--clear|--size";
        // An empty result, although the folder has files to offer.
        QTest::newRow("cache takes no files") << QStringList{"cache", ""} << "";
        QTest::newRow("nor --jobs") << QStringList{"cache", "--j"} << "";
        QTest::newRow("option prefix") << QStringList{"rotation", "--p"} << "--plan";
        QTest::newRow("--to") << QStringList{"convert", "--to", ""} << "mp3|mp4";
        // readline counts "=" as a word of its own, so "--to=mp" reaches the function as "--to",
        // "=" and "mp".
        QTest::newRow("--to=, split at =")
            << QStringList{"convert", "--to", "=", "mp"} << "mp3|mp4";
        QTest::newRow("--rotate") << QStringList{"join-mp4", "--rotate", "1"} << "180";
        QTest::newRow("--rotate of convert")
            << QStringList{"convert", "--rotate", ""} << "0|180|270|90";
        QTest::newRow("--out-dir takes folders") << QStringList{"join", "--out-dir", ""} << "sub";
        QTest::newRow("--jingle takes a file") << QStringList{"jingle", "--jingle", ""} << files;
        QTest::newRow("--music takes a file")
            << QStringList{"rotation", "--music", "my"} << "my song.mp3";
        QTest::newRow("nothing for a number") << QStringList{"join", "--pause", ""} << "";
        QTest::newRow("nothing for --jobs") << QStringList{"convert", "--jobs", ""} << "";
        QTest::newRow("files after a value") << QStringList{"join", "--pause", "2", ""} << files;
        QTest::newRow("files after a flag") << QStringList{"rotation", "--loose", ""} << files;
        // The word "--" would otherwise call up options; here it is the beginning of a file name,
        // and one file matches.
        QTest::newRow("after -- a dash is a file name")
            << QStringList{"join", "--", "a.mp3", "--"} << "--odd.mp3";
    }

    void completions()
    {
        QFETCH(QStringList, words);
        QTEST(complete(words), "expected");
    }

    // The script is made from the job table and the grammar: every command with exactly
    // its options.
    void followsTheJobTable()
    {
        const CliGrammar& grammar = cliGrammar();
        QStringList commands;
        for (const JobDefinition& job : jobTable()) {
            commands << job.command;
            QStringList options;
            // These options are shared by all jobs; the loop after this one adds the job's own.
            for (const CliOption& option : grammar.jobOptions)
                options << "--" + option.name;
            for (const JobOption& option : job.options)
                options << "--" + option.name;
            options.sort();
            // The whole joined list is compared, so a missing option fails just as an extra one
            // does.
            QCOMPARE(complete({job.command, "--"}), options.join('|'));
        }
        // Commands that are no jobs get their own options alone, without the shared ones of the
        // jobs.
        for (const CliCommand& command : grammar.commands) {
            commands << command.name;
            QStringList options;
            for (const CliOption& option : command.options)
                options << "--" + option.name;
            options.sort();
            QCOMPARE(complete({command.name, "--"}), options.join('|'));
        }
        commands.sort();
        // For an empty first word both kinds of command are offered, and neither options nor
        // files.
        QCOMPARE(complete({""}), commands.join('|'));
        QStringList programOptions;
        for (const CliOption& option : grammar.programOptions)
            programOptions << "--" + option.name;
        programOptions.sort();
        QCOMPARE(complete({"-"}), programOptions.join('|'));
    }
};

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestBashCompletion)
#include "tst_bash_completion.moc"
