#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace tarvo
{

// When a commercial may play: from and until (both inclusive, either may be open) and on
// which ISO weekdays (1 = Monday; none listed means every day).
struct Campaign {
    QDate from;
    QDate until;
    QList<int> days; // ascending, without repeats

    bool isAlways() const { return !from.isValid() && !until.isValid() && days.isEmpty(); }
    bool runsOn(const QDate& date) const;
    // Why the commercial does not play on `date` ("кампания начнётся 10.01.2027",
    // "кампания закончилась 01.12.2026", "не по этим дням недели: только пн–пт"), or empty.
    QString notRunningReason(const QDate& date) const;
};

// A date as a person reads it: "16.12.2026". Files meant for programs (the settings, the
// shops file, the CSV report) keep ISO dates.
QString readableDate(const QDate& date);

// "2026-12-16" → that date; anything else (including an impossible day) → invalid.
QDate campaignDate(const QString& text);

// "1-5", "1,3,6", "6-7,1" → ISO weekdays ascending; empty text → empty list. False (with a
// Russian usage error in `problem`) for anything else: a day outside 1..7, a reversed range.
bool campaignDays(const QString& text, QList<int>& days, QString* problem = nullptr);

// The three fields as the shops file and the request carry them ("FROM", "UNTIL", "DAYS",
// each may be empty). False with a Russian usage error in `problem` when a field is not
// understood or `from` is after `until`.
bool parseCampaign(const QString& from, const QString& until, const QString& daysText,
                   Campaign& campaign, QString* problem = nullptr);

// "FROM|UNTIL|DAYS" (ISO dates, "1-5" style days; empty fields for open ends): the form a
// request carries per commercial, and what campaignFromField reads back.
QString campaignField(const Campaign& campaign);
bool campaignFromField(const QString& field, Campaign& campaign, QString* problem = nullptr);

// One field of a "FROM|UNTIL|DAYS" value changed (tarvo-cli's --from, --until, --days after
// an --ad): false with a Russian usage error when the value, or the campaign it then
// makes, is wrong; the value is then left as it was.
enum class CampaignPart { From = 0, Until = 1, Days = 2 };
bool setCampaignPart(QString& field, CampaignPart part, const QString& value,
                     QString* problem = nullptr);

// "пн–пт", "пн, ср, сб": weekdays as the window and the reports show them.
QString campaignDaysText(const QList<int>& days);

} // namespace tarvo
