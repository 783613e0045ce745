/*
 * Checks that Qt's own widgets speak Russian once installQtRussian has put a catalogue into the
 * application. The slots share one state, the translators on qApp: an install from an empty folder
 * must fail first, then the real one must succeed. The slots after that build buttons, an edit
 * menu and a file dialog anew, so each widget takes its texts from the installed catalogue.
 */
#include "ui/qt_translation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// The slots run in order: the first one needs Qt's texts still untranslated.
class TestQtTranslation : public QObject
{
    Q_OBJECT
private slots:
    void withoutCatalogueQtStaysEnglish()
    {
        QTemporaryDir empty;
        QVERIFY(!installQtRussian(*qApp, empty.path()));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
    }

    void installsFromQtFolder()
    {
        // A failure here does not stop the later slots; they would then meet English texts and
        // fail too.
        QVERIFY2(installQtRussian(*qApp),
                 qPrintable("no qtbase_ru.qm in " + qtTranslationsFolder() +
                            " (package qt6-translations-l10n)"));
    }

    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("yes") << int(QMessageBox::Yes) << "&Да";
        QTest::newRow("no") << int(QMessageBox::No) << "&Нет";
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "Отмена";
        QTest::newRow("open") << int(QMessageBox::Open) << "Открыть";
    }

    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        const auto standard = QMessageBox::StandardButton(button);
        QMessageBox message;
        message.setStandardButtons(standard);
        QCOMPARE(message.button(standard)->text(), text);
        // The braces matter: in parentheses this would declare a function with a parameter named
        // button.
        QDialogButtonBox box{QDialogButtonBox::StandardButtons(button)};
        QCOMPARE(box.button(QDialogButtonBox::StandardButton(button))->text(), text);
    }

    void editBoxMenu()
    {
        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // An action's text can carry its shortcut after a tab, so only the part before the tab is
        // compared.
        for (const QAction* action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains("&Копировать") && texts.contains("В&ставить") &&
                     texts.contains("Выделить всё"),
                 qPrintable(texts.join(", ")));
    }

    void fileDialog()
    {
        QFileDialog dialog;
        // A native dialog would not have the child labels looked up below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const auto* lookIn = dialog.findChild<QLabel*>("lookInLabel");
        const auto* fileName = dialog.findChild<QLabel*>("fileNameLabel");
        QVERIFY(lookIn && fileName);
        QCOMPARE(lookIn->text(), QString("Перейти к:"));
        QCOMPARE(fileName->text(), QString("&Имя файла:"));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "tst_qt_translation.moc"
