#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "import/import_record.h"
#include "import/link/link_engine.h"
#include "import/link/link_tree.h"
#include "import/link/link_util.h"
#include "import/link_importers.h"
#include "import/link_run.h"
#include "import/reading_session.h"
#include "plantdb/ui_host.h"
#include "platform/files/file_io.h"
#include "platform/files/inifile.h"
#include "platform/text/codepage.h"
#include "tests/import/reading_support.h"
#include "tests/support/msm_fixtures.h"
#include "tests/support/temp_dir.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;
using namespace instrument;

std::vector<std::int32_t> Numbers(const TImportCollector& c) {
  std::vector<std::int32_t> n;
  for (const TImportRecord& r : c.Records) n.push_back(r.Number);
  return n;
}

std::string Dir(const TReadingRig& rig) { return rig.dir.string() + "/"; }

// Settings of a sparse gigabyte are no settings: the reading stops at once with its
// message, and the file is neither read nor written over.
TEST(ReadingRoad, SettingsTooLargeStopTheReadingWithTheirMessage) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  const fs::path ini = rig.dir / "LINK.INI";
  ASSERT_TRUE(ReplaceFile(ini, "[Main]\r\nStatus=3\r\n"));
  ASSERT_EQ(::truncate(ini.c_str(), off_t{1} << 30), 0);
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 2);
  EXPECT_TRUE(c.Records.empty());
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_NE(rig.ui.shown[0].find("LINK.INI\""), std::string::npos) << rig.ui.shown[0];
  EXPECT_EQ(fs::file_size(ini), std::uintmax_t{1} << 30);
}

TEST(ReadingRoad, PtyTcpAndSavedRepliesGiveTheSameRecords) {
  // The raw save over TCP is replayed from its folder afterwards.
  fs::path dump_root;
  std::vector<std::vector<std::uint8_t>> packed[3];
  for (TRoad road : {TRoad::Pty, TRoad::Tcp}) {
    SCOPED_TRACE(RoadName(road));
    TReadingRig rig;
    rig.FillInstrument();
    ASSERT_TRUE(rig.Start(road));
    TImportCollector c;
    EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
    EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{40, 31, 32}));
    EXPECT_TRUE(rig.ui.shown.empty()) << rig.ui.shown.front();
    EXPECT_EQ(FileCount(rig.work), 0);  // every file went to its importer
    for (const TImportRecord& r : c.Records) {
      auto b = PackImportRecord(r);
      packed[static_cast<int>(road)].emplace_back(b.begin(), b.end());
    }
    ASSERT_EQ(c.Records.size(), 3u);
    EXPECT_EQ(c.Records[2].Values[6], 45);
    EXPECT_EQ(c.Records[2].Day, 5);
    EXPECT_EQ(c.Records[0].Year, 20);
  }
  // A raw save over TCP, then the folder of its replies.
  TReadingRig saver;
  saver.FillInstrument();
  ASSERT_TRUE(saver.Start(TRoad::Tcp));
  dump_root = saver.dir / "dumps";
  fs::create_directories(dump_root);
  saver.reading.directory = dump_root.string();
  saver.script = [](TImportMainModel& m) {
    m.SaveToFileClick();
    m.BtnSaveClick();
  };
  TImportCollector during_save;
  EXPECT_EQ(ImportFromLinkDevices(Dir(saver), during_save), 1);
  ASSERT_EQ(during_save.Records.size(), 3u);
  std::vector<fs::path> dated;
  for (auto& e : fs::directory_iterator(dump_root)) dated.push_back(e.path());
  ASSERT_EQ(dated.size(), 1u);
  EXPECT_EQ(dated[0].filename().string().size(), 8u);  // yyyymmdd
  for (const char* f : {"info.bin", "0.bin", "40.bin", "31.bin", "32.bin"}) EXPECT_TRUE(fs::exists(dated[0] / f)) << f;
  EXPECT_EQ(fs::file_size(dated[0] / "info.bin"), 50u);
  EXPECT_EQ(fs::file_size(dated[0] / "0.bin"), 12u + 4 * 71u);
  ASSERT_FALSE(saver.ui.shown.empty());
  EXPECT_EQ(saver.ui.shown.back().rfind("Все данные сохранены в каталог", 0), 0u);

  TReadingRig replay;
  ASSERT_TRUE(replay.Start(TRoad::Folder, dated[0]));
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(replay), c), 1);
  for (const TImportRecord& r : c.Records) {
    auto b = PackImportRecord(r);
    packed[2].emplace_back(b.begin(), b.end());
  }
  EXPECT_EQ(packed[0], packed[1]);
  EXPECT_EQ(packed[0], packed[2]);
}

