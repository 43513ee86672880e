// The notification source's poll over rows of a fake database: what is shown,
// what is removed, what a failed read leaves alone; the payload decoding, the
// change stamps and the service rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notch/notifications/database_watch.h"

namespace {

constexpr uint64_t kNow = 134000000000000000ull;  // a file time in 2025
// File times count in steps of 100 ns, ten million to the second.
constexpr uint64_t kSecond = 10000000ull;

// The title goes into the XML unescaped, so it must not contain markup characters.
std::string Payload(const std::string& title) {
  return "<toast><visual><binding template=\"ToastGeneric\"><text>" + title +
         "</text></binding></visual></toast>";
}

// An empty payload stands for a default text built from the order, so a row with a really empty
// payload has to be set by hand.
NotifDbRow Row(uint64_t order, uint64_t arrival, const std::string& app = "Contoso.App",
               std::string payload = "") {
  NotifDbRow row;
  row.order = order;
  row.arrival = arrival;
  row.toast = true;
  row.app = app;
  row.payload = payload.empty() ? Payload("Aviso " + std::to_string(order)) : std::move(payload);
  return row;
}

// A source whose database, clock, hand-over and log are the test's.
class PollRig {
 public:
  // What the fake database answers. It stays until Rows or Fails replaces it, so repeated polls
  // see the same rows.
  NotifRead next;
  uint64_t now = kNow;
  std::wstring replay;
  std::vector<Toast> shown;
  std::vector<std::vector<uint64_t>> removed;
  std::vector<std::wstring> events;  // "toast N" / "removed N,M" in the order the UI thread sees them
  std::vector<std::wstring> lines;
  std::vector<std::pair<uint64_t, std::wstring>> images;
  std::vector<uint64_t> imageArrivals;  // beside images

  // The hooks hold this rig's address, so a rig must stay where it was built. They are in place
  // before the first poll, and the reader ignores the folder, so no real database is touched.
  PollRig() {
    NotifWatch& w = source.Watch();
    w.folder = L"C:\\nowhere";
    w.reader = [this](const std::wstring&) { return next; };
    // Work for the UI thread is kept instead of run, so Poll can deliver it after the source has
    // finished, as a message loop would.
    w.post = [this](std::function<void()> fn) { queued.push_back(std::move(fn)); };
    w.systemTime = [this] { return now; };
    w.replayText = [this] { return replay; };
    w.startImage = [this](uint64_t id, uint64_t arrival, const std::wstring& src) {
      images.emplace_back(id, src);
      imageArrivals.push_back(arrival);
    };
    w.logLine = [this](const std::wstring& line) { lines.push_back(line); };
    source.onToast = [this](Toast&& t) {
      // The event is noted before the toast is moved away.
      events.push_back(L"toast " + std::to_wstring(t.id));
      shown.push_back(std::move(t));
    };
    source.onRemoved = [this](const std::vector<uint64_t>& ids) {
      std::wstring e = L"removed ";
      // Each id is followed by a comma, the last one too: a single removal reads "removed 5,".
      for (uint64_t id : ids) e += std::to_wstring(id) + L",";
      events.push_back(e);
      removed.push_back(ids);
    };
  }
  void Rows(std::vector<NotifDbRow> rows) {
    // A fresh NotifRead drops the status a previous Fails left behind.
    next = NotifRead{};
    next.rows = std::move(rows);
  }
  void Fails(NotifReadStatus status) {
    next = NotifRead{};
    next.status = status;
  }
  // One poll, then the UI thread runs what it was handed.
  void Poll() {
    source.Poll();
    // The toast and removal callbacks fire here, in the order they were posted, which is what
    // events records.
    for (auto& fn : queued) fn();
    queued.clear();
  }
  std::vector<uint64_t> ShownIds() const {
    std::vector<uint64_t> ids;
    for (const Toast& t : shown) ids.push_back(t.id);
    return ids;
  }
  int LinesWith(const std::wstring& part) const {
    int n = 0;
    // A line counts once however often it contains the text.
    for (const auto& l : lines) n += l.find(part) != std::wstring::npos;
    return n;
  }

  NotifSource source;

