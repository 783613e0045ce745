#pragma once

#include "services/http_get.h"

// The module's GET, for a program that links the module's code instead of loading it.
extern "C" QObject* tarvo_http_get(QObject* owner, const QString& url, int timeoutMs,
                                   qint64 maxBody, const std::function<void(const QString&)>& done);
