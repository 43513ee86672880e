// What the notch makes of a long screenshot: its card, the worker's note as
// an information card beside it (never the plain size of a normal end), and
// the gates that keep the long screenshot's picker shut.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/region_picker.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/notch_cards_fixture.h"
#include "notch/queue/picker_gates.h"

namespace {

using namespace cardtest;

class LongShotCards : public CardsTest {
 protected:
  void SetUp() override {
    CardsTest::SetUp();
    ctl.vault.folderOverride = dir + L"\\vault";
    shot = dir + L"\\Captura larga 2026-03-10 090000.png";
    // Three bytes of text, not a decodable image: the tests here rely on the path and file name,
    // not on pixels.
    qvtest::WriteFileBytes(shot, "png");
  }
  // Each card as its app id and second line, sorted.
  std::vector<std::pair<std::wstring, std::wstring>> Cards() const {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& c : ctl.cards)
      out.emplace_back(c.toast.appId, c.toast.lines.size() > 1 ? c.toast.lines[1] : L"");
    // Sorting makes the comparison independent of queue order, so expected lists must be sorted
    // too: "notch:info" comes before "notch:screenshot".
    std::sort(out.begin(), out.end());
    return out;
  }
  std::wstring shot;
};

TEST_F(LongShotCards, TheNoteGoesBesideTheCardUnlessItIsTheSize) {
  const std::wstring name = L"Captura larga 2026-03-10 090000.png";
  struct Case {
    const char* what;
    bool saved;
    const wchar_t* message;
    std::vector<std::pair<std::wstring, std::wstring>> cards;
  };
  const std::vector<Case> cases = {
      {"a normal end", true, L"Captura larga de 400 \u00d7 3000", {{L"notch:screenshot", name}}},
      {"a view that did not move", true, L"El \u00e1rea no se desplaza: se guard\u00f3 una captura normal",
       {{L"notch:info", L"El \u00e1rea no se desplaza: se guard\u00f3 una captura normal"},
        {L"notch:screenshot", name}}},
      {"a later step lost", true, L"Se detuvo: no se pudo alinear una parte",
       {{L"notch:info", L"Se detuvo: no se pudo alinear una parte"}, {L"notch:screenshot", name}}},
      {"cancelled", false, L"Captura cancelada", {{L"notch:info", L"Captura cancelada"}}},
      {"not saved", false, L"No se pudo guardar la captura", {{L"notch:info", L"No se pudo guardar la captura"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One controller serves all the cases, so cards left from the previous row would be counted in
    // this one.
    ctl.cards.clear();
    // An empty path means nothing was saved; the message is then the only card, as in the
    // "cancelled" row.
    ctl.OnLongShot(c.saved ? shot : std::wstring(), nullptr, c.message);
    EXPECT_EQ(Cards(), c.cards);
  }
}

TEST_F(LongShotCards, ALongScreenshotCardPlaysTheLongSound) {
  SetIni(L"Sounds", L"Long", L"gota");
  g_config.NotchSounds = 1;
  ctl.OnLongShot(shot, nullptr, L"Captura larga de 10 \u00d7 200");
  // The whole list is compared, so a second sound would fail as well as a wrong one.
  EXPECT_EQ(sounds.Take(), Strings{"SND_GOTA"});
}

TEST_F(LongShotCards, NoPickerWhileOneIsOpenOrTheNotchOrItsGraphicsAreOff) {
  ExpectPickerGates(ctl, &NotchController::StartScrollShot);
}

}  // namespace