TEST(ReadingRoad, ARawSaveAsksBeforeItEmptiesAFolderThatHoldsFiles) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  const fs::path root = rig.dir / "dumps";
  rig.reading.directory = root.string();
  rig.script = [](TImportMainModel& m) {
    m.SaveToFileClick();  // first save: an empty folder, no question
    m.SaveToFileClick();  // the same day again: asked, and declined
  };
  rig.ui.answers = {mrOk, mrNo};  // the report of the first save, then No
  TImportCollector c;
  ImportFromLinkDevices(Dir(rig), c);
  ASSERT_EQ(rig.ui.shown.size(), 2u);
  EXPECT_NE(rig.ui.shown[1].find("уже содержит файлы"), std::string::npos);
  EXPECT_EQ(FileCount(root), 5);  // kept as they were
}

TEST(ReadingRoad, FaultsMidListAndMidDownloadGiveTheirMessagesAndLeaveNoFile) {
  struct Case {
    const char* what;
    TFault fault;
    std::size_t records;
  };
  const Case cases[] = {
      {"list block 2", {TFaultKind::BadChecksum, lcReadList, 2, -1}, 0},
      {"second block of a measurement", {TFaultKind::ShortReply, lcReadObject, 2, -1, 3}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TReadingRig rig;
    rig.FillInstrument();
    rig.inst.faults.push_back(k.fault);
    ASSERT_TRUE(rig.Start(TRoad::Tcp));
    TImportCollector c;
    EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 2);  // OK without records
    EXPECT_EQ(c.Records.size(), k.records);
    ASSERT_FALSE(rig.ui.shown.empty());
    EXPECT_EQ(rig.ui.shown[0], Cp1251ToUtf8(LinkErrorText(leDataRead)));
    EXPECT_EQ(FileCount(rig.work), 0);
  }
}

// Over a serial line the block before a measurement's values answers late, and
// its resend late too: the reading imports what it imports over TCP; the late
// block never stands in for the values' block.
TEST(ReadingRoad, ALateSerialBlockImportsTheInstrumentsValues) {
  const auto fill = [](TReadingRig& rig) {
    rig.FillInstrument();
    rig.inst.list.resize(1);  // measurement 40 alone
    TMsmValues v;
    v.number = 40;
    v.values = {{0, 1.25f}, {12, 4.2f}, {20, 7.5f}};
    rig.inst.AddObject(255, 40, MerloSFile(v));
  };
  const auto packed = [](const TImportCollector& c) {
    std::vector<std::vector<std::uint8_t>> p;
    for (const TImportRecord& r : c.Records) {
      const auto b = PackImportRecord(r);
      p.emplace_back(b.begin(), b.end());
    }
    return p;
  };
  TReadingRig tcp;
  fill(tcp);
  ASSERT_TRUE(tcp.Start(TRoad::Tcp));
  TImportCollector want;
  ASSERT_EQ(ImportFromLinkDevices(Dir(tcp), want), 1);
  ASSERT_EQ(want.Records.size(), 1u);

  TReadingRig rig;
  fill(rig);
  // Blocks of 57 bytes: block 12 ends at byte 684, block 13 holds values 10 to 23.
  rig.inst.faults.push_back({TFaultKind::Delay, lcReadObject, 12, 2, 800});
  rig.repeat_count = 3;
  ASSERT_TRUE(rig.Start(TRoad::Pty));
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(packed(c), packed(want));
  EXPECT_TRUE(rig.ui.shown.empty()) << rig.ui.shown.front();
  EXPECT_EQ(FileCount(rig.work), 0);
}

TEST(ReadingRoad, AFailedListLeavesNoEntriesBehind) {
  TReadingRig rig;
  rig.FillInstrument();
  rig.inst.faults.push_back({TFaultKind::BadChecksum, lcReadList, 3, -1});
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  bool empty = false;
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    empty = m.Tree.Empty() && !m.S.Buttons.LoadEnabled;
  };
  TImportCollector c;
  ImportFromLinkDevices(Dir(rig), c);
  EXPECT_TRUE(empty);
}

