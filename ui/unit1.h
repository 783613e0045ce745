#pragma once

#include "app/settings/app_settings.h"
#include "services/session.h"

#include <QMainWindow>
#include <memory>

namespace tarvo {

class Dialogs;

// The main window.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    TForm1(Session& session, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: working folder, settings, tool probe, caption, version check. False when
    // a tool is missing; the caller then ends the program without showing the window.
    bool FormCreate();
    // Shutdown: settings written, temporary folder removed.
    void FormClose();

    void Config_Load();
    void Config_Save();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Session& m_session;
    Dialogs& m_dialogs;
    AppSettings m_settings; // until the edits exist
    bool m_closed = false;
};

} // namespace tarvo
