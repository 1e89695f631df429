// The parameter graph view's rules without a window: the graph lines, add, delete
// and renumbering, drops onto a line, make and print, the measurement marked in
// every graph, the parameter tree, and the templates on disk.
#include <fstream>

#include "diagnosis/param_codes.h"
#include "platform/files/file_io.h"
#include "tests/support/temp_dir.h"
#include "tests/workspace/param_graph_support.h"
#include "workspace/graph_template.h"
#include "workspace/param_graph_model.h"

namespace tarnel::test {
namespace {

// Records the last picture a graph sent and counts draws and repaints, so tests can read what each
// graph put on its panel.
class TRecordingChart : public TGraphChart {
 public:
  void ShowPicture(const TGraphPicture& p) override {
    shown = p;
    ++draws;
  }
  void Repaint() override { ++repaints; }
  TGraphPicture shown;
  int draws = 0, repaints = 0;
};

// Stands in for the window: each new panel is a TRecordingChart appended to charts, so charts
// stays in the model's graph order; deletions are logged and then erased by index, and the dialogs
// log their titles and return the preset answers.
class TFakeGraphHost : public TParamGraphHost {
 public:
  TGraphChart* NewGraphPanel() override {
    charts.push_back(std::make_unique<TRecordingChart>());
    return charts.back().get();
  }
  void DeleteGraphPanel(int index) override {
    deleted.push_back(index);
    // Erasing at the index shifts every later chart down by one, matching the model's renumbering
    // of the lines after a delete.
    charts.erase(charts.begin() + index);
  }
  void ArrangePanels() override { ++arranged; }
  void SelectMeasurementLine(int index) override { measurement_line = index; }
  std::optional<std::filesystem::path> OpenTemplateDialog(const std::string& title) override {
    titles.push_back(title);
    // An empty open_answer stands for a cancelled dialog.
    return open_answer;
  }
  std::optional<std::filesystem::path> SaveTemplateDialog(const std::string& title) override {
    titles.push_back(title);
    return save_answer;
  }

  std::vector<std::unique_ptr<TRecordingChart>> charts;
  std::vector<int> deleted;
  std::vector<std::string> titles;
  int arranged = 0, measurement_line = -1;
  std::optional<std::filesystem::path> open_answer, save_answer;
};

// Six pixels per character.
int Width(const std::string& s) { return 6 * static_cast<int>(s.size()); }

// Each int is narrowed to one char, so values up to 0xFF give exact raw bytes for comparing with
// file contents.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (const int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// A file that cannot be read gives the marker text, so a missing file fails the comparison with
// readable output.
std::string ReadBytes(const std::filesystem::path& p) { return ReadWholeFile(p).value_or("<none>"); }

// Fixture of a model over a fake window host, with numbered language texts so each expected
// message shows which text was used.
class GraphView : public ParamGraphTest {
 protected:
  void SetUp() override {
    ParamGraphTest::SetUp();
    // Every text of group 1 becomes "T1/<n>", so a shown "T1/22" means text 22 was used.
    for (int g = 1; g <= 41; ++g) SetLangText(1, g, "T1/" + std::to_string(g));
    // The loop above overwrote the base fixture's texts 23 and 24, so they are set again to get
    // the full "too few data" message.
    SetLangText(1, 23, "The graph ");
    SetLangText(1, 24, " has too few data");
    SetLangText(20, 15, "Measurement of ");
    SetLangText(20, 24, "Point ");
    SetLangText(20, 23, "Point ");
    for (int d = 1; d <= 3; ++d) SetLangText(20, 24 + d, "Dir" + std::to_string(d));
    SetLangText(20, 28, "Process");
    SetLangText(20, 16, "Save a template");
    // With this format the date 20240201 shows as "01.02.24" in the measurement lines; TearDown
    // clears it again.
    LangShortDateFormat = "dd.mm.yy";
    // Measurements with values at points 1 and 2 and a flow: every kind plots.
    for (int k = 1; k <= 3; ++k)
      Make("2024020" + std::to_string(k), [k](TZamerImage& i) {
        // Measurement k has 1, 2 and 3 at point 1 and twice that at point 2, so M 2V=f(M 1V) gets
        // X values 1, 2 and 3.
        i.Sec1.Value(1, 1) = ExtendedToReal48(k);
        i.Sec1.Value(2, 1) = ExtendedToReal48(2 * k);
        i.Sec1.Params.Flow = ExtendedToReal48(k);
        i.Sec1.Params.Density = ExtendedToReal48(1);
        i.Sec1.Params.OutletPressure = ExtendedToReal48(0.001 * k * k);
        i.Sec1.Params.MotorPower = ExtendedToReal48(100);
      });
  }
  void TearDown() override {
    LangShortDateFormat.clear();
    ParamGraphTest::TearDown();
  }
  // Mode 1 opens with the efficiency and head graphs, mode 0 with one blank line, as
  // OpeningInEachMode shows.
  std::unique_ptr<TParamGraphModel> Open(int mode) {
    auto m = std::make_unique<TParamGraphModel>(graph_host_);
    m->Open(a_, list_, mode);
    return m;
  }
  // A model with lines set by drops: graph i plots Y over X by names.
  void SetNames(TParamGraphModel& m, int line, const std::string& y, const std::string& x) {
    m.Drop(line, 0, Width, y);
    // An x far past the text counts as the X part of the line.
    m.Drop(line, 1000, Width, x);
  }
  // The texts of every message shown so far, in the order they were shown.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& s : host_.shown) t.push_back(s.Text);
    return t;
  }

