// The desktop built without X11: SDL's renderers present on any video
// driver, and nothing is watched beneath SDL.
#include "desktop/x11.h"

namespace desktop::x11 {

void WatchWindow(SDL_Window*) {}
bool WithoutWindowManager(SDL_Window*) { return false; }
void NoteEvent(const SDL_SysWMmsg&) {}
const char* LostCause() { return nullptr; }

struct ServerScaling::Impl {};
ServerScaling::ServerScaling() = default;
ServerScaling::~ServerScaling() = default;
bool ServerScaling::Start(SDL_Window*) { return false; }
void ServerScaling::Stop() {}
void ServerScaling::Upload(const screen::Frame&, const uint32_t*) {}
void ServerScaling::Draw(screen::Size, screen::Rect, bool) {}

}  // namespace desktop::x11
