// The handlers stored events are joined to, typed by their event, and Guard,
// which runs one so that no exception crosses Qt's event loop.
#pragma once

#include <any>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "forms/Keys.h"
#include "rtl/Classes.h"

using TKeyEvent = std::function<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, TKeyChar& key)>;

// A published handler of a form, found by name when the stored definition is
// read: an event of one type (TNotifyEvent, TKeyEvent, or one a control of a
// higher layer defines), which a control takes with std::any_cast when it fits.
struct TMethodRef {
    std::any handler;
};
using TMethodTable = std::map<std::string, TMethodRef>;

// Runs `body` so that no exception crosses the event loop. An escaping
// exception ends a held mouse press and goes to the Guard handler (the
// application object, which shows it; nothing for EAbort); without one, its
// text goes to the standard error stream.
void Guard(const std::function<void()>& body);
// Where Guard hands the exceptions it catches; null for none. The
// application object sets itself while it exists.
void SetGuardHandler(std::function<void(const std::exception&)> handler);

// The text of the exception box: the message, with a "." added when it is not
// empty and its last character comes after "." in the character table.
std::string ExceptionBoxText(const std::string& message);
