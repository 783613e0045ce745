#pragma once

#include "support/media_fixtures.h"
#include "tests/ui/fake_dialogs.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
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

// A window whose jobs run: the home and the temporary folder private (the cache under that
// home, no version check), an "out" folder in it, the tools on PATH.
struct JobWindowFixture {
    QTemporaryDir root;
    Session session{jobEnvironment(root.path())};
    FakeDialogs dialogs;
    TForm1 window{session, dialogs};

    JobWindowFixture()
    {
        session.prepare();
        QDir(root.path()).mkdir(QStringLiteral("out"));
        window.show();
    }

    static QProcessEnvironment jobEnvironment(const QString& root)
    {
        QProcessEnvironment environment = isolatedEnvironment(root);
        environment.insert(QStringLiteral("TEMP"), root);
        return environment;
    }

    // The output folder, or a file in it.
    QString out(const QString& name = QString()) const
    {
        return root.path() + QStringLiteral("/out") +
               (name.isEmpty() ? QString() : QLatin1Char('/') + name);
    }
    QStringList made() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden); }

    // "Архив" with one song and one commercial (3 s tones), a commercial every track, to be
    // built into out() as "efir".
    void rotation()
    {
        window.PageControl1->setCurrentIndex(1);
        window.StepEdit->setText(QStringLiteral("1"));
        dialogs.fileAnswers.append({test::makeTone(root.filePath("song.wav"), 3, 44100, 1)});
        window.BtnLoad12Click();
        dialogs.fileAnswers.append({test::makeTone(root.filePath("ad.wav"), 3, 44100, 1)});
        window.BtnLoad14Click();
        window.LabeledExportZIP->setText(out());
        window.LabeledExportZIPfile->setText(QStringLiteral("efir"));
    }
    // "Собрать" of "Архив", waited for.
    void buildRotation()
    {
        window.BtnConvert4->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isJobRunning(), 60000);
    }
};

// The context menu of `list`'s row `row`, asked for as a right click on that row (or, with
// `byKey`, as the menu key on the current row); null when no menu opened. The menu stays
// open until closed.
inline QMenu* openRowMenu(QListWidget* list, int row, bool byKey = false)
{
    for (QMenu* open : list->findChildren<QMenu*>())
        open->close();
    if (byKey) {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                list->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list, &event);
    } else {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
    for (QMenu* open : list->findChildren<QMenu*>())
        if (open->isVisible())
            return open;
    return nullptr;
}

// The menu's action of that object name, or null.
inline QAction* menuAction(QMenu* menu, const QString& name)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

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