  TFakeGraphHost graph_host_;
  tarnel::test::TTempDir tmp_{"tarnel_graphs"};
};

TEST_F(GraphView, OpeningInEachMode) {
  auto eff = Open(1);
  // Each line is the number padded to two characters, ". ", the Y name, "=f(", the X name and ")".
  EXPECT_EQ(eff->Lines(), (std::vector<std::string>{" 1. Eff=f(Q)", " 2. Head=f(Q)"}));
  EXPECT_TRUE(eff->Graph(0).IsEfficiency() && eff->Graph(1).IsEfficiency());
  EXPECT_EQ(eff->Graph(1).Codes(), kHeadGraph);
  EXPECT_EQ(graph_host_.charts.size(), 2u);
  auto other = Open(0);
  // A blank name is four spaces.
  EXPECT_EQ(other->Lines(), (std::vector<std::string>{" 1.     =f(    )"}));
  EXPECT_FALSE(other->Graph(0).IsEfficiency());
  EXPECT_EQ(other->MeasurementLines(),
            (std::vector<std::string>{"1. Measurement of 01.02.24", "2. Measurement of 02.02.24",
                                      "3. Measurement of 03.02.24"}));
}

// The Y name is the text between "NN. " and "=f(", the X name the text inside the parentheses;
// leading spaces are kept, so " t12" is not blank, and a line is blank when either name is.
TEST_F(GraphView, NamesOfALine) {
  const struct {
    const char* Line;
    const char* Y;
    const char* X;
    bool Blank;
  } cases[] = {
      {" 1. M 1V=f(Time)", "M 1V", "Time", false},
      {"10. Fx6=f( t12)", "Fx6", " t12", false},
      {" 3.     =f(    )", "    ", "    ", true},
      {" 4. M 1V=f(    )", "M 1V", "    ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TParamGraphModel::YName(c.Line), c.Y) << c.Line;
    EXPECT_EQ(TParamGraphModel::XName(c.Line), c.X) << c.Line;
    EXPECT_EQ(TParamGraphModel::IsBlankName(c.Y) || TParamGraphModel::IsBlankName(c.X), c.Blank) << c.Line;
  }
}

TEST_F(GraphView, TenGraphsDisableAddUntilOneIsDeleted) {
  auto m = Open(0);
  // The model opens with one graph, so kMaxGraphs - 1 adds reach the limit of 10.
  for (int i = 1; i < kMaxGraphs; ++i) {
    EXPECT_TRUE(m->Buttons().Add);
    m->AddBtnClick();
  }
  EXPECT_EQ(m->GraphCount(), 10);
  EXPECT_EQ(m->Lines().back(), "10.     =f(    )");
  EXPECT_FALSE(m->Buttons().Add);
  m->SelectLine(3);  // a click on the list
  // Selecting a line does not enable Add at the limit.
  EXPECT_FALSE(m->Buttons().Add);
  EXPECT_TRUE(m->Buttons().Del && m->Buttons().Print);
  m->DelBtnClick();
  // After the delete no line is selected, so Del and Print go off while Add comes back.
  EXPECT_TRUE(m->Buttons().Add);
  EXPECT_FALSE(m->Buttons().Del || m->Buttons().Print);
}

TEST_F(GraphView, DeletingGraphTwoOfFourRenumbersTheRest) {
  auto m = Open(1);
  m->AddBtnClick();
  m->AddBtnClick();
  SetNames(*m, 3, "M 2V", "M 1V");
  // The address is taken before the delete to show that the later graph is moved down, not
  // rebuilt.
  TMyGraphic* third = &m->Graph(2);
  m->SelectLine(1);
  m->DelBtnClick();
  EXPECT_EQ(m->Lines(), (std::vector<std::string>{" 1. Eff=f(Q)", " 2.     =f(    )", " 3. M 2V=f(M 1V)"}));
  EXPECT_EQ(&m->Graph(1), third);
  // The host is told to delete the panel at the same index as the deleted graph.
  EXPECT_EQ(graph_host_.deleted, std::vector<int>{1});
  EXPECT_EQ(graph_host_.charts.size(), 3u);
  EXPECT_TRUE(host_.shown.empty());
  // Nothing selected: the message of help context 57.
  m->DelBtnClick();
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, "T1/22");
  EXPECT_EQ(host_.shown[0].HelpContext, 57);
  EXPECT_EQ(host_.shown[0].Kind, mtError);
  // The failed delete leaves the count at 3.
  EXPECT_EQ(m->GraphCount(), 3);
}

// Positions are pixels at six per character; the 16-character line ends at pixel 96, so 96 still
// counts and 97 does not.
TEST_F(GraphView, DropsOntoTheYOrXPartOfALine) {
  auto m = Open(1);
  m->AddBtnClick();
  const TParamTreeNode leaf{"Dir1(M 2V)", "M 2V", {}};
  const TParamTreeNode branch{"Point 1", "", {leaf}};
  // The reference is read again after each drop, so drops change the stored line in place.
  const std::string& line = m->Lines()[2];  // " 3.     =f(    )", 16 characters
  EXPECT_TRUE(m->CanDrop(2, 0, Width, &leaf));
  EXPECT_TRUE(m->CanDrop(2, 6 * 16, Width, &leaf));
  EXPECT_FALSE(m->CanDrop(2, 6 * 16 + 1, Width, &leaf));  // beyond the text
  // A branch node has no short name and cannot be dropped.
  EXPECT_FALSE(m->CanDrop(2, 0, Width, &branch));
  EXPECT_FALSE(m->CanDrop(0, 0, Width, &leaf));  // efficiency graph
  EXPECT_FALSE(m->CanDrop(3, 0, Width, &leaf));  // no line
  // On the number: the Y name; on the X part: the X name only.
  m->Drop(2, 1, Width, "M 2V");
  EXPECT_EQ(line, " 3. M 2V=f(    )");
  // Pixel 54 is character 9, the "f" of "=f(", which already counts as the X part.
  m->Drop(2, 6 * 9, Width, "Time");
  EXPECT_EQ(line, " 3. M 2V=f(Time)");
  // Pixel 42 is character 7, the "V" of the Y name, so the Y name is replaced and the X name
  // stays.
  m->Drop(2, 6 * 7, Width, " t 1");
  EXPECT_EQ(line, " 3.  t 1=f(Time)");
  // A drop selects the line it changed.
  EXPECT_EQ(m->SelectedLine(), 2);
  m->Drop(0, 0, Width, "M 2V");
  EXPECT_EQ(m->Lines()[0], " 1. Eff=f(Q)");
}

// Five graphs: two efficiency graphs, a plottable one at index 2, a blank one at 3 and one at 4
// that fails to load.
TEST_F(GraphView, MakeDrawsEveryGraphAndReportsBlanksOnce) {
  auto m = Open(1);
  m->AddBtnClick();
  m->AddBtnClick();
  m->AddBtnClick();
  SetNames(*m, 2, "M 2V", "M 1V");
  SetNames(*m, 4, "F 1V", "M 1V");  // no second sections: too few points
  m->MakeBtnClick();
  // The load failure comes first as an error with help 55, then a single information message, text
  // 28 with help 54, about the blank graph.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"The graph F 1V=f(M 1V) has too few data", "T1/28"}));
  EXPECT_EQ(host_.shown[0].HelpContext, 55);
  EXPECT_EQ(host_.shown[0].Kind, mtError);
  EXPECT_EQ(host_.shown[1].HelpContext, 54);
  EXPECT_EQ(host_.shown[1].Kind, mtInformation);
  EXPECT_EQ(m->Graph(2).Codes(), (TGraphCodes{MainV(1), MainV(2)}));
  // The X values are the point 1 values of the three measurements.
  EXPECT_EQ(graph_host_.charts[2]->shown.Series.at(0).X, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(graph_host_.charts[0]->shown.Series.size(), 2u);  // points and parabola
  EXPECT_EQ(graph_host_.charts[1]->shown.Series.size(), 2u);
  // A blank graph and a graph that failed to load both get no series; the failed one keeps its
  // title.
  EXPECT_TRUE(graph_host_.charts[3]->shown.Series.empty());
  EXPECT_TRUE(graph_host_.charts[4]->shown.Series.empty());
  EXPECT_EQ(graph_host_.charts[4]->shown.Title, "F 1V=f(M 1V)");

  // Drawing the selected blank graph is an error.
  host_.shown.clear();
  m->SelectLine(3);
  // Printing a blank selected graph gives an error with help 54.
  m->PrintBtnClick();
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Kind, mtError);
  EXPECT_EQ(host_.shown[0].HelpContext, 54);
}

TEST_F(GraphView, AMeasurementIsMarkedInEveryGraph) {
  auto m = Open(1);
  m->AddBtnClick();
  SetNames(*m, 2, "M 2V", "M 1V");
  m->MakeBtnClick();
  // Selecting measurement 1 marks point 1 in all three graphs.
  m->MeasurementClicked(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m->Graph(i).Selected(), 1) << i;
  // A click on a point of one graph marks the others and the measurement's line.
  TMyGraphic& g = m->Graph(2);
  // Screen x is ten times X, so x 30 hits the point with X 3, index 2.
  g.ChartClickSeries(0, 2, 30,
                     [&](int i) { return 10.0 * static_cast<double>(g.XValues()[static_cast<std::size_t>(i)]); });
  EXPECT_EQ(graph_host_.measurement_line, 2);
  EXPECT_EQ(m->Graph(0).Selected(), 2);
  EXPECT_EQ(m->Graph(1).Selected(), 2);
}

// The machine type has four points, so the Main branch has four point nodes, and each leaf reads
// "DirN(short name)".
TEST_F(GraphView, TheParameterTreeNamesWhatTheCodesName) {
  auto m = Open(0);
  const std::vector<TParamTreeNode> tree = m->ParamTree();
  ASSERT_EQ(tree.size(), 6u);
  EXPECT_EQ(tree[0].Text, "Main");
  ASSERT_EQ(tree[0].Children.size(), 4u);  // the type's points
  EXPECT_EQ(tree[0].Children[3].Text, "Point 4");
  EXPECT_EQ(tree[0].Children[3].Children[2].Text, "Dir3(M 4O)");
  EXPECT_EQ(tree[1].Children[0].Children[0].ShortName, "F 1V");
  EXPECT_EQ(tree[2].Children[1].Children[1].ShortName, "K 2P");
  // The bearing branch names each point with its code name in parentheses.
  EXPECT_EQ(tree[3].Children[0].Text, "Point 1( t 1)");
  // The fixed-parameter branch has 11 titled entries.
  EXPECT_EQ(tree[4].Children.size(), 11u);
  EXPECT_EQ(tree[4].Children[5].Text, "Title6(Fx6)");
  EXPECT_EQ(tree[5].Text, "Time (Time)");
  EXPECT_TRUE(tree[5].Children.empty());
  // Every leaf's name is a valid code of the type, and back.
  std::function<void(const TParamTreeNode&)> walk = [&](const TParamTreeNode& n) {
    if (n.Children.empty()) {
      // Each leaf's short name must turn into a code valid for four points and come back to the
      // same name.
      const std::int32_t c = ParamNameToCode(nullptr, -1, n.ShortName);
      EXPECT_TRUE(IsValidParamCode(c, 4)) << n.ShortName;
      EXPECT_EQ(ParamCodeToName(nullptr, c), n.ShortName);
    }
    for (const auto& k : n.Children) walk(k);
  };
  for (const auto& r : tree) walk(r);
}

TEST_F(GraphView, EveryValidCodeGoesBothWays) {
  int valid = 0;
  // Validity ignores the direction of the temperatures and fixed parameters and
  // everything of the time; their names stand for the plain codes.
  for (std::int32_t c = 0; c < 1024; ++c) {
    // The kind of a code is the bits under kParamKindMask; the checks below keep only the plain
    // forms whose names must map back to the same code.
    const std::int32_t kind = c & kParamKindMask;
    if (!IsValidParamCode(c, 14) || (kind == kParamTime && c != 768) ||
        ((kind == kParamBearingTemp || kind == kParamFixed) && (c & 3) != 0))
      continue;
    ++valid;
    EXPECT_EQ(ParamNameToCode(nullptr, -1, ParamCodeToName(nullptr, c)), c) << c;
  }
  // Three point kinds with three directions at 14 points, 14 plain bearing temperatures, 11 plain
  // fixed parameters and the single time code.
  EXPECT_EQ(valid, 3 * 14 * 3 + 14 + 11 + 1);
}

TEST(GraphTemplates, RecordsValidForTheMachine) {
  const struct {
    TGraphCodes R;
    int Points;
    bool Valid;
  } cases[] = {
      {{1, 0}, 4, true},
      {{1, 1}, 4, true},
      {{1, 2}, 4, false},
      {{MainV(4), 768}, 4, true},
      {{MainV(5), 768}, 4, false},
      {{64 + 4 * 2, 768}, 4, false},
      {{128 + 4 * 4, 192 + 4 * 11}, 4, true},
      {{128, 768}, 4, false},
      {{192 + 4 * 12, 768}, 14, false},
      {{1024 + 4, 768}, 14, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidTemplateRecord(c.R, true, c.Points), c.Valid) << c.R.first << "," << c.R.second;
  // With the second argument false, even a record accepted above is refused.
  EXPECT_FALSE(IsValidTemplateRecord({1, 0}, false, 4));
}

TEST(GraphTemplates, FileLayout) {
  const std::string b = GraphTemplateBytes(true, {{1, 0}, {MainV(1), -1}});
  // The exact bytes of two records with the flag set and of no records with it clear; any change
  // of layout changes these bytes.
  EXPECT_EQ(b, Bytes({0xFF, 0xFA, 1, 0, 0, 0, 0, 0, 0, 0, 69, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(GraphTemplateBytes(false, {}), Bytes({0xFF, 0xFE}));
  const TTemplateContents two = ParseGraphTemplate(Bytes({0xFF, 0xFF, 1, 0, 69, 0xC0}), true, 4);
  EXPECT_EQ(two.Graphs, (std::vector<TGraphCodes>{{1, 0}}));
  EXPECT_TRUE(two.Skipped);  // 192: fixed parameter 0
  EXPECT_FALSE(two.Failure);
}

TEST_F(GraphView, ATemplateSavedAndLoadedBackIsEqual) {
  auto m = Open(1);
  m->AddBtnClick();
  m->AddBtnClick();
  // This line stays blank, so the save warns with text 39; the first answer, Ignore, goes on
  // without it.
  m->AddBtnClick();  // stays empty: writes nothing
  SetNames(*m, 2, "M 2V", "M 1V");
  SetNames(*m, 3, "Fx6", "Time");
  const auto file = tmp_ / "pump.das";
  graph_host_.save_answer = file;
  host_.answers = {mrIgnore, mrOk};
  m->SaveBtnClick();
  // Text 39 is the blank-name warning, answered Ignore; text 29 follows the finished save and is
  // answered OK.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T1/39", "T1/29"}));
  const std::string bytes = ReadBytes(file);
  // 34 bytes are the 18 of two records in FileLayout plus two more records of 8 bytes each, so the
  // blank line wrote nothing.
  ASSERT_EQ(bytes.size(), 34u);
  EXPECT_EQ(bytes.substr(0, 2), Bytes({0xFF, 0xFA}));
  EXPECT_EQ(graph_host_.titles, std::vector<std::string>{"Save a template"});

  auto back = std::make_unique<TParamGraphModel>(graph_host_);
  // Opened in mode 0, so the loaded graphs replace the single blank line.
  back->Open(a_, list_, 0);
  host_.shown.clear();
  graph_host_.open_answer = file;
  back->LoadBtnClick();
  EXPECT_TRUE(host_.shown.empty()) << Texts()[0];
  EXPECT_EQ(back->Lines(),
            (std::vector<std::string>{" 1. Eff=f(Q)", " 2. Head=f(Q)", " 3. M 2V=f(M 1V)", " 4. Fx6=f(Time)"}));
  // A loaded graph is drawn at once, without a Make.
  EXPECT_FALSE(back->Graph(3).NoData());  // drawn at once
}

TEST_F(GraphView, AFailingSaveLeavesTheOldTemplateByteForByte) {
  const auto file = tmp_ / "old.das";
  const std::string old = Bytes({0xFF, 0xFA, 1, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(ReplaceFile(file, old));
  auto m = Open(1);
  m->AddBtnClick();
  // No measurement has a second section, so this graph has no data to save.
  SetNames(*m, 2, "F 1V", "M 1V");  // cannot be plotted
  graph_host_.save_answer = file;
  const struct {
    const char* Name;
    std::deque<std::int32_t> Answers;
    std::vector<std::string> Shown;
  } cases[] = {
      {"no to the overwrite question", {mrNo}, {"T1/17" + Utf8ToCp1251(file.string()) + "?"}},
      {"a graph without data", {mrYes}, {"T1/17" + Utf8ToCp1251(file.string()) + "?", "T1/30"}},
  };
  for (const auto& c : cases) {
    host_.shown.clear();
    host_.answers = c.Answers;
    m->SaveBtnClick();
    EXPECT_EQ(Texts(), c.Shown) << c.Name;
    EXPECT_EQ(ReadBytes(file), old) << c.Name;
  }
  // A graph without data stops the save with text 30 and help 61.
  EXPECT_EQ(host_.shown.back().HelpContext, 61);
  // Cancel at the blank-name warning.
  m->AddBtnClick();
  host_.shown.clear();
  host_.answers = {mrYes, mrCancel};
  m->SaveBtnClick();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T1/17" + Utf8ToCp1251(file.string()) + "?", "T1/39"}));
  EXPECT_EQ(ReadBytes(file), old);
  // A file that cannot be written: the message, and no file.
  auto n = Open(1);
  host_.shown.clear();
  // Saving into a missing directory returns false, shows text 30 and creates nothing.
  EXPECT_FALSE(n->SaveTemplate(tmp_ / "missing" / "x.das"));
  EXPECT_EQ(Texts(), std::vector<std::string>{"T1/30"});
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "missing"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmp_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"old.das"});  // no temporary file stays
}

// Each load runs on a fresh mode 0 model, so the expected lines show what replaced its blank line.
TEST_F(GraphView, LoadingTemplates) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;  // after the load
    std::vector<std::string> Shown;
    std::vector<std::int32_t> Helps;
  } cases[] = {
      {"old 2-byte records", Bytes({0xFF, 0xFF, 1, 0}), {" 1. Eff=f(Q)"}, {}, {}},
      {"a point the type lacks",
       GraphTemplateBytes(true, {{MainV(5), MainV(1)}, {MainV(1), MainV(2)}, {MainV(1), MainV(6)}}),
       {" 1. M 2V=f(M 1V)"},
       {"T1/41"},
       {53}},
      {"a record cut short", Bytes({0xFF, 0xFA, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}), {" 1. Head=f(Q)"}, {"T1/27"}, {0}},
      {"only the signature", Bytes({0xFF, 0xFA}), {}, {}, {}},
  };
  for (const auto& c : cases) {
    auto m = Open(0);
    const auto file = tmp_ / "t.das";
    ASSERT_TRUE(ReplaceFile(file, c.Bytes));
    graph_host_.open_answer = file;
    host_.shown.clear();
    m->LoadBtnClick();
    EXPECT_EQ(m->Lines(), c.Lines) << c.Name;
    EXPECT_EQ(Texts(), c.Shown) << c.Name;
    std::vector<std::int32_t> helps;
    for (const auto& s : host_.shown) helps.push_back(s.HelpContext);
    EXPECT_EQ(helps, c.Helps) << c.Name;
  }
}

// Each refused file leaves both efficiency graphs in place and shows error text 27; only the
// foreign signature has help 52.
TEST_F(GraphView, ARefusedTemplateLeavesTheGraphsAsTheyWere) {
  const struct {
    const char* Name;
    std::string Bytes;
    std::int32_t Help;
  } cases[] = {
      {"another machine's signature", Bytes({0xFF, 0xFE, 1, 0, 0, 0, 0, 0, 0, 0}), 52},
      {"an empty file", "", 0},
      {"one byte", Bytes({0xFF}), 0},
  };
  for (const auto& c : cases) {
    auto m = Open(1);
    const auto file = tmp_ / "t.das";
    ASSERT_TRUE(ReplaceFile(file, c.Bytes));
    graph_host_.open_answer = file;
    host_.shown.clear();
    m->LoadBtnClick();
    EXPECT_EQ(m->Lines(), (std::vector<std::string>{" 1. Eff=f(Q)", " 2. Head=f(Q)"})) << c.Name;
    ASSERT_EQ(host_.shown.size(), 1u) << c.Name;
    EXPECT_EQ(host_.shown[0].Text, "T1/27") << c.Name;
    EXPECT_EQ(host_.shown[0].Kind, mtError) << c.Name;
    EXPECT_EQ(host_.shown[0].HelpContext, c.Help) << c.Name;
  }
  // A file that is not there.
  auto m = Open(1);
  // A missing file is refused with help 52 and the two graphs stay.
  graph_host_.open_answer = tmp_ / "none.das";
  host_.shown.clear();
  m->LoadBtnClick();
  EXPECT_EQ(m->GraphCount(), 2);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 52);
  // A cancelled dialog does nothing.
  graph_host_.open_answer.reset();
  host_.shown.clear();
  m->LoadBtnClick();
  EXPECT_TRUE(host_.shown.empty());
}

TEST_F(GraphView, DeletingATemplate) {
  auto m = Open(0);
  const auto file = tmp_ / "gone.das";
  ASSERT_TRUE(ReplaceFile(file, Bytes({0xFF, 0xFA})));
  const std::string name = Utf8ToCp1251(file.string());
  graph_host_.open_answer = file;
  host_.answers = {mrNo};
  // Answering No to the question keeps the file.
  m->DelShBtnClick();
  EXPECT_TRUE(std::filesystem::exists(file));
  host_.shown.clear();
  host_.answers = {mrYes, mrOk};
  m->DelShBtnClick();
  EXPECT_FALSE(std::filesystem::exists(file));
  // The question is text 18 with the name and "?", then text 20, the name and text 21, answered
  // OK.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"T1/18" + name + "?", "T1/20" + name + "T1/21"}));
  EXPECT_EQ(host_.shown[0].HelpContext, 60);
  // Gone already: the failure, with the name unless the text ends with "!".
  for (const std::string t : {"Could not delete ", "Could not delete!"}) {
    SetLangText(1, 19, t);
    host_.shown.clear();
    host_.answers = {mrYes};
    m->DelShBtnClick();
    ASSERT_EQ(host_.shown.size(), 2u);
    EXPECT_EQ(host_.shown[1].Text, t.back() == '!' ? t : t + name + "!");
    EXPECT_EQ(host_.shown[1].HelpContext, 61);
  }
}

TEST(GraphPanels, ArrangedInRowsThatFitTheScrollBox) {
  // Five panels of 400 by 300 in a box 850 wide: two fit in a row, so the third starts a new row
  // at top 300.
  const auto p = ArrangeGraphPanels(5, 400, 300, 850);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].Left, -1);
  EXPECT_EQ(p[0].Top, -1);
  EXPECT_EQ(p[1].Left, 400);
  EXPECT_EQ(p[2].Left, -1);
  EXPECT_EQ(p[2].Top, 300);
  // A box narrower than one panel still puts one panel in each row.
  EXPECT_EQ(ArrangeGraphPanels(2, 400, 300, 100)[1].Top, 300);  // at least one per row
  // Larger only while smaller than the box, smaller only from 100 on.
  EXPECT_TRUE(PanelSideMayChange(500, 5, 600));
  EXPECT_FALSE(PanelSideMayChange(600, 5, 600));
  EXPECT_TRUE(PanelSideMayChange(600, -5, 600));
  EXPECT_TRUE(PanelSideMayChange(100, -5, 600));
  EXPECT_FALSE(PanelSideMayChange(99, -5, 600));
  EXPECT_TRUE(PanelSideMayChange(99, 5, 600));
}

}  // namespace
}  // namespace tarnel::test
