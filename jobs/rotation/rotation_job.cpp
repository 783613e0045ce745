/*
 * Turns a rotation request, from the command line or from the window, into work that can be run.
 * The job definition pairs options with defaults and text checks, and its prepare step fills one
 * set of build options. Prepare settles the date and campaigns first, then takes the window's
 * finished plan or has rulePlan make one from the music and commercials, since the later steps
 * need that plan. It ends in one of three ways: a refusal with its subject, a printed listing, or
 * a pipeline that builds the rotation later. The number checks and rotationStepOf are separate
 * readings of the same option texts.
 */
#include "jobs/common/loudness_check.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/chain/previous_rotation.h"
#include "jobs/rotation/rotation_defaults.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_rules.h"
#include "jobs/rotation/rotation_summary.h"
#include "jobs/rotation/rotation_track_facts.h"
#include "services/command_runner.h"
#include "services/tools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace tarvo
{

// Reads an unsigned decimal number and gives 0 for whatever it cannot use: empty text, a sign,
// letters, or a value beyond int. "007" gives 7, while "3000000000" is above 2147483647 and gives
// 0. A typed "0" gives the same result as bad text, so a caller that has to tell them apart must
// look at the text itself.
int rotationStepOf(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // toLongLong alone would accept a sign, so "+5" or "-5" has to be stopped here.
    if (!digits.match(text).hasMatch())
        return 0;
    bool number = false;
    const qlonglong step = text.toLongLong(&number);
    // The limit is tested before the cast, because a larger value would not survive the conversion
    // to int.
    return number && step <= std::numeric_limits<int>::max() ? int(step) : 0;
}

namespace
{

// A whole number from `least` to `most`, leading zeros allowed (007 is 7).
bool inBounds(const QString& text, int least, int most)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool number = false;
    const qlonglong value = text.toLongLong(&number);
    // `number` matters most where `least` is 0: twenty nines pass the digit pattern but overflow,
    // toLongLong then returns 0, and without the flag that 0 would count as a valid artist gap.
    return digits.match(text).hasMatch() && number && value >= least && value <= most;
}

} // namespace

QString rotationStepProblem(const QString& text)
{
    const QString bounds = QStringLiteral("(нужно целое число от 1 до %1)").arg(MaxRotationStep);
    // Empty text gets its own message, since the general one quotes what was typed and would have
    // nothing to show.
    if (text.isEmpty())
        return QStringLiteral("не указан шаг ротации ") + bounds;
    // Both arguments go into one arg call, so a "%2" inside the typed text stays as typed and is
    // not replaced by the bounds.
    return inBounds(text, 1, MaxRotationStep)
               ? QString()
               : QStringLiteral("неверный шаг ротации: %1 %2").arg(text, bounds);
}

QString rotationMinutesProblem(const QString& text)
{
    return inBounds(text, 1, MaxRotationMinutes)
               ? QString()
               : QStringLiteral("неверный интервал ротации: %1 (нужно целое число минут от 1 "
                                "до %2)")
                     .arg(text, QString::number(MaxRotationMinutes));
}

QString artistGapProblem(const QString& text)
{
    // Unlike the step and the minutes, 0 is accepted here: it turns the rule off.
    return inBounds(text, 0, MaxArtistGap)
               ? QString()
               : QStringLiteral("неверный интервал исполнителя: %1 (нужно целое число от 0 до "
                                "%2)")
                     .arg(text, QString::number(MaxArtistGap));
}

