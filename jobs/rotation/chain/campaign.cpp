#include "jobs/rotation/chain/campaign.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace tarvo
{

namespace
{

const QStringList WeekdayNames = {QStringLiteral("пн"), QStringLiteral("вт"), QStringLiteral("ср"),
                                  QStringLiteral("чт"), QStringLiteral("пт"), QStringLiteral("сб"),
                                  QStringLiteral("вс")};

void say(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

} // namespace

bool Campaign::runsOn(const QDate& date) const
{
    return notRunningReason(date).isEmpty();
}

QString Campaign::notRunningReason(const QDate& date) const
{
    if (from.isValid() && date < from)
        return QStringLiteral("кампания начнётся %1").arg(readableDate(from));
    if (until.isValid() && date > until)
        return QStringLiteral("кампания закончилась %1").arg(readableDate(until));
    if (!days.isEmpty() && !days.contains(date.dayOfWeek()))
        return QStringLiteral("не по этим дням недели: только %1").arg(campaignDaysText(days));
    return {};
}

QString readableDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate campaignDate(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!iso.match(text).hasMatch())
        return {};
    return QDate::fromString(text, Qt::ISODate);
}

bool campaignDays(const QString& text, QList<int>& days, QString* problem)
{
    static const QRegularExpression item(QStringLiteral("^([1-7])(?:-([1-7]))?$"));
    QList<int> found;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        for (const QString& part : trimmed.split(QLatin1Char(','))) {
            const auto match = item.match(part.trimmed());
            const int first = match.hasMatch() ? match.captured(1).toInt() : 0;
            const int last =
                match.hasMatch() && match.hasCaptured(2) && !match.captured(2).isEmpty()
                    ? match.captured(2).toInt()
                    : first;
            if (!match.hasMatch() || last < first) {
                say(problem, QStringLiteral("неверные дни недели: %1 (нужно, например, 1-5 или "
                                            "1,3,6; 1 — понедельник)")
                                 .arg(text));
                return false;
            }
            for (int day = first; day <= last; ++day)
                if (!found.contains(day))
                    found.append(day);
        }
    }
    std::sort(found.begin(), found.end());
    days = found;
    return true;
}

bool parseCampaign(const QString& from, const QString& until, const QString& daysText,
                   Campaign& campaign, QString* problem)
{
    Campaign parsed;
    const auto dateOf = [&](const QString& text, QDate& date) {
        if (text.trimmed().isEmpty())
            return true;
        date = campaignDate(text.trimmed());
        if (date.isValid())
            return true;
        say(problem, QStringLiteral("неверная дата: %1 (нужно ГГГГ-ММ-ДД)").arg(text.trimmed()));
        return false;
    };
    if (!dateOf(from, parsed.from) || !dateOf(until, parsed.until) ||
        !campaignDays(daysText, parsed.days, problem))
        return false;
    if (parsed.from.isValid() && parsed.until.isValid() && parsed.from > parsed.until) {
        say(problem,
            QStringLiteral("начало кампании %1 позже её конца %2")
                .arg(parsed.from.toString(Qt::ISODate), parsed.until.toString(Qt::ISODate)));
        return false;
    }
    campaign = parsed;
    return true;
}

QString campaignField(const Campaign& campaign)
{
    QStringList days;
    for (int day : campaign.days)
        days.append(QString::number(day));
    return QStringList{campaign.from.toString(Qt::ISODate), campaign.until.toString(Qt::ISODate),
                       days.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
}

bool campaignFromField(const QString& field, Campaign& campaign, QString* problem)
{
    const QStringList parts = field.split(QLatin1Char('|'));
    if (parts.size() > 3) {
        say(problem, QStringLiteral("неверный период показа: %1").arg(field));
        return false;
    }
    return parseCampaign(parts.value(0), parts.value(1), parts.value(2), campaign, problem);
}

bool setCampaignPart(QString& field, CampaignPart part, const QString& value, QString* problem)
{
    QStringList parts = field.split(QLatin1Char('|'));
    while (parts.size() < 3)
        parts << QString();
    if (parts.size() > 3) {
        say(problem, QStringLiteral("неверный период показа: %1").arg(field));
        return false;
    }
    parts[int(part)] = value;
    // A date that is no date is named as such, not as a period that cannot start.
    if (part != CampaignPart::Days && !value.trimmed().isEmpty() &&
        !campaignDate(value.trimmed()).isValid()) {
        say(problem, QStringLiteral("неверная дата: %1 (нужно ГГГГ-ММ-ДД)").arg(value));
        return false;
    }
    Campaign campaign;
    if (!parseCampaign(parts.at(0), parts.at(1), parts.at(2), campaign, problem))
        return false;
    field = campaignField(campaign);
    return true;
}

QString campaignDaysText(const QList<int>& days)
{
    QStringList parts;
    for (qsizetype i = 0; i < days.size();) {
        qsizetype end = i;
        while (end + 1 < days.size() && days[end + 1] == days[end] + 1)
            ++end;
        const QString first = WeekdayNames.value(days[i] - 1);
        if (end - i >= 2)
            parts.append(first + QStringLiteral("–") + WeekdayNames.value(days[end] - 1));
        else
            for (qsizetype k = i; k <= end; ++k)
                parts.append(WeekdayNames.value(days[k] - 1));
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace tarvo