// The user changes the link settings and answers "no" to ending the work with the
// link: the next connection goes over the new port.
TEST(ReadingRoad, SettingsStoredInTheWindowHoldForTheNextConnection) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  const std::string tcp = ReadWholeFile(rig.ini).value_or("");
  const std::size_t at = tcp.find("EthernetPort=");
  ASSERT_NE(at, std::string::npos);
  const int port = std::stoi(tcp.substr(at + 13));
  ReplaceFile(rig.ini, "[Main]\r\nStatus=0\r\nComPort=1\r\n[ComPorts]\r\nCOM1=/nonexistent/tty\r\n");
  bool failed_first = false, found = false;
  std::int32_t closed = 0;
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    failed_first = m.Tree.Empty();
    rig.reading.settings = [&](const std::string& ini) {
      TIniFile f(ini);
      f.WriteInteger("Main", "Status", lsEthernet);
      f.WriteString("Main", "IP", "127.0.0.1");
      f.WriteInteger("Main", "EthernetPort", port);
      return 1;
    };
    m.InterfaceSetupClick();
    closed = rig.reading.closed;
    rig.reading.closed = 0;
    m.BtnTestClick();
    found = !m.Tree.Empty();
  };
  TImportCollector c;
  ImportFromLinkDevices(Dir(rig), c);
  EXPECT_TRUE(failed_first);
  EXPECT_EQ(closed, mrCancel);
  EXPECT_TRUE(found);
}

TEST(ReadingRoad, AnInstrumentWithoutMeasurementsSaysSoAndNoReadError) {
  TReadingRig rig;
  rig.inst.device.device_type = 120;
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  bool empty = false;
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    empty = m.Tree.Empty() && !m.S.Buttons.LoadEnabled;
  };
  TImportCollector c;
  ImportFromLinkDevices(Dir(rig), c);
  EXPECT_TRUE(empty);
  EXPECT_EQ(rig.ui.shown, (std::vector<std::string>{"Нет ни одного замера в приборе !"}));
}

TEST(ReadingRoad, AStoppedDownloadLeavesNoFileAndSaysSo) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    rig.ui.stop_after = 4;
    m.SelectNode(m.Tree.Root());
    m.BtnLoadClick();
  };
  TImportCollector c;
  ImportFromLinkDevices(Dir(rig), c);
  EXPECT_TRUE(c.Records.empty());
  ASSERT_FALSE(rig.ui.shown.empty());
  EXPECT_EQ(rig.ui.shown.back(), Cp1251ToUtf8(LinkErrorText(leStoppedByUser)));
  EXPECT_EQ(FileCount(rig.work), 0);
}

// A refused file does not end the reading: every measurement the importer takes
// is imported, and one box at the end names each refusal with its reason.
TEST(ReadingRoad, RefusedFilesAreNamedTogetherAndTheRestIsImported) {
  TReadingRig rig;
  rig.FillInstrument();
  // Measurements 40 and 31 hold files of another family.
  rig.inst.AddObject(255, 40, std::vector<std::uint8_t>(100, 1));
  rig.inst.AddObject(255, 31, std::vector<std::uint8_t>(100, 1));
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  std::vector<std::string> texts;
  rig.script = [&](TImportMainModel& m) {
    ReadEverything(m);
    for (TLinkNode* n : m.Tree.Nodes()) texts.push_back(n->Text.substr(0, 3));
  };
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{32}));
  EXPECT_EQ(texts, (std::vector<std::string>{"Vor", "(-)", "Lin", "(-)", "(+)"}));
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  const std::string& box = rig.ui.shown[0];
  EXPECT_EQ(box.rfind(Cp1251ToUtf8(LinkErrorText(leImporter)) + "\n\n", 0), 0u);
  const std::size_t first = box.find("#040_"), second = box.find("#031_");
  EXPECT_NE(first, std::string::npos) << box;
  EXPECT_NE(second, std::string::npos) << box;
  EXPECT_LT(first, second);
  // The heading is not said again as a file's reason, and each file is named once.
  const std::string heading = Cp1251ToUtf8(LinkErrorText(leImporter));
  EXPECT_EQ(box.find(heading, heading.size()), std::string::npos) << box;
  EXPECT_EQ(box.find("#040_", first + 1), std::string::npos) << box;
}

