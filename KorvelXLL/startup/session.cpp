/*
 * Keeps the session in one file-level value that starts at kLoaded; EnterSession overwrites it
 * without checking the move.
 */
#include "startup/session.h"

namespace korvel::xll {
namespace {

Session g_session = Session::kLoaded;

}  // namespace

Session CurrentSession() { return g_session; }
void EnterSession(Session session) { g_session = session; }
bool SessionActsOnEvents() { return g_session == Session::kLoaded || g_session == Session::kOpen; }

}  // namespace korvel::xll
