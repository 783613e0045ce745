/*
 * Keeps one levelling choice (mode, targets, ceiling, trim) in step between the tabs' widgets, the
 * settings and a job's request. Text from the edits or the settings goes through a temporary
 * JobRequest and levelTargetsOf, so both are read by the same rules. A user's change emits
 * changed(), and the linking function copies the choice to the other tabs; the setters that
 * receive it stay silent, which keeps the copies from echoing back. The trim has two forms: the
 * stored choice, which may be empty, and the tick derived from it and the mode.
 */
#include "ui/levelling_controls.h"

#include "ui/edit_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarvo
{

namespace
{

const QString TargetHint =
    QStringLiteral("Громкость результата в LUFS; пик не выше потолка из файла настроек");

QLineEdit* targetEdit(const QString& text, const char* name)
{
    auto* edit = new SuffixLineEdit(QStringLiteral("LUFS"));
    edit->setObjectName(QString::fromLatin1(name));
    edit->setText(text);
    // Six characters hold a sign, two digits, a separator and two decimals, as in -16.25.
    edit->setMaxLength(6);
    edit->setToolTip(TargetHint);
    return edit;
}

} // namespace

LevellingControls::LevellingControls(bool music, bool trim, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LevellingControls"));
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("LevelMode"));
    // The order matters: index 0 is mp3gain and index 1 loudness, and the other methods test for
    // 1.
    m_mode->addItems(
        {QStringLiteral("по ReplayGain (mp3gain)"), QStringLiteral("по громкости (LUFS)")});
    m_mode->setToolTip(QStringLiteral("по ReplayGain (mp3gain): музыка 92 дБ, ролики 95 дБ; по "
                                      "громкости: линейно к цели в LUFS, без сжатия"));
    auto* targets = new QWidget;
    auto* row = new QHBoxLayout(targets);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Without music m_music stays null, so each use of it has to check first.
    if (music) {
        m_music = targetEdit(levelFigureText(DefaultMusicTarget), "MusicTarget");
        row->addWidget(labeledColumn(new QLabel(QStringLiteral("Музыка")), m_music));
    }
    m_commercial = targetEdit(levelFigureText(DefaultCommercialTarget), "CommercialTarget");
    row->addWidget(labeledColumn(
        new QLabel(music ? QStringLiteral("Ролики") : QStringLiteral("Цель")), m_commercial));

    // Beside the caption, over the choice it follows: the row has no room for more.
    if (trim) {
        m_trim = new QCheckBox(QStringLiteral("Без тишины"));
        m_trim->setObjectName(QStringLiteral("TrimSilence"));
        m_trim->setToolTip(QStringLiteral(
            "Без тишины по краям: убрать тишину в начале и в конце каждого файла, оставив "
            "0,2 с (в склейке пауза между треками — ровно заданная); звук не обрезается. По "
            "умолчанию включено при выравнивании по громкости"));
        // Set by hand or by a test alike; the levelling's own setting is blocked out.
        connect(m_trim, &QCheckBox::toggled, this, [this](bool checked) {
            // Unticking stores "0", not an empty choice, so from the first toggle on a change of
            // mode no longer moves the tick.
            m_trimChoice = checked ? QStringLiteral("1") : QStringLiteral("0");
            emit changed();
        });
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(
        labeledColumn(new QLabel(QStringLiteral("Громкость")), m_mode, nullptr, m_trim), 0,
        Qt::AlignBottom);
    layout->addWidget(targets, 0, Qt::AlignBottom);

    // The edits and the tick are brought up to date before changed() goes out, because its
    // receivers call targets(), which reads the tick.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this] {
        greyTargets();
        showTrim();
        emit changed();
    });
    // textEdited comes from typing and not from setText, so figures set by setTargets are not
    // reported as the user's.
    for (QLineEdit* edit : {m_music, m_commercial}) {
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &LevellingControls::changed);
    }
    // The combo starts at index 0, set before its signal was connected, so the first greying has
    // to be done by hand.
    greyTargets();
}

void LevellingControls::greyTargets()
{
    const bool byLoudness = m_mode->currentIndex() == 1;
    for (QLineEdit* edit : {m_music, m_commercial}) {
        if (edit)
            edit->setEnabled(byLoudness);
    }
}

void LevellingControls::showTrim()
{
    if (!m_trim)
        return;
    // Unblocked, the tick set here would run the toggled handler and store "1" or "0", and an
    // empty choice would be lost at the first change of mode.
    const QSignalBlocker blocker(m_trim);
    // A gap of zero or more means the silence is trimmed, a negative one that it is kept. With an
    // empty choice the mode decides.
    m_trim->setChecked(trimGapOf(m_trimChoice == QLatin1String("1")   ? TrimOn
                                 : m_trimChoice == QLatin1String("0") ? TrimOff
                                                                      : QString(),
                                 m_mode->currentIndex() == 1) >= 0);
}

void LevellingControls::setTrimChoice(const QString& choice)
{
    // Other text counts as no choice, which leaves the decision to the levelling.
    m_trimChoice =
        choice == QLatin1String("1") || choice == QLatin1String("0") ? choice : QString();
    showTrim();
}