// A measurement whose values are all 0.0 is a reading and is imported; one whose
// date no calendar has is named with that date.
TEST(ReadingRoad, AZeroReadingIsImportedAndAnImpossibleDateIsNamed) {
  TReadingRig rig;
  rig.FillInstrument();
  TMsmValues zeros;
  zeros.number = 31;
  zeros.values = {{0, 0.0f}, {7, 0.0f}};
  TMsmValues impossible;
  impossible.number = 40;
  impossible.day = 37;
  impossible.month = 13;
  auto bytes = [](const TBytes& v) { return std::vector<std::uint8_t>(v.begin(), v.end()); };
  rig.inst.AddObject(255, 31, bytes(MerloSFile(zeros)));
  rig.inst.AddObject(255, 40, bytes(MerloSFile(impossible)));
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{31, 32}));
  ASSERT_FALSE(c.Records.empty());
  for (std::int16_t v : c.Records[0].Values) EXPECT_EQ(v, 0);
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  const std::string& box = rig.ui.shown[0];
  const std::size_t file = box.find("#040_");
  ASSERT_NE(file, std::string::npos) << box;
  EXPECT_NE(box.find(".msm\nНеверная дата замера: 37.13.2021", file), std::string::npos) << box;
  EXPECT_EQ(box.find("#031_"), std::string::npos) << box;
}

// The simulator's edge preset, read whole: every measurement the importer takes is
// imported, and one box names the two it refused.
TEST(ReadingRoad, TheEdgePresetImportsWhatTheImporterTakesAndNamesTheRest) {
  TReadingRig rig;
  std::string error;
  ASSERT_TRUE(LoadDescription(TARNEL_EDGE_INI, rig.inst, &error)) << error;
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{40, 31, 33}));
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  const std::string& box = rig.ui.shown[0];
  EXPECT_EQ(box.rfind(Cp1251ToUtf8(LinkErrorText(leImporter)), 0), 0u) << box;
  for (const char* refused : {"#041_", "#032_"}) EXPECT_NE(box.find(refused), std::string::npos) << box;
  for (const char* taken : {"#040_", "#031_", "#033_"}) EXPECT_EQ(box.find(taken), std::string::npos) << box;
}

TEST(ReadingRoad, AlreadyReadMeasurementsAreAskedForAndSkippedOnNo) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  std::size_t first = 0;
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    TLinkNode* folder = m.Tree.Root()->Children[1].get();
    m.SelectNode(folder->Children[1].get());  // measurement 32
    m.BtnLoadClick();
    first = LinkImportForm->Records.size();
    m.SelectNode(m.Tree.Root());
    rig.ui.answers = {mrNo};  // 1 of 3 read before: skip it
    m.BtnLoadClick();
    m.BtnSaveClick();
  };
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{32, 40, 31}));
  ASSERT_EQ(rig.ui.shown.size(), 1u);
  EXPECT_EQ(rig.ui.shown[0], "Данные (1 из 3) были уже считаны ! Считать эти данные снова ?");
}

// A list longer than the link's room: what fits is read and can be downloaded, and
// the box names the list entries left out.
TEST(ReadingRoad, AListLongerThanTheRoomIsReadAsFarAsItFitsAndSaysWhatWasLeftOut) {
  TReadingRig rig;
  rig.FillInstrument();
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  std::size_t nodes = 0;
  rig.script = [&](TImportMainModel& m) {
    LinkObj()->ListRoom = 2;
    m.BtnTestClick();
    nodes = m.Tree.Nodes().size();
    m.SelectNode(m.Tree.Root());
    m.BtnLoadClick();
    m.BtnSaveClick();
  };
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(nodes, 3u);  // the root, measurement 40 and the empty folder
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{40}));
  EXPECT_EQ(rig.ui.shown, (std::vector<std::string>{"В приборе больше замеров, чем вмещает список: считаны первые 2, "
                                                    "записи списка прибора с 3-й по 4-ю не считаны."}));
}

