// The notch's sounds: the built-in WAV resources of Quorvane.exe, which sound
// each category and source plays through a recording SoundOut, the imported
// sounds in a temporary data folder and the names that are never played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "notch/queue/notch_ini.h"
#include "notch/queue/sounds.h"
#include "support/test_support.h"

namespace {

using qvtest::Narrow;

// Takes the place of the audio output and logs each call as text, so a test can compare the exact
// commands and their order. openResult lets a test make MCI's open fail.
class RecordingOut : public SoundOut {
 public:
  void PlayMemory(const std::wstring& resource, const void* data, size_t size) override {
    calls.push_back("memory " + Narrow(resource));
    // Keeps the bare pointer and copies nothing; it stays valid as long as the module that holds
    // the resource is loaded.
    lastData = data;
    lastSize = size;
  }
  void PlayFile(const std::wstring& path) override { calls.push_back("file " + Narrow(path)); }
  unsigned SendCommand(const std::wstring& command) override {
    calls.push_back("mci " + Narrow(command));
    // A prefix test: rfind from position 0 can match only at the start. Close and play commands
    // report success whatever openResult is.
    if (command.rfind(L"open", 0) == 0) return openResult;
    return 0;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
  const void* lastData = nullptr;
  size_t lastSize = 0;
  unsigned openResult = 0;
};

using Calls = std::vector<std::string>;

// Reads the little-endian fields of a WAV header byte by byte, so alignment does not matter. The
// top byte is widened to unsigned first, because shifting a value of 128 or more by 24 would
// overflow an int.
uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Starts with sounds on and do-not-disturb off, since either setting would silence the categories.
// Rules and imported sounds live in a temporary folder, and the built-in ones come from the real
// program file.
class NotchSounds : public ::testing::Test {
 protected:
  void SetUp() override {
    savedConfig = g_config;
    g_config = Config{};
    g_config.NotchSounds = 1;
    g_config.DoNotDisturb = 0;
    dir = qvtest::NewTempDir(L"sounds");
    ini = dir + L"\\notch.ini";
    SetNotchIniPathForTest(ini);
    exe = LoadLibraryExW((qvtest::BinDir() + L"\\Quorvane.exe").c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // exe before freeing it.
    ASSERT_NE(exe, nullptr);
    Sounds::SetResourceModuleForTest(exe);
    Sounds::SetOutForTest(&out);
  }
  void TearDown() override {
    // The recorder and the module are taken out of Sounds before the library is freed and the
    // fixture goes away, so no pointer to either is left behind. The tick source is reset as well,
    // because the import tests freeze it.
    Sounds::SetOutForTest(nullptr);
    Sounds::SetResourceModuleForTest(nullptr);
    Sounds::SetTickSourceForTest(nullptr);
    if (exe) FreeLibrary(exe);
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    g_config = savedConfig;
  }
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WriteIniString(ini, section, key, value));
  }
  // The full path expected for an imported sound: the "sounds" folder beside this test's
  // notch.ini.
  std::string SoundsFile(const std::wstring& name) { return Narrow(dir + L"\\sounds\\" + name); }