 private:
  std::vector<std::function<void()>> queued;
};

TEST(NotifPoll, RowsPresentAtStartAreNeverShownButNewOnesAre) {
  PollRig rig;
  // The first good read is the baseline: its rows count as already known, even row 2, which
  // arrived this very second.
  rig.Rows({Row(1, kNow - 5 * kSecond), Row(2, kNow)});
  rig.Poll();
  EXPECT_TRUE(rig.shown.empty());
  rig.Rows({Row(1, kNow - 5 * kSecond), Row(2, kNow), Row(3, kNow)});
  rig.Poll();
  ASSERT_EQ(rig.ShownIds(), std::vector<uint64_t>{3});
  const Toast& t = rig.shown[0];
  EXPECT_EQ(t.appId, L"Contoso.App");
  EXPECT_EQ(t.arrival, kNow);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_EQ(t.lines[0], L"Aviso 3");
  // Polling the same rows again shows nothing twice.
  rig.Poll();
  EXPECT_EQ(rig.shown.size(), 1u);
  // The line gives the highest order in the table, the highest one dealt with, the live rows and
  // how many of them were new.
  EXPECT_EQ(rig.lines.back(), L"notch: poll max=3 seen=3 live=3 fresh=0");
}

// The limit is 21 s, and reaching it already counts as old: one tick less is shown. An arrival of
// 0 is not treated as ancient. One ahead of the clock must not be subtracted blindly, since the
// unsigned difference would wrap to a huge age.
TEST(NotifPoll, AgeDecidesByTheArrivalTime) {
  struct Case {
    const char* what;
    uint64_t arrival;
    bool shown;
  };
  const Case cases[] = {
      {"20 s old", kNow - 20 * kSecond, true},
      {"just under 21 s", kNow - 21 * kSecond + 1, true},
      {"21 s old", kNow - 21 * kSecond, false},
      {"an hour old", kNow - 3600 * kSecond, false},
      {"arrival 0", 0, true},
      {"ahead of the clock", kNow + 3600 * kSecond, true},
  };
  for (const Case& c : cases) {
    PollRig rig;
    // An empty first poll takes the baseline, so row 7 counts as new and its age alone decides.
    rig.Rows({});
    rig.Poll();
    rig.Rows({Row(7, c.arrival)});
    rig.Poll();
    EXPECT_EQ(rig.shown.size(), c.shown ? 1u : 0u) << c.what;
    EXPECT_EQ(rig.LinesWith(L"notch: toast 7 is old, skipped"), c.shown ? 0 : 1) << c.what;
  }
}

// A row is known by its order together with its arrival: order 5 with a later arrival is another
// toast.
TEST(NotifPoll, AReusedOrderRemovesTheOldCardBeforeTheNewOneArrives) {
  PollRig rig;
  rig.Rows({});
  rig.Poll();
  rig.Rows({Row(5, kNow - kSecond)});
  rig.Poll();
  rig.Rows({Row(5, kNow)});
  rig.Poll();
  // Both cards have id 5, so a removal delivered after the new toast would take down the new card.
  EXPECT_EQ(rig.events, (std::vector<std::wstring>{L"toast 5", L"removed 5,", L"toast 5"}));
  // The id is held once: its row leaving reports it once.
  rig.Rows({});
  rig.Poll();
  // The second empty poll checks that the removal is not repeated.
  rig.Poll();
  ASSERT_EQ(rig.removed.size(), 2u);
  EXPECT_EQ(rig.removed[1], std::vector<uint64_t>{5});
}

TEST(NotifPoll, OnlyPostedIdsAreReportedRemovedAndOnlyOnce) {
  PollRig rig;
  rig.Rows({Row(1, kNow), Row(2, kNow)});
  rig.Poll();
  NotifDbRow blank = Row(4, kNow, "Fabrikam.Backup", Payload("   "));
  // Rows 1 and 2 are the baseline, 3 is shown, 4 holds nothing but blanks and 6 is a minute old.
  // So one of five live rows has a card.
  rig.Rows({Row(1, kNow), Row(2, kNow), Row(3, kNow), blank, Row(6, kNow - 60 * kSecond)});
  rig.Poll();
  EXPECT_EQ(rig.ShownIds(), std::vector<uint64_t>{3});
  EXPECT_EQ(rig.LinesWith(L"notch: toast 4 from Fabrikam.Backup has no text, skipped"), 1);
  EXPECT_EQ(rig.LinesWith(L"notch: toast 3 from Contoso.App (1 lines, 0 actions)"), 1);
  // Everything leaves the database: only the one card shown goes.
  rig.Rows({Row(2, kNow)});
  // Rows 1, 3, 4 and 6 vanish together, yet just 3 is reported, because the others never had a
  // card to take down.
  rig.Poll();
  ASSERT_EQ(rig.removed.size(), 1u);
  EXPECT_EQ(rig.removed[0], std::vector<uint64_t>{3});
  rig.Rows({});
  rig.Poll();
  EXPECT_EQ(rig.removed.size(), 1u) << "baseline rows are not the notch's to remove";
}

TEST(NotifPoll, ReplayShowsTheLastRowsAtStartWhateverTheirAge) {
  PollRig rig;
  // Replay is read as text and asks for the last three rows to be treated as new.
  rig.replay = L"3";
  std::vector<NotifDbRow> rows;
  for (uint64_t order = 1; order <= 10; ++order) rows.push_back(Row(order, kNow - 3600 * kSecond));
  rig.Rows(rows);
  rig.Poll();
  EXPECT_EQ(rig.ShownIds(), (std::vector<uint64_t>{8, 9, 10}));
  ASSERT_GE(rig.lines.size(), 2u);
  // One poll logs twice here: first the baseline over 10 rows, then a pass with the mark set back
  // to 10 - 3 = 7, which makes 8, 9 and 10 fresh.
  EXPECT_EQ(rig.lines[0], L"notch: poll max=10 seen=0 live=10 fresh=0");
  EXPECT_EQ(rig.lines[1], L"notch: poll max=10 seen=7 live=10 fresh=3");
  // Replay stays in force: a later old row is shown too.
  rows.push_back(Row(11, kNow - 3600 * kSecond));
  rig.Rows(rows);
  rig.Poll();
  EXPECT_EQ(rig.ShownIds().back(), 11u);
}

// Asking for 50 out of 2 rows must stop at the first row; a plain unsigned 2 - 50 would wrap and
// show nothing.
TEST(NotifPoll, ReplayLargerThanTheRowsShowsThemAll) {
  PollRig rig;
  rig.replay = L"50";
  rig.Rows({Row(1, kNow), Row(2, kNow)});
  rig.Poll();
  EXPECT_EQ(rig.ShownIds(), (std::vector<uint64_t>{1, 2}));
}

// If a failed read passed for an empty table, card 2 would be removed and then shown again once
// the database came back.
TEST(NotifPoll, AFailedReadChangesNothingAndIsLoggedOncePerRun) {
  PollRig rig;
  rig.Rows({Row(1, kNow)});
  rig.Poll();
  rig.Rows({Row(1, kNow), Row(2, kNow)});
  rig.Poll();
  ASSERT_EQ(rig.ShownIds(), std::vector<uint64_t>{2});
  struct Case {
    NotifReadStatus status;
    const wchar_t* line;
  };
  const Case cases[] = {
      {NotifReadStatus::ReadFailed, L"notch: cannot read the notification database"},
      {NotifReadStatus::CannotOpen, L"notch: cannot open the notification database"},
      {NotifReadStatus::NoLibrary, L"notch: winsqlite3.dll not available"},
  };
  for (const Case& c : cases) {
    rig.lines.clear();
    rig.Fails(c.status);
    rig.Poll();
    rig.Poll();
    rig.Poll();
    // Three failed polls leave a single line. Comparing the whole list also shows that no poll
    // summary is written for a failed read.
    EXPECT_EQ(rig.lines, std::vector<std::wstring>{c.line});
    EXPECT_TRUE(rig.removed.empty()) << c.line;
    // The database comes back as it was: nothing new, nothing gone.
    rig.Rows({Row(1, kNow), Row(2, kNow)});
    rig.Poll();
    EXPECT_EQ(rig.shown.size(), 1u) << c.line;
    EXPECT_TRUE(rig.removed.empty()) << c.line;
  }
}

// If the failed read used up the baseline, row 1 would pop up as new although it was there from
// the start.
TEST(NotifPoll, AFailedFirstReadLeavesTheBaselineToTheFirstGoodOne) {
  PollRig rig;
  rig.Fails(NotifReadStatus::CannotOpen);
  rig.Poll();
  rig.Rows({Row(1, kNow)});
  rig.Poll();
  EXPECT_TRUE(rig.shown.empty());
  rig.Rows({Row(1, kNow), Row(2, kNow)});
  rig.Poll();
  EXPECT_EQ(rig.ShownIds(), std::vector<uint64_t>{2});
}

TEST(NotifPoll, RowsThatAreNoToastOrPoseAsTheNotchAreSkipped) {
  PollRig rig;
  rig.Rows({});
  rig.Poll();
  NotifDbRow tile = Row(30, kNow);
  tile.toast = false;
  // The prefixes are matched with their colon and without regard to case: "NOTCH:info" is skipped
  // while "notchy.app" is an ordinary app.
  rig.Rows({Row(21, kNow, "NOTCH:info"), Row(22, kNow, "Plugin:weather"), Row(23, kNow, "notchy.app"), tile});
  rig.Poll();
  EXPECT_EQ(rig.ShownIds(), std::vector<uint64_t>{23});
  // The skipped rows still count towards max, here the tile's 30, but live holds row 23 alone.
  EXPECT_EQ(rig.LinesWith(L"notch: poll max=30 seen=0 live=1 fresh=1"), 1);
}

TEST(NotifPoll, ATextColumnAndAPictureCarryOver) {
  PollRig rig;
  rig.Rows({});
  rig.Poll();
  NotifDbRow row = Row(9, kNow, "Contoso.Chat_8wekyb3d8bbwe!App",
                       "<toast launch=\"x\"><visual><binding><text>Ana</text>"
                       "<image placement=\"appLogoOverride\" src=\"C:\\p\\a.png\"/></binding></visual></toast>");
  row.tag = "92187";
  // The database columns are UTF-8: the two bytes C3 A1 must arrive as the single character
  // U+00E1.
  row.group = "ch\xC3\xA1t";
  rig.Rows({row});
  rig.Poll();
  ASSERT_EQ(rig.shown.size(), 1u);
  EXPECT_EQ(rig.shown[0].tag, L"92187");
  EXPECT_EQ(rig.shown[0].group, L"ch\u00E1t");
  EXPECT_EQ(rig.shown[0].launch, L"x");
  // The picture is handed to the hook and not opened, so the path need not exist.
  ASSERT_EQ(rig.images.size(), 1u);
  EXPECT_EQ(rig.images[0].first, 9u);
  EXPECT_EQ(rig.images[0].second, L"C:\\p\\a.png");
  EXPECT_EQ(rig.imageArrivals, std::vector<uint64_t>{kNow});
}

// A picture still loading when its order is reused is asked for with the old
// arrival: the card it lands on must have the same one.
TEST(NotifPoll, APictureRequestCarriesItsToastsArrival) {
  PollRig rig;
  rig.Rows({});
  rig.Poll();
  const std::string withPicture =
      "<toast><visual><binding><text>Ana</text>"
      "<image placement=\"appLogoOverride\" src=\"C:\\p\\a.png\"/></binding></visual></toast>";
  rig.Rows({Row(5, kNow - kSecond, "Contoso.Chat", withPicture)});
  rig.Poll();
  // App and payload are the same as before, so the arrival is all that tells the two requests for
  // id 5 apart.
  rig.Rows({Row(5, kNow, "Contoso.Chat", withPicture)});
  rig.Poll();
  ASSERT_EQ(rig.shown.size(), 2u);
  EXPECT_EQ(rig.shown[0].arrival, kNow - kSecond);
  EXPECT_EQ(rig.shown[1].arrival, kNow);
  ASSERT_EQ(rig.images.size(), 2u);
  EXPECT_EQ(rig.images[0].first, 5u);
  EXPECT_EQ(rig.images[1].first, 5u);
  EXPECT_EQ(rig.imageArrivals, (std::vector<uint64_t>{kNow - kSecond, kNow}));
}

TEST(NotifPayload, DecodesByTheByteOrderMark) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring text;
  };
  // The UTF-16 samples hold zero bytes, so their length is given; without it the string would end
  // at the first zero. The 7 byte sample ends in half a character, which is dropped, leaving "<t".
  // Without a mark the bytes are read as UTF-8.
  const Case cases[] = {
      {"plain UTF-8", "<t>\xC3\xA1</t>", L"<t>\u00E1</t>"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<t>\xC3\xA1</t>", L"<t>\u00E1</t>"},
      {"UTF-16 with its mark", std::string("\xFF\xFE<\0t\0>\0\xE1\0", 10), L"<t>\u00E1"},
      {"UTF-16 of odd length", std::string("\xFF\xFE<\0t\0>", 7), L"<t"},
      {"only the UTF-16 mark", "\xFF\xFE", L""},
      {"empty", "", L""},
      {"one byte", "a", L"a"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNotifPayload(c.bytes), c.text) << c.what;
}

TEST(NotifStamps, EveryFileFactMovesTheStampAndMissingFilesCountAsZero) {
  // Each check below changes one number by 1, so a fact left out of the stamp would show up as an
  // equal value.
  const FileFacts none{}, db{1000, 4096}, wal{2000, 8192};
  uint64_t base = FoldDatabaseStamp(db, wal);
  EXPECT_EQ(base, FoldDatabaseStamp(db, wal));
  EXPECT_NE(base, FoldDatabaseStamp(FileFacts{1001, 4096}, wal));
  EXPECT_NE(base, FoldDatabaseStamp(FileFacts{1000, 4097}, wal));
  EXPECT_NE(base, FoldDatabaseStamp(db, FileFacts{2001, 8192}));
  EXPECT_NE(base, FoldDatabaseStamp(db, FileFacts{2000, 8193}));
  EXPECT_NE(base, FoldDatabaseStamp(db, none)) << "the log appearing or going counts";
  EXPECT_NE(FoldDatabaseStamp(db, none), FoldDatabaseStamp(none, db)) << "which file is which counts";
  // Four zero facts still multiply the start value of 1 four times. The product exceeds 64 bits
  // and wraps, on both sides alike.
  EXPECT_EQ(FoldDatabaseStamp(none, none), 1000003ull * 1000003ull * 1000003ull * 1000003ull);

  // The settings stamp weighs the four files apart.
  EXPECT_EQ(FoldSettingsStamp(0, 0, 0, 0), 0u);
  // The weights 961, 31, 7 and 1 add up to 1000. Being different, they keep a value from counting
  // the same when it moves to another file.
  EXPECT_EQ(FoldSettingsStamp(1, 1, 1, 1), 961u + 31u + 7u + 1u);
  EXPECT_NE(FoldSettingsStamp(5, 0, 0, 0), FoldSettingsStamp(0, 5, 0, 0));
  EXPECT_NE(FoldSettingsStamp(0, 0, 5, 0), FoldSettingsStamp(0, 0, 0, 5));
  // A deleted file reads as 0, and that has to move the stamp like any other change.
  EXPECT_NE(FoldSettingsStamp(9, 9, 9, 9), FoldSettingsStamp(9, 9, 9, 0)) << "a deleted token";
}

TEST(NotifService, TheRuleOverTheServiceList) {
  using List = std::vector<std::pair<std::wstring, bool>>;
  struct Case {
    const char* what;
    List services;
    int state;
  };
  // The state is -1 without an instance, 0 when there are instances but none runs, and 1 as soon
  // as one runs. An instance has an underscore and a suffix after the service name, in any case of
  // letters; the bare name is just the template.
  const Case cases[] = {
      {"no services", {}, -1},
      {"no notification service", {{L"Spooler", true}, {L"WpnService", true}}, -1},
      {"the template alone is not one", {{L"WpnUserService", false}}, -1},
      {"a stopped instance", {{L"WpnUserService_4f2a1", false}}, 0},
      {"a running instance", {{L"wpnuserservice_4f2a1", true}}, 1},
      {"one of two runs", {{L"WpnUserService_a", false}, {L"WpnUserService_b", true}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(NotificationServiceStateOf(c.services, nullptr), c.state) << c.what;
  std::vector<std::wstring> stopped;
  // The list takes the stopped instances in the order given. Spooler is stopped too but is left
  // out, so a caller can act on the whole list.
  NotificationServiceStateOf({{L"WpnUserService_a", false}, {L"Spooler", false}, {L"WpnUserService_b", false}},
                             &stopped);
  EXPECT_EQ(stopped, (std::vector<std::wstring>{L"WpnUserService_a", L"WpnUserService_b"}));
}

}  // namespace