// A measurement deep in nested folders whose file path is beyond the system's limit
// is left out and named; the others of the reading are read.
TEST(ReadingRoad, AMeasurementWhosePathIsTooLongIsLeftOutAndTheRestIsRead) {
  TReadingRig rig;
  rig.inst.device.device_type = 120;
  rig.inst.device.link_version = 201;  // folders nest by the parent's number
  rig.inst.block_payload = 57;
  auto add = [&](std::uint16_t number, std::uint16_t kind, const std::string& name, std::uint32_t parent, int day) {
    TLinkListEntry e = MakeEntry(number, 255, number, kind, name, 2021, 3, day, 5, 6, 7);
    PutLe32(&e.b[14], parent);
    std::vector<std::uint8_t> payload;
    if (kind == 22) {
      TMsmValues v;
      v.number = number;
      v.day = day;
      const TBytes f = MerloSFile(v);
      payload.assign(f.begin(), f.end());
    }
    rig.inst.AddEntry(e, payload);
  };
  add(40, 22, "", 0, 1);
  // 72 folders of 29 letters (58 bytes each in UTF-8): more than PATH_MAX together.
  const std::string name(29, '\xC6');  // a Cyrillic letter in code page 1251
  for (std::uint16_t i = 0; i < 72; ++i) add(100 + i, 9, name, i == 0 ? 0 : 100 + i - 1, 2);
  add(41, 22, "", 100 + 71, 3);
  add(42, 22, "", 0, 4);
  ASSERT_TRUE(rig.Start(TRoad::Tcp));
  std::string deep;
  rig.script = [&](TImportMainModel& m) {
    m.BtnTestClick();
    for (TLinkNode* n : m.Tree.Nodes())
      if (n->Entry.NumberLow() == 41) deep = Cp1251ToUtf8(n->Text);
    ReadEverything(m);
  };
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 1);
  EXPECT_EQ(Numbers(c), (std::vector<std::int32_t>{42, 40}));
  ASSERT_FALSE(deep.empty());
  EXPECT_EQ(rig.ui.shown, (std::vector<std::string>{
                              "Не считаны замеры, путь к файлу которых длиннее, чем допускает система (1):\n" + deep}));
  EXPECT_EQ(FileCount(rig.work), 0);
}

// A serial instrument lost after its list was read: its port is gone, the line
// hangs up in the middle of a transfer, or it no longer answers. The reading says
// which, and nothing is left in the work folder.
TEST(ReadingRoad, ASerialInstrumentLostAfterTheListSaysSo) {
  enum class TLoss { Gone, HangUp, Silent };
  struct Case {
    TLoss loss;
    const char* cause;
  };
  const Case cases[] = {
      {TLoss::Gone, "порт прибора больше не открывается"},
      {TLoss::HangUp, "ошибка ввода-вывода на порту прибора"},
      {TLoss::Silent, "прибор не отвечает"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cause);
    TReadingRig rig;
    rig.FillInstrument();
    if (k.loss == TLoss::Silent) rig.inst.faults.push_back({TFaultKind::Silence, lcReadObject});
    ASSERT_TRUE(rig.Start(TRoad::Pty));
    // The port is reached through a link of its own, so that it can vanish for good.
    const std::string text = ReadWholeFile(rig.ini).value_or("");
    const std::size_t at = text.find("COM1=");
    ASSERT_NE(at, std::string::npos);
    const fs::path tty = rig.dir / "ttyUSB0";
    fs::create_symlink(text.substr(at + 5, text.find('\r', at) - at - 5), tty);
    ReplaceFile(rig.ini, text.substr(0, at) + "COM1=" + tty.string() + "\r\n");
    bool listed = false;
    rig.script = [&](TImportMainModel& m) {
      m.BtnTestClick();
      listed = !m.Tree.Empty();
      if (k.loss == TLoss::Gone) fs::remove(tty);
      const int before = rig.inst.Commands();
      if (k.loss == TLoss::HangUp)
        rig.ui.on_turn = [&] {
          if (rig.inst.Commands() > before) rig.StopInstrument();
        };
      m.SelectNode(m.Tree.Root());
      m.BtnLoadClick();
      rig.ui.on_turn = nullptr;
    };
    TImportCollector c;
    ImportFromLinkDevices(Dir(rig), c);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(c.Records.empty());
    ASSERT_EQ(rig.ui.shown.size(), 1u);
    EXPECT_EQ(rig.ui.shown[0], std::string("Связь с прибором потеряна после чтения списка замеров: ") + k.cause +
                                   ". Проверьте, что прибор подключен и включен, и установите связь заново.");
    EXPECT_EQ(FileCount(rig.work), 0);
  }
}

