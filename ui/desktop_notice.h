#pragma once

#include <QString>

namespace tarvo
{

// A message shown by the desktop outside the window, for a user busy elsewhere.
class DesktopNotice
{
public:
    virtual ~DesktopNotice() = default;
    virtual void show(const QString& summary, const QString& body) = 0;
};

// freedesktop notifications over the session D-Bus. Sent without waiting for an answer;
// with no session bus or no notification service nothing happens.
class DBusDesktopNotice : public DesktopNotice
{
public:
    void show(const QString& summary, const QString& body) override;
};

} // namespace tarvo