namespace
{

// --from, --until and --days: the last --ad's campaign.
JobOption campaignOption(const char* name, const QString& valueName, const QString& help,
                         CampaignPart part)
{
    JobOption option{QString::fromLatin1(name), valueName, help};
    // The qualifier edits the campaign entry of a commercial in place and reports trouble through
    // its return value, empty meaning accepted. `part` is captured by value because the function
    // runs long after campaignOption has returned.
    option.qualifier = {QStringLiteral("ad"), RotationCampaigns, QStringLiteral("||"),
                        [part](QString& entry, const QString& value) {
                            QString problem;
                            setCampaignPart(entry, part, value, &problem);
                            return problem;
                        }};
    return option;
}

// The campaigns of the request's commercials, one per --ad (none given: always).
bool requestCampaigns(const JobRequest& request, QList<Campaign>& campaigns, QString& problem)
{
    const QStringList fields = request.all(RotationCampaigns);
    // Order is kept, so a campaign's index is the index of its commercial. The first unreadable
    // field ends the reading with `problem` set and the earlier campaigns still in the list, so on
    // false the caller must not use the list.
    for (const QString& field : fields) {
        Campaign campaign;
        if (!campaignFromField(field, campaign, &problem))
            return false;
        campaigns << campaign;
    }
    return true;
}

// The plan by the request's rules, from --music and --ad; the track facts are read only
// when a rule needs them.
bool rulePlan(const JobRequest& request, const QDate& date, const QList<Campaign>& campaigns,
              RuledRotation& ruled, PreparedJob& prepared)
{
    // On true `ruled` holds a built plan. On false `prepared` carries the refusal, and the caller
    // returns it as it is.
    RotationInputs inputs;
    inputs.music = absolutePaths(request.all(QStringLiteral("music")));
    inputs.rolics = absolutePaths(request.all(QStringLiteral("ad")));
    inputs.campaigns = campaigns;
    RotationRules rules;
    // Anything but "music", an empty value included, starts with a commercial.
    rules.primaryRolic = request.value(QStringLiteral("start")) != QLatin1String("music");
    rules.date = date;
    const QString minutes = request.value(QStringLiteral("every-minutes"));
    const QString every = request.value(QStringLiteral("every"));
    // 0 minutes means the rule by minutes is off and the step in tracks counts.
    rules.minutes = minutes.isEmpty() ? 0 : rotationStepOf(minutes);
    rules.step = rotationStepOf(every);
    rules.artistGap = rotationStepOf(request.value(QStringLiteral("artist-gap")));
    // Text that was given but reads as 0, such as "0" or "abc", must be refused here. Otherwise it
    // would look like an option left out, and the plan would quietly go by tracks instead.
    if (!minutes.isEmpty() && rules.minutes < 1) {
        prepared.refusal = QStringLiteral("Неверный интервал ротации");
        prepared.subject = minutes;
        return false;
    }
    // Spacing by track count alone needs neither lengths nor artists, so such a plan is made
    // without running mediainfo.
    if (rules.minutes > 0 || rules.artistGap > 0) {
        ToolRunner runner;
        // Without mediainfo every length would read unknown and every artist missing.
        if (const QString missing = checkJobTool(Tool::Mediainfo, runner); !missing.isEmpty()) {
            prepared.refusal = missing;
            return false;
        }
        const TrackFacts facts = readTrackFacts(inputs.music, runner);
        inputs.musicSeconds = facts.seconds;
        inputs.musicArtists = facts.artists;
        // An unknown length, marked by a negative number, is fatal only for the rule by minutes;
        // with the artist gap alone the loop body never runs. The facts are read by the track's
        // index, so they must stay in the order of inputs.music.
        for (int track = 0; rules.minutes > 0 && track < inputs.music.size(); ++track) {
            if (facts.seconds.at(track) < 0) {
                prepared.refusal = QStringLiteral(
                    "Не удалось узнать длительность трека: без неё ролики по минутам не "
                    "расставить");
                prepared.subject = inputs.music.at(track);
                return false;
            }
        }
    }
    ruled = ruleRotation(inputs, rules);
    if (!ruled.built) {
        prepared.refusal =
            ruled.problem.isEmpty() ? QStringLiteral("Неверный шаг ротации") : ruled.problem;
        // Indexing the first character needs a text that is not empty, which the fallback message
        // above guarantees.
        prepared.refusal[0] = prepared.refusal[0].toUpper();
        // The subject is the value of the rule that was in force: the minutes when they are on,
        // else the step in tracks.
        prepared.subject = rules.minutes > 0 ? minutes : every;
        return false;
    }
    return true;
}

} // namespace

