#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/rotation/chain/shops_file.h"
#include "settings/app_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// How one shop's rotation went.
struct ShopResult {
    QString shop;
    QString folder;          // the shop's `out`
    int entries = 0;         // numbered files made
    double loopSeconds = -1; // their play time; -1 when not known
    bool built = false;
    QString result; // "собрано", or why not
    // Every notice of its build: what its plan leaves out or repeats, commercials off for
    // the day, an artist gap not met, a campaign that changes within the week.
    QStringList remarks;
    // The airplay report of the rotation in its folder (the chain's report reads its
    // figures); empty when none is there to read.
    QString airplayCsv;
};

// The rotation request of a shop: its folders given as their files, each commercial's
// campaign beside it, its rule and hours, its name for the report's heading; `date` when
// given. Empty with `problem` set when a file or folder of it is not there.
JobRequest shopRequest(const Shop& shop, const QString& date, QString* problem);

// The shops one after another on the one context (so over the one cache): each in an
// empty temporary folder, a shop that fails not stopping the next. The report names every
// file made and each shop that failed; its note is the summary table.
JobReport runShops(const QList<Shop>& shops, const QString& date, const AppSettings& settings,
                   JobContext& context, QList<ShopResult>* results = nullptr);

// The summary: shop, entries, loop length, remarks counted, result, in aligned columns
// under a header; then each remark on a line of its own, named by its shop, so the table
// stays readable in a terminal.
QStringList shopsTable(const QList<ShopResult>& results);

// "Собрано магазинов: 4 из 5".
QString shopsBuiltText(const QList<ShopResult>& results);

// The window's table of the run: one part per shop.
QList<JobPart> shopParts(const QList<ShopResult>& results);

// "Магазин 2 из 5: Центр": what the status line says while a shop is built.
QString shopProgressText(int index, int count, const QString& shop);

inline const QString RotationsCommand = QStringLiteral("rotations");

// The rotation request of a shop as runShops builds it: shopRequest with what the section
// leaves out from `settings`.
JobRequest shopRotationRequest(const Shop& shop, const QString& date, const AppSettings& settings,
                               QString* problem);

// tarvo-cli's "rotations" and "Собрать для всех магазинов…" on "Архив": every shop of one
// shops file (the request's one file), built by runShops; what a shop leaves out comes from
// the request's settings. Then the chain's airplay report beside the shops file. A file that
// cannot be read or holds no shop refuses the job.
JobDefinition rotationsJob();

} // namespace tarvo
