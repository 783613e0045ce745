#pragma once

#include "jobs/engine/job_report.h"
#include "jobs/rotation/chain/campaign.h"

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tarvo
{

// The message that ends a job: what was made, how it went, and the way to its folder.
struct ResultBox {
    bool failure = false; // a warning rather than an information
    QString text;
    QString details;          // expandable: loudness per file, the tools' own words
    bool offerFolder = false; // show "Открыть папку"
};

// The end of a run over shops: its first line, one row per shop with the way to its
// folder, and the tools' own words.
struct ShopsBox {
    bool failure = false;
    QString text;
    QList<JobPart> shops;
    QString details;
};

// Every dialog and message box the window opens goes through here, so tests can answer
// them without a modal loop. Cancel gives an empty result.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual QStringList openFiles(QWidget* parent, const QString& title,
                                  const QString& startFolder) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title,
                                 const QString& startFolder) = 0;
    // One existing file, offered through `filter` ("Звуковые файлы (*.mp3 ...);;...").
    virtual QString openFile(QWidget* parent, const QString& title, const QString& startFolder,
                             const QString& filter) = 0;
    // A modal information box with a fixed text.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // A modal warning whose details (the tools' own words) can be expanded.
    virtual void failure(QWidget* parent, const QString& text, const QString& details) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& text) = 0;
    // A question with its own answers, the last one the cancel (also Escape); the index
    // of the answer chosen. `details` expand below the text. A seam that never asks
    // answers with the cancel.
    virtual int choose(QWidget* parent, const QString& text, const QString& details,
                       const QStringList& answers)
    {
        Q_UNUSED(parent);
        Q_UNUSED(text);
        Q_UNUSED(details);
        return int(answers.size()) - 1;
    }
    // A job's result; true when the user asked to open the output folder.
    virtual bool result(QWidget* parent, const ResultBox& box) = 0;
    // The shops run's result, its table with a button per shop that opens its folder
    // through openFolder. A seam that shows nothing takes it as read.
    virtual void shopsResult(QWidget* parent, const ShopsBox& box)
    {
        Q_UNUSED(parent);
        Q_UNUSED(box);
    }
    // Asks the desktop to show `folder` in its file manager.
    virtual void openFolder(QWidget* parent, const QString& folder) = 0;
    // "Период показа…" of the commercial `file`: from, until, weekdays; nothing when
    // cancelled.
    virtual std::optional<Campaign> campaignPeriod(QWidget* parent, const QString& file,
                                                   const Campaign& current) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs
{
public:
    QStringList openFiles(QWidget* parent, const QString& title,
                          const QString& startFolder) override;
    QString chooseFolder(QWidget* parent, const QString& title,
                         const QString& startFolder) override;
    QString openFile(QWidget* parent, const QString& title, const QString& startFolder,
                     const QString& filter) override;
    void information(QWidget* parent, const QString& text) override;
    void failure(QWidget* parent, const QString& text, const QString& details) override;
    bool question(QWidget* parent, const QString& text) override;
    int choose(QWidget* parent, const QString& text, const QString& details,
               const QStringList& answers) override;
    bool result(QWidget* parent, const ResultBox& box) override;
    void shopsResult(QWidget* parent, const ShopsBox& box) override;
    void openFolder(QWidget* parent, const QString& folder) override;
    std::optional<Campaign> campaignPeriod(QWidget* parent, const QString& file,
                                           const Campaign& current) override;
};

} // namespace tarvo
