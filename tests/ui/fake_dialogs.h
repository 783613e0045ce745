#pragma once

#include "ui/dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace tarvo
{

// Answers the window's dialogs from scripts and records what was asked; nothing blocks.
// An exhausted script answers as if the user cancelled.
class FakeDialogs : public Dialogs
{
public:
    struct Call {
        QString kind; // "openFiles", "chooseFolder", "openFile", "information", ...
        QString title;
        QString startFolder;
        QString filter = {}; // an open-file dialog's file types
    };

    QList<Call> calls;
    QList<QStringList> fileAnswers;
    QStringList folderAnswers;
    QStringList openFileAnswers;
    QList<bool> questionAnswers;
    QList<int> choiceAnswers;      // the index of the answer; exhausted: the last one (cancel)
    QList<bool> openFolderAnswers; // "Открыть папку" pressed on a result
    QStringList messages;
    QStringList openedFolders;
    ResultBox lastResult;
    // Runs while the question is "shown", as events do under a real modal box.
    std::function<void()> whileAsking;

    QStringList openFiles(QWidget*, const QString& title, const QString& startFolder) override
    {
        calls.append({QStringLiteral("openFiles"), title, startFolder});
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    }
    QString chooseFolder(QWidget*, const QString& title, const QString& startFolder) override
    {
        calls.append({QStringLiteral("chooseFolder"), title, startFolder});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    QString openFile(QWidget*, const QString& title, const QString& startFolder,
                     const QString& filter) override
    {
        calls.append({QStringLiteral("openFile"), title, startFolder, filter});
        return openFileAnswers.isEmpty() ? QString() : openFileAnswers.takeFirst();
    }
    void information(QWidget*, const QString& text) override
    {
        calls.append({QStringLiteral("information"), text, QString()});
        messages.append(text);
    }
    void failure(QWidget*, const QString& text, const QString& details) override
    {
        calls.append({QStringLiteral("failure"), text, details});
        messages.append(text);
    }
    // Each message's first line: a job's own words, before what it made.
    QStringList firstLines() const
    {
        QStringList lines;
        for (const QString& message : messages)
            lines << message.section(QLatin1Char('\n'), 0, 0);
        return lines;
    }
    // Recorded as the information or failure box it replaces.
    bool result(QWidget*, const ResultBox& box) override
    {
        calls.append({box.failure ? QStringLiteral("failure") : QStringLiteral("information"),
                      box.text, box.details});
        messages.append(box.text);
        lastResult = box;
        return openFolderAnswers.isEmpty() ? false : openFolderAnswers.takeFirst();
    }
    // The shops run's table, as it would be shown.
    QList<ShopsBox> shopsResults;
    void shopsResult(QWidget*, const ShopsBox& box) override
    {
        calls.append({QStringLiteral("shopsResult"), box.text, box.details});
        shopsResults.append(box);
    }
    // "Период показа…": each call takes the next answer; none left is a cancel.
    QList<std::optional<Campaign>> campaignAnswers;
    std::optional<Campaign> campaignPeriod(QWidget*, const QString& file,
                                           const Campaign& current) override
    {
        calls.append({QStringLiteral("campaignPeriod"), file, campaignField(current)});
        return campaignAnswers.isEmpty() ? std::nullopt : campaignAnswers.takeFirst();
    }
    void openFolder(QWidget*, const QString& folder) override
    {
        calls.append({QStringLiteral("openFolder"), folder, QString()});
        openedFolders.append(folder);
    }
    int choose(QWidget*, const QString& text, const QString& details,
               const QStringList& answers) override
    {
        calls.append({QStringLiteral("choose"), text, details});
        choiceTexts << answers;
        return choiceAnswers.isEmpty() ? int(answers.size()) - 1 : choiceAnswers.takeFirst();
    }
    QList<QStringList> choiceTexts; // the answers each choice offered
    bool question(QWidget*, const QString& text) override
    {
        calls.append({QStringLiteral("question"), text, QString()});
        if (whileAsking)
            whileAsking();
        return questionAnswers.isEmpty() ? false : questionAnswers.takeFirst();
    }
};

} // namespace tarvo
