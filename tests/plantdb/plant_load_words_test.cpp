// What the load of damaged plants says, in the words of the built language libraries,
// as the user reads them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "plantdb/language_module.h"
#include "platform/text/codepage.h"
#include "tests/plantdb/zavod_files_support.h"

namespace tarnel::test {
namespace {

class PlantLoadWordsTest : public ZavodFilesTest {
 protected:
  void TearDown() override {
    ReleaseLanguageModule();
    ZavodFilesTest::TearDown();
  }
  // The language's texts; the reference tables stay those of the fixture.
  static void Speak(const char* language) {
    ReleaseLanguageModule();
    const std::string tables = LanguageDir;
    ASSERT_TRUE(LoadLanguage(TARNEL_PROGRAM_DIR, std::string(language) + ".dll"));
    LanguageDir = tables;
  }
  // The texts shown, in UTF-8.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const TShownMessage& m : host_.shown) texts.push_back(Cp1251ToUtf8(m.Text));
    return texts;
  }
  fs::path File(const char* plant, const char* name) const { return dir_ / plant / name; }
};

struct Words {
  const char* language;
  const char* blank;
  const char* all;
};

const Words kWords[] = {
    {"Russian",
     "При загрузке отброшено пустых записей (агрегатов, замеров, ремонтов): 2. Завод \"Works\": записи были пусты "
     "(одни нули или пробелы, как в поврежденном файле) и больше не сохраняются.\n"
     "Записи замеров, не составляющие целого замера, при загрузке отложены: vb.tpf (1). Завод \"Works\": раздел без "
     "основной записи, запись без ключа и даты или основная запись без объявленных в ней разделов. Они не "
     "показываются и сохраняются в файле без изменений.",
     "При загрузке отброшено записей агрегатов: 3. Завод \"Keeps\": тип, группа или элемент агрегата не найдены в "
     "справочниках.\n"
     "При загрузке отброшено пустых записей (агрегатов, замеров, ремонтов): 1. Завод \"Keeps\": записи были пусты "
     "(одни нули или пробелы, как в поврежденном файле) и больше не сохраняются.\n"
     "Файлы завода, оборванные внутри записи: p01.tpf, vb.tpf. Завод \"Keeps\": часть файла после последней целой "
     "записи не загружена и сохраняется в файле без изменений."},
    {"English",
     "Blank records (machine units, measurements, repairs) dropped while loading: 2. Plant \"Works\": the records "
     "were empty (zeros or blanks only, as a damaged file holds them) and are not saved again.\n"
     "Measurement records that belong to no whole measurement, kept aside while loading: vb.tpf (1). Plant "
     "\"Works\": a section without its main record, a record without key and date, or a main record without the "
     "sections it announces. They are not shown and are kept in the file as they are.",
     "Machine unit records dropped while loading: 3. Plant \"Keeps\": machine type, group or element not found in the "
     "reference tables.\n"
     "Blank records (machine units, measurements, repairs) dropped while loading: 1. Plant \"Keeps\": the records "
     "were empty (zeros or blanks only, as a damaged file holds them) and are not saved again.\n"
     "Plant files that end inside a record: p01.tpf, vb.tpf. Plant \"Keeps\": what follows the last whole record was "
     "not loaded and is kept in the file as it is."},
};

// Blank records are named in words of their own, and so are measurement records that
// are no whole measurement; machine records left aside keep theirs; files cut inside a
// record are named after them, in one message.
TEST_F(PlantLoadWordsTest, DroppedAndCutRecordsAreNamedInTheirOwnWords) {
  const Files works = Generate(kWorks), keeps = Generate(kUnplaceable);
  const std::string zeros(sizeof(TZamerRec), '\0');
  std::string headless(sizeof(TZamerRec), ' ');
  headless[20] = 'x';
  WriteFile(File("Works", "vb.tpf"), works.at("vb.tpf") + zeros + headless + std::string(sizeof(TZamerRec), ' '));
  WriteFile(File("Keeps", "remont.tpf"), keeps.at("remont.tpf") + std::string(sizeof(TRemontRec), ' '));
  WriteFile(File("Keeps", "p01.tpf"), keeps.at("p01.tpf") + keeps.at("p01.tpf").substr(4, 100));
  WriteFile(File("Keeps", "vb.tpf"), keeps.at("vb.tpf") + keeps.at("vb.tpf").substr(4, 300));
  for (const Words& w : kWords) {
    SCOPED_TRACE(w.language);
    Speak(w.language);
    host_.shown.clear();
    Load("Works");
    Load("Keeps");
    ASSERT_EQ(host_.shown.size(), 2u);
    EXPECT_EQ(Shown()[0], w.blank);
    EXPECT_EQ(Shown()[1], w.all);
    for (const TShownMessage& m : host_.shown) {
      EXPECT_EQ(m.Kind, mtError);
      EXPECT_EQ(m.HelpContext, 35);
    }
  }
}

// The process may hold no more open files: the plant directory that cannot be read for
// it says so.
TEST_F(PlantLoadWordsTest, APlantDirectoryUnreadableForTooManyOpenFilesSaysWhy) {
  Generate(kWorks);
  const std::pair<const char*, const char*> words[] = {
      {"Russian",
       "Не удается прочитать каталог завода \"Works\" (открыто слишком много файлов). Повторить попытку или "
       "пропустить этот каталог?"},
      {"English", "Cannot read the plant directory \"Works\" (too many files are open). Retry or skip this directory?"},
  };
  for (const auto& [language, text] : words) {
    SCOPED_TRACE(language);
    Speak(language);
    base_ = std::make_unique<TGlobalBase>(dir_.string(), &view_);
    GlobalBase = base_.get();
    host_.shown.clear();
    host_.answers = {mrIgnore};
    // Room for the listing of the base and three files more: the plant's fourth file
    // finds none.
    const int lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(lowest_free + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    base_->LoadZavods();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(base_->ZavodCount(), 0);
    ASSERT_EQ(host_.shown.size(), 1u);
    EXPECT_EQ(Shown()[0], text);
    EXPECT_EQ(host_.shown[0].HelpContext, 36);
  }
}

}  // namespace
}  // namespace tarnel::test