TEST(ReadingSession, OpeningRules) {
  TReadingRig rig;
  char missing[256] = {};
  const std::string p = (rig.dir / "none.ini").string();
  std::memcpy(missing, p.data(), p.size());
  EXPECT_EQ(RunReadingSession(missing, nullptr, "", LinkImportPairs, kLinkImportPairs), -66);
  ReplaceFile(rig.ini, "");
  ASSERT_EQ(CreateImportMainDlg(rig.ini.c_str(), "", LinkImportPairs, kLinkImportPairs), 1);
  EXPECT_EQ(CreateImportMainDlg(rig.ini.c_str(), "", LinkImportPairs, kLinkImportPairs), 2);
  FreeImportMainDlg(1);
  EXPECT_EQ(ImportMainModel(), nullptr);
  EXPECT_EQ(LinkObj(), nullptr);
  // Without a window factory the window cannot be made.
  ReadingWindows() = nullptr;
  char ini[256] = {};
  std::memcpy(ini, rig.ini.c_str(), rig.ini.string().size());
  EXPECT_EQ(RunReadingSession(ini, nullptr, "", LinkImportPairs, kLinkImportPairs), -200);
  EXPECT_EQ(ImportMainModel(), nullptr);
}

TEST(ReadingSession, AMissingSettingsFileIsCreatedWithTheDefaults) {
  TReadingRig rig;
  rig.script = [](TImportMainModel&) {};
  TImportCollector c;
  EXPECT_EQ(ImportFromLinkDevices(Dir(rig), c), 2);  // cancelled
  ASSERT_TRUE(fs::exists(rig.ini));
  const std::string text = *ReadWholeFile(rig.ini);
  EXPECT_NE(text.find("Status=2"), std::string::npos);
  EXPECT_NE(text.find("[Vorn-120]\r\nTypes=$09$16"), std::string::npos);
}

// --- the list tree -------------------------------------------------------------

TLinkListEntry E(std::uint16_t number, std::uint16_t kind, std::uint32_t parent = 0, int day = 1, int hour = 0) {
  TLinkListEntry e = MakeEntry(number, 255, number, kind, "n" + std::to_string(number), 2021, 3, day, hour, 0, 0);
  PutLe32(&e.b[14], parent);
  return e;
}

std::string Shape(const TLinkNode* n) {
  std::string s = std::to_string(LinkEntryNumber(n->Entry));
  if (!n->Children.empty()) {
    s += "(";
    for (auto& c : n->Children) s += Shape(c.get()) + (c == n->Children.back() ? "" : " ");
    s += ")";
  }
  return s;
}

std::string Build(std::int32_t protocol, std::vector<TLinkListEntry> entries) {
  TLinkTree t;
  t.AddRoot("dev");
  BuildLinkTree(t, 120, protocol, entries);
  return Shape(t.Root());
}

TEST(LinkTree, TheThreeWaysOfBuilding) {
  EXPECT_EQ(Build(107, {E(1, 0), E(2, 9), E(3, 0), E(4, 0), E(5, 9), E(6, 0)}), "0(1 2(3 4) 5(6))");
  // Protocol 150: the reference's low word names the list position.
  EXPECT_EQ(Build(150, {E(10, 9), E(11, 9), E(12, 4), E(13, 0, 0x00010003u), E(14, 0, 99)}), "0(10 11 12(13) 14)");
  // Protocol 200: by parent number, newest first, kinds 8 and 255 left out.
  EXPECT_EQ(Build(200, {E(30, 9), E(31, 0, 30, 1), E(32, 0, 30, 3), E(33, 0, 30, 2), E(34, 8), E(35, 255, 30)}),
            "0(30(32 33 31))");
}

