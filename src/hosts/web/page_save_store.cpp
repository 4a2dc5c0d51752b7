#include "hosts/web/page_save_store.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

// The page's side of each call is in web/page.js (Module.page).

// clang-format off
EM_JS(int, qd_page_keep_save, (const char* bytes, int length, char* answer, int size), {
  const said = String(Module['page'].keepSave(HEAPU8.subarray(bytes, bytes + length)));
  stringToUTF8(said, answer, size);
  return lengthBytesUTF8(said);
});
EM_JS(void, qd_page_discard_save, (), {
  Module['page'].discardSave();
});
EM_JS(int, qd_page_kept_save, (char* buffer, int size), {
  return Module['page'].keptSave((text) => {
    const count = Math.min(text.length, size);
    for (let i = 0; i < count; ++i) {
      const code = text.charCodeAt(i);
      // A character no byte was saved as: the reader finds the save damaged.
      HEAPU8[buffer + i] = code < 256 ? code : 0x3F;
    }
    return text.length;
  });
});
EM_JS(void, qd_page_offer_kept_game, (int canGoOn, const char* line, const char* note), {
  Module['page'].offerKeptGame(canGoOn !== 0, UTF8ToString(line), UTF8ToString(note));
});
// clang-format on

namespace quendarilo::web {

namespace {

// The page's answers to keeping a save (web/page/storage.js), by name.
struct SaveAnswer {
  std::string_view name;
  PageSaveStore::Refusal refusal;
};
constexpr std::array kSaveAnswers{
    SaveAnswer{"kept", PageSaveStore::Refusal::None},
    SaveAnswer{"refused", PageSaveStore::Refusal::Storage},
    SaveAnswer{"elsewhere", PageSaveStore::Refusal::OtherWindow},
};

}  // namespace

void PageSaveStore::save(std::string_view bytes) {
  std::array<char, 16> answer{};
  const int length = qd_page_keep_save(bytes.data(), static_cast<int>(bytes.size()), answer.data(),
                                       static_cast<int>(answer.size()));
  const std::string_view said(answer.data(), std::min(static_cast<std::size_t>(std::max(length, 0)), answer.size() - 1));
  // An answer the page should not give: the save was not kept.
  refusal_ = Refusal::Storage;
  for (const SaveAnswer& known : kSaveAnswers) {
    if (known.name == said) refusal_ = known.refusal;
  }
}

void PageSaveStore::discard() {
  qd_page_discard_save();
  // Nothing is left to keep, so nothing was lost.
  refusal_ = Refusal::None;
}

std::optional<std::string> keptSave() {
  std::vector<char> buffer(machine::kMaxSaveBytes + 1);
  const int length = qd_page_kept_save(buffer.data(), static_cast<int>(buffer.size()));
  if (length < 0) return std::nullopt;
  return std::string(buffer.data(), std::min(static_cast<std::size_t>(length), buffer.size()));
}

void offerKeptGame(bool canGoOn, const std::string& line, const std::string& note) {
  qd_page_offer_kept_game(canGoOn ? 1 : 0, line.c_str(), note.c_str());
}

}  // namespace quendarilo::web
