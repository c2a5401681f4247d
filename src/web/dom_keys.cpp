#include "web/dom_keys.h"

#include <cstring>

namespace web {
namespace {

using keys::Key;
using keys::KeyInput;

constexpr struct {
  const char* name;
  Key key;
} kNamedKeys[] = {
    {"Enter", Key::kEnter},       {"Escape", Key::kEscape},     {"Backspace", Key::kBackspace},
    {"Tab", Key::kTab},           {"F1", Key::kF1},             {"F2", Key::kF2},
    {"F3", Key::kF3},             {"F4", Key::kF4},             {"F5", Key::kF5},
    {"F6", Key::kF6},             {"F7", Key::kF7},             {"F8", Key::kF8},
    {"F9", Key::kF9},             {"F10", Key::kF10},           {"F11", Key::kF11},
    {"F12", Key::kF12},           {"Home", Key::kHome},         {"ArrowUp", Key::kUp},
    {"PageUp", Key::kPageUp},     {"ArrowLeft", Key::kLeft},    {"ArrowRight", Key::kRight},
    {"End", Key::kEnd},           {"ArrowDown", Key::kDown},    {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert},     {"Delete", Key::kDelete},     {"Pause", Key::kPause},
    {"ScrollLock", Key::kScrollLock},
};

Key NamedKey(const char* key) {
  for (const auto& k : kNamedKeys) {
    if (std::strcmp(k.name, key) == 0) return k.key;
  }
  return Key::kOther;
}

Key Letter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::kA) + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::kA) + (c - 'A'));
  return Key::kOther;
}

// The letter under Ctrl: the one the layout gives, or, where the layout
// gives no Latin letter there, the one of the key's place ("KeyC").
Key CtrlLetter(const char* key, const char* code) {
  if (key[0] != 0 && key[1] == 0 && Letter(key[0]) != Key::kOther) return Letter(key[0]);
  if (std::strncmp(code, "Key", 3) == 0 && code[3] != 0 && code[4] == 0) return Letter(code[3]);
  return Key::kOther;
}

// One code point of UTF-8: a character, not a key's name.
bool IsOneCharacter(const char* key) {
  const int length = keys::Utf8Length(static_cast<uint8_t>(key[0]));
  return key[0] != 0 && length != 0 && std::strlen(key) == static_cast<size_t>(length);
}

}  // namespace

KeyInput MapDomKey(const char* key, const char* code, keys::Modifiers mods) {
  // Ctrl+Pause is Break: browsers name it "Cancel".
  if (std::strcmp(key, "Cancel") == 0) return {KeyInput::Kind::kBreak, 0};
  const Key named = NamedKey(key);
  if (named != Key::kOther) return keys::MapKey(named, mods);
  // Ctrl with Alt is AltGr on some systems: the layout's character counts.
  if (mods.ctrl && !mods.alt) return keys::MapKey(CtrlLetter(key, code), mods);
  if (!IsOneCharacter(key)) return {};
  uint8_t ch = 0;
  if (keys::MapText(key, &ch, 1) == 0) return {};
  return {KeyInput::Kind::kChar, ch};
}

}  // namespace web