LevelTargets LevellingControls::targets() const
{
    JobRequest request;
    request.set(LevelOption, m_mode->currentIndex() == 1 ? LevelByLoudness : LevelByMp3gain);
    if (m_music)
        request.set(MusicTargetOption, m_music->text());
    request.set(CommercialTargetOption, m_commercial->text());
    // The ceiling has no edit on the tab; it is carried along as text from the last setTargets.
    request.set(CeilingOption, m_ceiling);
    if (m_trim)
        request.set(TrimSilenceOption, m_trim->isChecked() ? TrimOn : TrimOff);
    LevelTargets targets = levelTargetsOf(request);
    // A tab without music keeps the music figure it was given, for the others.
    if (!m_music)
        targets.music = property("musicTarget").isValid() ? property("musicTarget").toDouble()
                                                          : DefaultMusicTarget;
    return targets;
}

void LevellingControls::setTargets(const LevelTargets& targets)
{
    // Blocks this widget's changed(), while the combo's handler still runs. Otherwise a change of
    // mode would be announced before the new figures are in, and the linked tabs would copy the
    // old ones back.
    const QSignalBlocker blocker(this);
    m_mode->setCurrentIndex(targets.byLoudness() ? 1 : 0);
    if (m_music)
        m_music->setText(levelFigureText(targets.music));
    else
        setProperty("musicTarget", targets.music);
    m_commercial->setText(levelFigureText(targets.commercial));
    m_ceiling = levelFigureText(targets.ceiling);
    // Repeated here because the combo sends no signal when its index stays the same.
    greyTargets();
    showTrim();
}

void LevellingControls::fillRequest(JobRequest& request) const
{
    const LevelTargets chosen = targets();
    // Writes the parsed figures first; the typed text below then replaces them, so this order must
    // stay.
    setLevelTargets(request, chosen);
    // The converter's files meet no other: its job takes no trim.
    if (!m_trim)
        request.values.remove(TrimSilenceOption);
    // By mp3gain the parsed figures stand, so text left in the greyed edits does not reach the
    // job.
    if (!chosen.byLoudness())
        return;
    if (m_music)
        request.set(MusicTargetOption, m_music->text().trimmed());
    request.set(CommercialTargetOption, m_commercial->text().trimmed());
}

void LevellingControls::setReadOnly(bool readOnly)
{
    m_mode->setEnabled(!readOnly);
    if (m_trim)
        m_trim->setEnabled(!readOnly);
    // The enabled state of the edits belongs to greyTargets, so the lock uses the read-only look
    // instead.
    for (QLineEdit* edit : {m_music, m_commercial}) {
        if (edit)
            setReadOnlyLook(edit, readOnly);
    }
}

void LevellingControls::load(const AppSettings& settings)
{
    JobRequest request;
    request.set(LevelOption, settings.loudnessMode);
    request.set(MusicTargetOption, settings.loudnessMusic);
    request.set(CommercialTargetOption, settings.loudnessCommercial);
    request.set(CeilingOption, settings.loudnessCeiling);
    // Set before setTargets, which ends by deriving the tick from it.
    m_trimChoice = settings.trimSilence;
    setTargets(levelTargetsOf(request));
}

void LevellingControls::store(AppSettings& settings) const
{
    // The parsed figures are saved, so an edit without a valid figure stores its default, although
    // fillRequest would pass the text as typed.
    const LevelTargets chosen = targets();
    settings.loudnessMode = chosen.byLoudness() ? LevelByLoudness : LevelByMp3gain;
    settings.loudnessMusic = levelFigureText(chosen.music);
    settings.loudnessCommercial = levelFigureText(chosen.commercial);
    settings.loudnessCeiling = levelFigureText(chosen.ceiling);
    // The choice is saved and not the tick, so that an empty one stays empty.
    settings.trimSilence = m_trimChoice;
}

// Takes the first controls found anywhere below each tab. The result can be shorter than the list
// of tabs, so an index in one does not have to match the other.
QList<LevellingControls*> levellingControlsIn(const QList<QWidget*>& tabs)
{
    QList<LevellingControls*> found;
    for (QWidget* tab : tabs) {
        if (auto* controls = tab->findChild<LevellingControls*>())
            found << controls;
    }
    return found;
}

void linkLevellingControls(const QList<LevellingControls*>& all)
{
    for (LevellingControls* from : all) {
        // The lambda keeps its own copy of the list, but the pointers in it are plain, so the
        // controls have to live as long as they can emit.
        QObject::connect(from, &LevellingControls::changed, from, [from, all] {
            // Taken on each keystroke: while a figure is half typed and not yet valid, the other
            // tabs show the default.
            const LevelTargets chosen = from->targets();
            for (LevellingControls* to : all) {
                if (to == from)
                    continue;
                to->setTrimChoice(from->trimChoice());
                to->setTargets(chosen);
            }
        });
    }
}

} // namespace tarvo
