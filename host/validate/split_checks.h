#pragma once

#include <string>

#include "host/validate/session.h"

namespace kx::host::validate {

// What only the split interface can get wrong, each a test of its own.

// The editor object writes its pins (services 6 and 15) only while open: not while
// makeModule makes it, not before the host opens it, not after its close.
void editorWritesOnlyWhileOpen(Session& session, const std::string& path);

// The processing object tells the host of every change of its process entry (service 22),
// and of nothing else: binding the same function a second time is no change.
void processBindingChanges(Session& session, const std::string& path);

// Every pin update the processing object posts (service 19) names a pin of its table, the
// number of pins service 14 gave.
void postedEventsInsideThePinTable(Session& session, const std::string& path);

// With the host echoing every write of the editor (and only the changing ones) as a notice,
// nested up to the host's limit, the editor falls quiet: one that writes again at every echo
// would exchange notices with such a host without end.
void editorEchoFallsQuiet(Session& session, const std::string& path);

}  // namespace kx::host::validate