TEST(LinkTree, EntriesAreCleanedAndNamed) {
  TLinkListEntry e = MakeEntry(12, 255, 0, 0, "", 121, 0, 0, 25, 61, 62);
  CleanListEntry(e);
  const TLinkTimeDate td{e.Time(), e.Date()};
  EXPECT_EQ(LinkDateText(td), "01.01.2021");
  EXPECT_EQ(td.Hour(), 1);
  EXPECT_EQ(Cp1251ToUtf8(TLinkTree::NodeText(120, e)), "(-) Замер №012, от 01.01.2021, в 01:01:02");
  TLinkTree t;
  TLinkButtons b;
  t.AddRoot("dev");
  TLinkNode* route = t.AddNode(t.Root(), E(5, 5), 120);
  TLinkNode* six = t.AddNode(t.Root(), E(6, 6), 120);
  EXPECT_FALSE(t.Select(route));
  ASSERT_TRUE(t.Select(six));
  t.UpdateButtons(b);
  EXPECT_FALSE(b.LoadEnabled);
  t.Select(t.Root());
  t.UpdateButtons(b);
  EXPECT_TRUE(b.LoadEnabled);
  EXPECT_FALSE(b.SaveVisible);
  TLinkTree::MarkRead(*six);
  t.UpdateButtons(b);
  EXPECT_TRUE(b.SaveVisible && b.SaveEnabled);
  EXPECT_EQ(six->Text.substr(0, 3), "(+)");
}

TEST(LinkTexts, FormatsTakeOnlyTheirOwnPlaces) {
  EXPECT_EQ(FormatLinkText("a %s b %d c %n %x %", {"1", "2", "3"}), "a 1 b 2 c %n %x %");
  EXPECT_EQ(FormatLinkText("%s %s", {"1"}), "1 ");
  // Zeros in front up to the digits a "%.Nd" asks; more digits stay whole.
  struct TCase {
    const char* format;
    std::vector<std::string> args;
    const char* want;
  } cases[] = {
      {"%.2d.%.2d.%.4d", {"3", "12", "2021"}, "03.12.2021"},
      {"%.2d|%.2d", {"123", "-4"}, "123|-04"},
      {"%.0d %.d %.xd %.2", {"1"}, "%.0d %.d %.xd %.2"},
      {"%.3d", {}, ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatLinkText(c.format, c.args), c.want) << c.format;
  EXPECT_EQ(ElapsedText(3723000), "1:02:03");
}

// What downloads broken off midway left in the work folder goes, at any depth (the
// instrument's folders nest); the finished files and whatever else is there stay,
// a ".part" of another name, a folder and a link of that name too, and a folder
// outside that a link leads to.
TEST(ReadingFiles, UnfinishedDownloadsAreRemovedAndNothingElse) {
  const TTempDir dir("tarnel_unfinished");
  const fs::path work = LinkWorkDir(dir.Path().string());
  fs::path deep = work;
  for (int i = 0; i < 40; ++i) deep /= "F" + std::to_string(i);
  fs::create_directories(work / "Route 1" / "Line 2");
  fs::create_directories(deep);
  for (const fs::path& f : {work / "Vib#001.msm.part", work / "Route 1" / "Line 2" / "Vib#002.msm.part",
                            deep / "Vib#005.msm.part", work / "Vib#003.msm", work / "Route 1" / "Vib#004.msm",
                            work / "notes.txt", work / "notes.part", work / ".msm.part"})
    ASSERT_TRUE(ReplaceFile(f, "bytes"));
  fs::create_directories(work / "Folder.msm.part");
  fs::create_symlink(work / "Vib#003.msm", work / "Link.msm.part");
  fs::create_directories(dir.Path() / "outside");
  ASSERT_TRUE(ReplaceFile(dir.Path() / "outside" / "Vib#006.msm.part", "bytes"));
  fs::create_directory_symlink(dir.Path() / "outside", work / "Linked folder");
  RemoveUnfinishedDownloads(dir.Path().string());
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(work))
    if (!e.is_directory() || e.is_symlink()) left.push_back(e.path().lexically_relative(work).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".msm.part", "Link.msm.part", "Linked folder", "Route 1/Vib#004.msm",
                                            "Vib#003.msm", "notes.part", "notes.txt"}));
  EXPECT_TRUE(fs::is_directory(work / "Folder.msm.part"));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(fs::exists(dir.Path() / "outside" / "Vib#006.msm.part"));
  // No work folder: nothing to do.
  RemoveUnfinishedDownloads((dir.Path() / "none").string());
}

}  // namespace
}  // namespace tarnel::test
