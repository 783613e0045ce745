#pragma once

#include "tests/ui/fake_dialogs.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tarvo
{

inline QProcessEnvironment isolatedEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("TARVO_VERSION_URL"), QString()); // no version check
    return environment;
}

// A main window over a private home folder, answering dialogs from scripts.
struct WindowFixture {
    QTemporaryDir home;
    Session session{isolatedEnvironment(home.path())};
    FakeDialogs dialogs;
    TForm1 window{session, dialogs};

    // Loads paths through "Выбрать файлы" of the active tab (or the given button).
    void load(const QStringList& paths)
    {
        dialogs.fileAnswers.append(paths);
        window.BtnLoadClick();
    }

    // Row texts with "-" after unchecked ones, e.g. "a.mp3 b.mp3-".
    QString rows() const
    {
        QStringList texts;
        for (int row = 0; row < window.FileList->count(); ++row) {
            const QListWidgetItem* item = window.FileList->item(row);
            texts << item->text() + (item->checkState() == Qt::Checked ? "" : "-");
        }
        return texts.join(QLatin1Char(' '));
    }

    void select(int row) { window.FileList->setCurrentRow(row); }
};

// Types text key by key; QTest::keyClicks knows only ASCII.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// "/m/a.mp3" ... for the given names.
inline QStringList paths(const QString& folder, const QStringList& names)
{
    QStringList list;
    for (const QString& name : names)
        list << folder + QLatin1Char('/') + name;
    return list;
}

} // namespace tarvo
