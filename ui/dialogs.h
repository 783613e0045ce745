#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tarvo
{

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
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // A modal information box with a fixed text.
    virtual void information(QWidget* parent, const QString& text) = 0;
    // A modal warning whose details (the tools' own words) can be expanded.
    virtual void failure(QWidget* parent, const QString& text, const QString& details) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, const QString& text) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs
{
public:
    QStringList openFiles(QWidget* parent, const QString& title,
                          const QString& startFolder) override;
    QString chooseFolder(QWidget* parent, const QString& title,
                         const QString& startFolder) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& startFolder) override;
    void information(QWidget* parent, const QString& text) override;
    void failure(QWidget* parent, const QString& text, const QString& details) override;
    bool question(QWidget* parent, const QString& text) override;
};

} // namespace tarvo