JobDefinition rotationJob()
{
    JobDefinition job;
    job.command = QStringLiteral("rotation");
    job.caption = RotationCaption;
    job.summary = QStringLiteral(
        "чередовать музыку и ролики: пронумерованные выровненные MP3 в ZIP или папку");
    // Music and commercials arrive through options of their own, so a request without plain files
    // is normal. The window does send files, together with their marks.
    job.needsFiles = false;
    // The largest step, minutes and gap are enforced by the check functions named in this table.
    // rulePlan reads the same texts with rotationStepOf, which knows no limit but that of int, so
    // a changed bound belongs in the checks.
    job.options = {
        {QStringLiteral("music"), QStringLiteral("ФАЙЛ"),
         QStringLiteral("файл музыки; повторяется, порядок сохраняется"), true},
        {QStringLiteral("ad"), QStringLiteral("ФАЙЛ"),
         QStringLiteral("файл ролика; повторяется, порядок сохраняется"), true},
        {QStringLiteral("every"), QStringLiteral("N"), QStringLiteral("ролик каждые N треков"),
         false, rotationStepDefault, rotationStepProblem},
        campaignOption("from", QStringLiteral("ГГГГ-ММ-ДД"),
                       QStringLiteral("после --ad: первый день показа этого ролика"),
                       CampaignPart::From),
        campaignOption("until", QStringLiteral("ГГГГ-ММ-ДД"),
                       QStringLiteral("после --ad: последний день показа этого ролика"),
                       CampaignPart::Until),
        campaignOption("days", QStringLiteral("ДНИ"),
                       QStringLiteral("после --ad: дни недели показа, 1-5 или 1,3,6 "
                                      "(1 — понедельник)"),
                       CampaignPart::Days),
        {QStringLiteral("every-minutes"),
         QStringLiteral("N"),
         QStringLiteral("блок роликов каждые N минут музыки (вместо --every)"),
         false,
         rotationMinutesDefault,
         rotationMinutesProblem,
         QStringLiteral("every"),
         {},
         true},
        {QStringLiteral("artist-gap"),
         QStringLiteral("K"),
         QStringLiteral("не меньше K других треков между треками одного исполнителя"),
         false,
         artistGapDefault,
         artistGapProblem,
         {},
         {},
         true},
        {QStringLiteral("date"),
         QStringLiteral("ГГГГ-ММ-ДД"),
         QStringLiteral("день, на который собирается ротация (по умолчанию сегодня)"),
         false,
         {},
         [](const QString& value) {
             return campaignDate(value).isValid()
                        ? QString()
                        : QStringLiteral("неверная дата: %1 (нужно ГГГГ-ММ-ДД)").arg(value);
         },
         {},
         {},
         true},
        {QStringLiteral("start"), QStringLiteral("ad|music"),
         QStringLiteral("начать с ролика (ad, по умолчанию) или с музыки (music)"), false,
         rotationStartDefault,
         [](const QString& value) {
             return value == QLatin1String("ad") || value == QLatin1String("music")
                        ? QString()
                        : QStringLiteral("неверное начало ротации: %1 (нужно ad или music)")
                              .arg(value);
         }},
        {QStringLiteral("loose"), QString(),
         QStringLiteral("выгрузить файлы без архива; файлы, что уже есть в папке, не заменяются")},
        {MovePreviousOption, QString(),
         QStringLiteral("с --loose: пронумерованные файлы прошлой ротации и её список "
                        "перенести в папку «прошлая ротация ГГГГ-ММ-ДД»")},
        {QStringLiteral("plan"), QString(),
         QStringLiteral("ничего не собирать, вывести порядок: позиция, R или M, путь")},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для архива или файлов"), false,
         [](const AppSettings& settings) { return settings.rotationOutputDir; }},
        {QStringLiteral("name"), QStringLiteral("ИМЯ"),
         QStringLiteral("начало имени архива: ИМЯ_ггггММддччммсс.zip"), false,
         [](const AppSettings& settings) { return settings.rotationBaseName; }},
        {QStringLiteral("hours"), QStringLiteral("ЧЧ:ММ-ЧЧ:ММ"),
         QStringLiteral("часы работы магазина для эфирной справки (09:00-21:00)"), false,
         [](const AppSettings& settings) { return settings.rotationHours; }, openingHoursProblem},
        loudnessOption(),
    };
    job.options += levelOptions(true);
    // Refusals are tried in order, and the early ones return before a pipeline is set. Checks that
    // need just the request come before those that may run a tool or look into the output folder.
    job.prepare = [](const JobRequest& request) {
        PreparedJob prepared;
        RotationBuildOptions options;
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.baseName = request.value(QStringLiteral("name"));
        options.loose = request.flag(QStringLiteral("loose"));
        options.movePrevious = request.flag(MovePreviousOption);
        options.loudness = request.flag(LoudnessOption);
        options.level = levelTargetsOf(request);
        const QString day = request.value(QStringLiteral("date"));
        // Without a date the day comes from the request's stamp, not from the clock, so the steps
        // below agree on one day even if midnight passes meanwhile.
        const QDate date = day.isEmpty() ? request.stamp.date() : campaignDate(day);
        QList<Campaign> campaigns;
        QString problem;
        // With an invalid date the campaigns are not read at all and `problem` stays empty, which
        // is why the two lines below choose their text by the date.
        if (!date.isValid() || !requestCampaigns(request, campaigns, problem)) {
            prepared.refusal = date.isValid() ? problem : QStringLiteral("Неверная дата");
            prepared.subject = date.isValid() ? QStringLiteral("--from, --until, --days") : day;
            return prepared;
        }
        // Said before any tool runs, even a probe: a rotation without its commercials is
        // no rotation.
        const QStringList ads = absolutePaths(request.all(QStringLiteral("ad")));
        const QList<RestingCommercial> resting = restingCommercials(ads, campaigns, date);
        // The test for an empty list is needed: with no commercials both sizes are 0, and a plan
        // of music alone would be refused as if its commercials were resting.
        if (!ads.isEmpty() && resting.size() == ads.size()) {
            prepared.refusal = noCommercialRunsText(date);
            prepared.subject = restingReasons(resting);
            return prepared;
        }
        QStringList notices;
        // The presence of the value decides, not its content, so an empty list of marks still
        // selects the window's plan.
        if (request.values.contains(RotationKinds)) {
            // The window's plan: its rules were applied as it was shown.
            options.plan = request.files;
            options.types = request.all(RotationKinds);
            for (const RestingCommercial& one : resting)
                notices << restingText(one, date);
            // Against the plan as handed over, edits of the preview included.
            QStringList running;
            // A commercial past the end of the campaign list has no limits and counts as running.
            // With three commercials and one campaign, the second and third are taken whatever the
            // date.
            for (int ad = 0; ad < ads.size(); ++ad)
                if (ad >= campaigns.size() || campaigns.at(ad).runsOn(date))
                    running << ads.at(ad);
            notices << coverageRemarks(absolutePaths(request.all(QStringLiteral("music"))), running,
                                       absolutePaths(options.plan), options.types);
            notices << request.all(RotationNotices);
        } else {
            // rulePlan reads the named options alone, so plain files would be dropped without a
            // word; the first one is named instead.
            if (!request.files.isEmpty()) {
                prepared.refusal =
                    QStringLiteral("файлы ротации задаются параметрами --music и --ad");
                prepared.subject = request.files.first();
                return prepared;
            }
            RuledRotation ruled;
            if (!rulePlan(request, date, campaigns, ruled, prepared))
                return prepared;
            options.plan = ruled.plan.paths;
            options.types = ruled.plan.types;
            notices = ruledNotices(ruled, date);
        }
        if (const QString problem = readAirplayOptions(request, campaigns, date, options);
            !problem.isEmpty()) {
            prepared.refusal = problem;
            prepared.subject = QStringLiteral("--hours");
            return prepared;
        }
        // The notices travel with the options because buildRotation copies them into its report
        // and journal. A listing never gets that far, so it takes its own copy below.
        options.notices = notices;
        // Leaving before checkRotationInputs lets the order be printed even when the output folder
        // is absent or already holds a rotation.
        if (request.flag(QStringLiteral("plan"))) {
            prepared.listing = rotationListing(absolutePaths(options.plan), options.types);
            prepared.notices = notices;
            // The listing has one line per plan entry, so it is empty exactly when the plan is.
            if (prepared.listing.isEmpty()) {
                prepared.refusal = RotationEmptyPlan;
                prepared.subject = QStringLiteral("--music, --ad");
            }
            return prepared;
        }
        prepared.refusal = checkRotationInputs(options);
        // The comparison works because checkRotationInputs returns this very text for an empty
        // plan. Any other outcome, success included, names the output folder.
        prepared.subject = prepared.refusal == RotationEmptyPlan ? QStringLiteral("--music, --ad")
                                                                 : options.outputDir;
        // The previous rotation's folder is named after the day it is moved aside.
        const QDate today = request.stamp.date();
        // `today` is the day of the request and may differ from `date`: a rotation built on Monday
        // for Friday still moves the old one aside under Monday's date.
        offerMovingPrevious(options, today, prepared);
        if (!options.loose)
            prepared.tools = {Tool::Zip};
        // The options and the day are captured by value, since the pipeline runs after these
        // locals are gone. Moving the previous rotation applies to loose files; for an archive the
        // flag is passed over and buildRotation runs directly.
        prepared.pipeline = [options, today](JobContext& context) {
            return options.loose && options.movePrevious
                       ? buildAfterMovingPrevious(options, today, context)
                       : buildRotation(options, context);
        };
        return prepared;
    };
    return job;
}

} // namespace tarvo