  Config savedConfig;
  std::wstring dir, ini;
  HMODULE exe = nullptr;
  RecordingOut out;
};

// Every built-in sound is a WAV resource of the program with the exact
// format and length the players expect.
TEST_F(NotchSounds, BuiltinResourcesAreMonoPcmWavesOfTheirLength) {
  struct Row {
    const wchar_t* name;
    int hundredths;
  } rows[] = {{L"SND_GOTA", 117},     {L"SND_CAMPANILLA", 272}, {L"SND_MARIMBA", 113},
              {L"SND_BURBUJA", 120},  {L"SND_DOBLE", 120},      {L"SND_CRISTAL", 326},
              {L"SND_PULSO", 201},    {L"SND_ASCENSO", 295},    {L"SND_DESCENSO", 276},
              {L"SND_TECLADO", 8},    {L"SND_OBTURADOR", 26},   {L"SND_ACORDE", 280},
              {L"SND_RADAR", 191},    {L"SND_MADERA", 84}};
  for (const Row& r : rows) {
    SCOPED_TRACE(Narrow(r.name));
    HRSRC res = FindResourceW(exe, r.name, MAKEINTRESOURCEW(10));
    ASSERT_NE(res, nullptr);
    HGLOBAL h = LoadResource(exe, res);
    const auto* p = static_cast<const unsigned char*>(LockResource(h));
    DWORD size = SizeofResource(exe, res);
    ASSERT_NE(p, nullptr);
    ASSERT_GE(size, 44u);
    // Rounded to whole samples: SND_TECLADO's 8 hundredths give 0.08 * 44100 = 3528.
    uint32_t samples = static_cast<uint32_t>(std::lround(r.hundredths / 100.0 * 44100));
    EXPECT_EQ(std::memcmp(p, "RIFF", 4), 0);
    // The RIFF size leaves out the eight bytes of the tag and of the size itself.
    EXPECT_EQ(U32(p + 4), size - 8);
    EXPECT_EQ(std::memcmp(p + 8, "WAVEfmt ", 8), 0);
    // Sixteen bytes is the length of a plain PCM format block, which puts the data chunk at offset
    // 36 and the first sample at 44.
    EXPECT_EQ(U32(p + 16), 16u);
    EXPECT_EQ(U16(p + 20), 1);          // PCM
    EXPECT_EQ(U16(p + 22), 1);          // one channel
    EXPECT_EQ(U32(p + 24), 44100u);
    EXPECT_EQ(U32(p + 28), 88200u);     // bytes per second
    EXPECT_EQ(U16(p + 32), 2);          // block
    EXPECT_EQ(U16(p + 34), 16);         // bits
    EXPECT_EQ(std::memcmp(p + 36, "data", 4), 0);
    EXPECT_EQ(U32(p + 40), 2 * samples);
    EXPECT_EQ(size, 44 + 2 * samples);
    // Not silence, and never clipped.
    int peak = 0;
    // Each sample is read as signed 16-bit, so troughs count as much as crests. The exact size
    // check above does not stop the test, so a resource that is too short would already have been
    // reported there.
    for (uint32_t i = 0; i < samples; ++i)
      peak = std::max(peak, std::abs(static_cast<int16_t>(U16(p + 44 + 2 * i))));
    EXPECT_GT(peak, 25000);
    EXPECT_LT(peak, 32767);
  }
  HRSRC teclado = FindResourceW(exe, L"SND_TECLADO", MAKEINTRESOURCEW(10));
  // The 44 header bytes plus 3528 samples of two bytes each: 44 + 7056 = 7100.
  EXPECT_EQ(SizeofResource(exe, teclado), 7100u);
}

// A built-in id plays its resource from memory; ids are compared exactly.
TEST_F(NotchSounds, PlayFindsTheBuiltinResource) {
  Sounds::Play(L"teclado");
  ASSERT_EQ(out.Take(), Calls{"memory SND_TECLADO"});
  HRSRC res = FindResourceW(exe, L"SND_TECLADO", MAKEINTRESOURCEW(10));
  // The same address as the locked resource, so the player gets the program's own data and not a
  // temporary copy.
  EXPECT_EQ(out.lastData, LockResource(LoadResource(exe, res)));
  EXPECT_EQ(out.lastSize, 7100u);
  // None of these names a sound: "Gota" and "GOTA" differ from "gota" in case, "nada" is unknown
  // and "c1" has no entry in this notch.ini.
  for (const wchar_t* silent : {L"", L"none", L"Gota", L"GOTA", L"nada", L"c1"}) {
    Sounds::Play(silent);
    EXPECT_EQ(out.Take(), Calls{}) << Narrow(silent);
  }
}

// A sound is looked up from the narrow setting to the wide one: the source's own key, then the
// category's key, then the built-in default. The steps below build on each other in one notch.ini,
// so their order matters.
TEST_F(NotchSounds, CategoriesAndSourceKeys) {
  // No [Sounds] section: the defaults.
  struct Row {
    int cat;
    const char* played;
  } defaults[] = {{Sounds::Mail, "memory SND_MARIMBA"},     {Sounds::Calendar, "memory SND_DOBLE"},
                  {Sounds::Task, "memory SND_DOBLE"},       {Sounds::Timer, "memory SND_RADAR"},
                  {Sounds::Pomodoro, "memory SND_CAMPANILLA"}, {Sounds::Shot, "memory SND_OBTURADOR"},
                  {Sounds::Long, "memory SND_OBTURADOR"},   {Sounds::Video, "memory SND_OBTURADOR"},
                  {Sounds::Logout, "memory SND_DESCENSO"},  {Sounds::Login, "memory SND_ASCENSO"}};
  for (const Row& r : defaults) {
    Sounds::PlayCat(r.cat, L"");
    EXPECT_EQ(out.Take(), Calls{r.played}) << r.cat;
  }
  // Numbers outside the categories play nothing and do not fall back to a default.
  Sounds::PlayCat(10, L"");
  Sounds::PlayCat(-1, L"");
  EXPECT_EQ(out.Take(), Calls{});

  // Keys are built from the account in lower case, so the spelling of an address does not matter.
  // A calendar's own id keeps its case: "Cal_ID" is not lowered.
  const std::wstring ana = Sounds::MailKey(L"Ana@Example.com");
  EXPECT_EQ(Narrow(ana), "Mail|ana@example.com");
  EXPECT_EQ(Narrow(Sounds::TaskKey(L"Ana@Example.com")), "Task|ana@example.com");
  EXPECT_EQ(Narrow(Sounds::CalendarKey(L"Ana@Example.com", L"Cal_ID@group")),
            "Cal|ana@example.com|Cal_ID@group");

  // Mail "none" silences every account, an empty value restores the default.
  Sounds::SetForCat(Sounds::Mail, L"none");
  Sounds::PlayCat(Sounds::Mail, L"");
  // The account has no key of its own yet, so it follows the category into silence.
  Sounds::PlayCat(Sounds::Mail, ana);
  EXPECT_EQ(out.Take(), Calls{});
  Sounds::SetForCat(Sounds::Mail, L"");
  // The key is still in the file with an empty value, since "absent" is not returned; reading it
  // gives the default "marimba".
  EXPECT_EQ(Narrow(ReadIniString(ini, L"Sounds", L"Mail", L"absent")), "");
  EXPECT_EQ(Narrow(Sounds::ForCat(Sounds::Mail)), "marimba");
  Sounds::PlayCat(Sounds::Mail, ana);
  EXPECT_EQ(out.Take(), Calls{"memory SND_MARIMBA"});

  // A per-account key silences only that account; deleting it falls back.
  Sounds::SetForKey(ana, L"none");
  // The silenced account adds nothing to the log, so the single call below belongs to the other
  // one.
  Sounds::PlayCat(Sounds::Mail, ana);
  Sounds::PlayCat(Sounds::Mail, Sounds::MailKey(L"otro@example.com"));
  EXPECT_EQ(out.Take(), Calls{"memory SND_MARIMBA"});
  Sounds::SetForKey(ana, L"gota");
  Sounds::PlayCat(Sounds::Mail, ana);
  EXPECT_EQ(out.Take(), Calls{"memory SND_GOTA"});
  Sounds::SetForKey(ana, L"");
  // For a source, an empty value deletes the key, whereas a category keeps its key with an empty
  // value. That is why Mail is still listed here.
  EXPECT_EQ(IniKeyNames(ini, L"Sounds"), (std::vector<std::wstring>{L"Mail"}));
  Sounds::PlayCat(Sounds::Mail, ana);
  EXPECT_EQ(out.Take(), Calls{"memory SND_MARIMBA"});

  // An account whose address holds '=' cannot be a key: it is not stored and
  // its mail uses the category.
  Sounds::SetForKey(Sounds::MailKey(L"a=b@example.com"), L"none");
  // The profile format would end the key at the first '=', leaving a stray entry under a shorter
  // name.
  EXPECT_EQ(IniKeyNames(ini, L"Sounds"), (std::vector<std::wstring>{L"Mail"}));
  Sounds::PlayCat(Sounds::Mail, Sounds::MailKey(L"a=b@example.com"));
  EXPECT_EQ(out.Take(), Calls{"memory SND_MARIMBA"});
}

// The three rows are the combinations in which at least one setting silences the notch. Play()
// ignores both settings, so a sound can still be tried out while the categories are mute.
TEST_F(NotchSounds, CategoriesStaySilentWithSoundsOffOrDoNotDisturbButPreviewsPlay) {
  struct Row {
    uint8_t sounds, dnd;
  } rows[] = {{0, 0}, {1, 1}, {0, 1}};
  for (const Row& r : rows) {
    g_config.NotchSounds = r.sounds;
    g_config.DoNotDisturb = r.dnd;
    Sounds::PlayCat(Sounds::Mail, L"");
    Sounds::PlayCat(Sounds::Login, Sounds::MailKey(L"x@example.com"));
    EXPECT_EQ(out.Take(), Calls{});
    Sounds::Play(L"marimba");
    EXPECT_EQ(out.Take(), Calls{"memory SND_MARIMBA"});
  }
}

// An entry reads "label|file". A .wav goes to the file player, whatever the case of its extension,
// and an mp3 is opened through MCI under the alias quorsnd. Both begin by closing that alias, so a
// previous sound stops and its name is free for the next open.
TEST_F(NotchSounds, CustomSoundsGoToTheFilePlayerOrThroughMci) {
  Set(L"CustomSounds", L"c10", L"Campana|c10.WAV");
  Set(L"CustomSounds", L"c11", L"Canción|c11.mp3");
  Sounds::Play(L"c10");
  EXPECT_EQ(out.Take(), (Calls{"mci close quorsnd", "file " + SoundsFile(L"c10.WAV")}));
  Sounds::Play(L"c11");
  EXPECT_EQ(out.Take(), (Calls{"mci close quorsnd", "mci open \"" + SoundsFile(L"c11.mp3") + "\" alias quorsnd",
                               "mci play quorsnd"}));
  // A file MCI cannot open is not played.
  out.openResult = 275;
  Sounds::Play(L"c11");
  // The play command is missing: once the open fails there is no alias to play.
  EXPECT_EQ(out.Take(), (Calls{"mci close quorsnd", "mci open \"" + SoundsFile(L"c11.mp3") + "\" alias quorsnd"}));
  out.openResult = 0;

  // A category can name a custom sound.
  Sounds::SetForCat(Sounds::Timer, L"c10");
  Sounds::PlayCat(Sounds::Timer, L"");
  // The category goes through the same lookup as Play(), so an imported sound needs no separate
  // handling.
  EXPECT_EQ(out.Take(), (Calls{"mci close quorsnd", "file " + SoundsFile(L"c10.WAV")}));
}

// notch.ini can be edited by hand: a file name that leaves the sounds folder
// or closes the MCI command's quotes is never played.
TEST_F(NotchSounds, RefusedCustomFileNamesPlayNothing) {
  // Each name holds a path separator, a drive colon, a double quote or two dots in a row, or is
  // empty. A plain name such as "c10.WAV" holds none of these.
  const wchar_t* names[] = {L"..\\x.mp3", L"a\\b.mp3",    L"a/b.mp3", L"C:x.mp3",
                            L"x.mp3\" type waveaudio alias z", L"..mp3", L"",        L"c:\\Windows\\media\\x.wav"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(Narrow(name));
    Set(L"CustomSounds", L"c5", (std::wstring(L"Mala|") + name).c_str());
    Sounds::Play(L"c5");
    // Not even the MCI close is sent, so a refused entry does not cut off a sound that is already
    // playing.
    EXPECT_EQ(out.Take(), Calls{});
  }
}

// An entry without '|' and an empty one are left out of the list, so only c1 and c4 follow the
// built-in sounds.
TEST_F(NotchSounds, ListLabelsAndInvalidEntries) {
  Set(L"CustomSounds", L"c1", L"Uno|c1.mp3");
  Set(L"CustomSounds", L"c2", L"sin barra");
  Set(L"CustomSounds", L"c3", L"");
  Set(L"CustomSounds", L"c4", L"a|b|c4.ogg");
  std::vector<SoundEntry> list = Sounds::List();
  // Fourteen built-in sounds at 0 to 13, then two valid entries at 14 and 15.
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(Narrow(list[0].id), "gota");
  EXPECT_EQ(Narrow(list[4].label), "Doble toque");
  EXPECT_EQ(Narrow(list[13].id), "madera");
  EXPECT_FALSE(list[13].custom);
  EXPECT_EQ(Narrow(list[14].id), "c1");
  EXPECT_EQ(Narrow(list[14].label), "Uno");
  EXPECT_TRUE(list[14].custom);
  EXPECT_EQ(Narrow(list[15].id), "c4");
  EXPECT_EQ(Narrow(list[15].label), "a|b");  // the label ends at the last '|'

  // "none" has a label although it plays nothing. An id that matches no usable sound gets the
  // placeholder text, whether its entry is broken (c2, c3), missing (c99) or spelled in another
  // case (Gota).
  struct Row {
    const wchar_t* id;
    const char* label;
  } rows[] = {{L"none", "Silencio"},  {L"teclado", "Clic de tecla"}, {L"pulso", "Pulso suave"},
              {L"c1", "Uno"},         {L"c2", "(no disponible)"},    {L"c3", "(no disponible)"},
              {L"Gota", "(no disponible)"}, {L"", "(no disponible)"}, {L"c99", "(no disponible)"}};
  for (const Row& r : rows) EXPECT_EQ(Narrow(Sounds::Label(r.id)), r.label) << Narrow(r.id);

  Sounds::Play(L"c2");
  EXPECT_EQ(out.Take(), Calls{});
  std::wstring label, file;
  // The split at the last '|' leaves "a|b" as the label and "c4.ogg" as the file. An entry without
  // that sign counts as not found.
  EXPECT_TRUE(Sounds::FindCustom(L"c4", &label, &file));
  EXPECT_EQ(Narrow(file), "c4.ogg");
  EXPECT_FALSE(Sounds::FindCustom(L"c2", &label, &file));

  EXPECT_EQ(Narrow(Sounds::CatLabel(Sounds::Pomodoro)), "Pomodoro: fin de los 25 minutos");
  EXPECT_EQ(Sounds::CatLabel(Sounds::Video), L"Grabaci\u00f3n de video");
  EXPECT_EQ(Narrow(Sounds::CatLabel(Sounds::Login)), "Al desbloquear el equipo");
}

// The copy is named after its id and not after the source, so two files called the same cannot
// overwrite each other. The tick is frozen to make the ids predictable.
TEST_F(NotchSounds, ImportCopiesAndListsTheFile) {
  std::wstring src = dir + L"\\Bell.MP3";
  qvtest::WriteFileBytes(src, "ID3 not really a song");
  Sounds::SetTickSourceForTest([] { return uint64_t{123456}; });
  std::wstring id = Sounds::Import(src, L"a|b");
  // The id is "c" followed by the tick.
  EXPECT_EQ(Narrow(id), "c123456");
  // The '|' in the label becomes '/', because that sign separates label and file in the entry. The
  // extension is stored in lower case.
  EXPECT_EQ(Narrow(ReadIniString(ini, L"CustomSounds", L"c123456", L"")), "a/b|c123456.mp3");
  EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\sounds\\c123456.mp3"), "ID3 not really a song");
  EXPECT_EQ(Narrow(Sounds::Label(id)), "a/b");

  // A second import within the same tick takes the next free id.
  std::wstring second = Sounds::Import(src, L"Otra");
  // 123456 is taken, so the number goes up by one; the first entry must stay as it was.
  EXPECT_EQ(Narrow(second), "c123457");
  EXPECT_EQ(Narrow(ReadIniString(ini, L"CustomSounds", L"c123456", L"")), "a/b|c123456.mp3");
  EXPECT_EQ(Narrow(ReadIniString(ini, L"CustomSounds", L"c123457", L"")), "Otra|c123457.mp3");
  EXPECT_TRUE(qvtest::FileExists(dir + L"\\sounds\\c123457.mp3"));

  // A label with a line break stays on its line.
  std::wstring third = Sounds::Import(src, L"dos\r\nl\u00edneas");
  // The carriage return and the line feed each become a space, hence the two spaces. Written as
  // they are, they would split the entry over two lines.
  EXPECT_EQ(ReadIniString(ini, L"CustomSounds", third, L""), L"dos  l\u00edneas|c123458.mp3");

  // A missing file adds nothing.
  EXPECT_EQ(Sounds::Import(dir + L"\\nada.wav", L"x"), L"");
  EXPECT_EQ(IniKeyNames(ini, L"CustomSounds").size(), 3u);

  // Imported sounds play through the same path as entries typed by hand.
  Sounds::Play(id);
  EXPECT_EQ(out.Take(), (Calls{"mci close quorsnd", "mci open \"" + SoundsFile(L"c123456.mp3") + "\" alias quorsnd",
                               "mci play quorsnd"}));
}

// The extension comes from the file name alone and only in a plain form, so
// the copy always lands in the sounds folder itself.
TEST_F(NotchSounds, ImportExtensions) {
  // A dot in a folder name does not count, with either kind of slash. Up to ten characters after
  // the dot are accepted, so "abcdefghij" passes and one more letter gives no extension. A space
  // or a letter such as ñ also gives none, and so does a bare final dot.
  struct Row {
    const wchar_t* path;
    const char* ext;
  } rows[] = {{L"C:\\Music\\Bell.MP3", ".mp3"},   {L"C:\\Music\\v1.2\\ding", ""},
              {L"C:\\Music\\ding", ""},            {L"C:\\a.b\\c.Wav", ".wav"},
              {L"x.", ""},                         {L"x.abcdefghij", ".abcdefghij"},
              {L"x.abcdefghijk", ""},              {L"x.m p3", ""},
              {L"x.m4a", ".m4a"},                  {L"C:/Music/v1.2/ding", ""},
              {L"x.\u00f1", ""}};
  for (const Row& r : rows) EXPECT_EQ(Narrow(Sounds::ImportExtension(r.path)), r.ext) << Narrow(r.path);

  // The folder's name has a dot and the file's has none, so a search through the whole path would
  // wrongly take "2\ding" as the extension and put a separator into the new file name.
  std::wstring folder = dir + L"\\v1.2";
  CreateDirectoryW(folder.c_str(), nullptr);
  qvtest::WriteFileBytes(folder + L"\\ding", "x");
  Sounds::SetTickSourceForTest([] { return uint64_t{7}; });
  EXPECT_EQ(Narrow(Sounds::Import(folder + L"\\ding", L"Ding")), "c7");
  // Without an extension the file is named by the id alone, with no dot at the end.
  EXPECT_EQ(Narrow(ReadIniString(ini, L"CustomSounds", L"c7", L"")), "Ding|c7");
  EXPECT_TRUE(qvtest::FileExists(dir + L"\\sounds\\c7"));
}

}  // namespace
