#include "platform/memory/large_blocks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/files/file_io.h"
#include "tests/support/temp_dir.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;

// Bytes that differ from file to file, so a leftover of an earlier read shows.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::mt19937 gen(seed);
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class ReadBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  tarnel::test::TTempDir dir_{"tarnel_readbuf"};
};

// The bytes of a file taken n at a time through the chunks, joined again.
std::string TakeAll(TFileChunks& chunks, std::size_t n) {
  std::string out;
  for (std::string_view v; !(v = chunks.Take(n)).empty();) {
    out.append(v);
    if (v.size() < n) {
      EXPECT_TRUE(chunks.Take(n).empty());  // a short piece only at the end
    }
  }
  return out;
}

// One small buffer over files of growing and shrinking sizes, taken in pieces that
// straddle the buffer's boundary, larger than the buffer, and exactly on it: each
// file comes whole and alone.
TEST_F(ReadBufferTest, ReusedChunksHoldExactlyEachFile) {
  constexpr std::size_t kCapacity = 1000;
  const std::size_t sizes[] = {0, 1, 4097, 999, 1000, 1001, 3 * kCapacity + 5, 10, 0};
  const std::size_t pieces[] = {1, 465, 798, 1000, 1500};
  TFileChunks chunks(kCapacity);
  unsigned seed = 1;
  for (const std::size_t size : sizes)
    for (const std::size_t piece : pieces) {
      const std::string bytes = Pattern(size, seed++);
      const fs::path p = Write("f" + std::to_string(seed) + ".tpf", bytes);
      ASSERT_TRUE(chunks.Open(p)) << size;
      EXPECT_TRUE(chunks.Peek(piece) == std::string_view(bytes).substr(0, piece)) << size << " " << piece;
      EXPECT_TRUE(TakeAll(chunks, piece) == bytes) << size << " " << piece;
      EXPECT_FALSE(chunks.Failed());
    }
}

TEST_F(ReadBufferTest, MissingFileGivesNothing) {
  TFileChunks chunks(64);
  ASSERT_TRUE(chunks.Open(Write("a.tpf", "A222abc")));
  EXPECT_FALSE(chunks.Open(dir_ / "missing.tpf"));
  EXPECT_TRUE(chunks.Take(4).empty());
  EXPECT_EQ(chunks.Error(), ENOENT);
  // Only a regular file is opened: a directory or a FIFO is refused, not waited on.
  EXPECT_FALSE(chunks.Open(dir_));
  EXPECT_EQ(chunks.Error(), ENOTSUP);
  const fs::path fifo = dir_ / "fifo.tpf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(chunks.Open(fifo));
  EXPECT_EQ(chunks.Error(), ENOTSUP);
  EXPECT_TRUE(chunks.Take(4).empty());
}

// Records taken straight into place, after pieces taken through the buffer and in runs
// of every length: they hold the file's bytes in order, whole records only, and
// nothing comes after a short run.
TEST_F(ReadBufferTest, RecordsTakenIntoPlaceFollowWhatTheBufferHeld) {
  constexpr std::size_t kCapacity = 1000, kRec = 465;
  const std::size_t sizes[] = {0, 4, 4 + kRec, 4 + 3 * kRec, 5000, 3 * kCapacity + 17};
  const std::size_t before[] = {0, 4, 999, 1000};
  const std::size_t runs[] = {1, 2, 5, 64};
  TFileChunks chunks(kCapacity);
  unsigned seed = 1;
  for (const std::size_t size : sizes)
    for (const std::size_t taken : before)
      for (const std::size_t run : runs) {
        SCOPED_TRACE(std::to_string(size) + " " + std::to_string(taken) + " " + std::to_string(run));
        const std::string bytes = Pattern(size, seed++);
        ASSERT_TRUE(chunks.Open(Write("r" + std::to_string(seed) + ".tpf", bytes)));
        const std::string head(chunks.Take(taken));
        EXPECT_TRUE(head == bytes.substr(0, taken));
        std::vector<char> place(run * kRec);
        std::string rest;
        for (std::size_t n = run; n == run;) {
          n = chunks.TakeInto(place.data(), run, kRec);
          ASSERT_LE(n, run);
          rest.append(place.data(), n * kRec);
        }
        const std::string tail = bytes.substr(head.size());
        EXPECT_TRUE(rest == tail.substr(0, tail.size() / kRec * kRec));
        EXPECT_TRUE(chunks.Take(1).empty());
        EXPECT_FALSE(chunks.Failed());
      }
}

// A head read alone, at the start or after bytes already held, then records straight
// into place: the same bytes in order as the plain walk gives them.
TEST_F(ReadBufferTest, AHeadReadAloneIsFollowedByTheRecordsInPlace) {
  constexpr std::size_t kCapacity = 1000, kRec = 465;
  const std::size_t sizes[] = {0, 2, 4, 4 + kRec, 5000, 3 * kCapacity + 17};
  TFileChunks chunks(kCapacity);
  unsigned seed = 100;
  for (const std::size_t size : sizes)
    for (const std::size_t before : {0, 1}) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(before));
      const std::string bytes = Pattern(size, seed++);
      ASSERT_TRUE(chunks.Open(Write("h" + std::to_string(seed) + ".tpf", bytes)));
      std::string head(chunks.Take(before));
      head += chunks.TakeHead(4 - before);
      EXPECT_TRUE(head == bytes.substr(0, 4));
      std::vector<char> place(3 * kRec);
      std::string rest;
      for (std::size_t n = 3; n == 3;) {
        n = chunks.TakeInto(place.data(), 3, kRec);
        rest.append(place.data(), n * kRec);
      }
      const std::string tail = bytes.substr(head.size());
      EXPECT_TRUE(rest == tail.substr(0, tail.size() / kRec * kRec));
      EXPECT_FALSE(chunks.Failed());
    }
}

// A file handed over open goes on from where its descriptor stands, with the size it
// was opened with; one larger than memory is refused and its descriptor closed.
TEST_F(ReadBufferTest, AFileHandedOverOpenGoesOnWhereItStands) {
  const std::string bytes = Pattern(3000, 7);
  const fs::path p = Write("open.tpf", bytes);
  TFileChunks chunks(256);
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  char sig[4];
  ASSERT_EQ(::read(fd, sig, 4), 4);
  ASSERT_TRUE(chunks.Open(fd, bytes.size()));
  EXPECT_EQ(chunks.Size(), bytes.size());
  EXPECT_TRUE(TakeAll(chunks, 100) == bytes.substr(4));
  chunks.Close();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed with the reader

  fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SetMemoryReadLimit(2000);
  EXPECT_FALSE(chunks.Open(fd, bytes.size()));
  SetMemoryReadLimit(0);
  EXPECT_EQ(chunks.Error(), EFBIG);
  EXPECT_TRUE(chunks.Take(4).empty());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

// A directory listed once answers every look-up as the file system does when asked
// each time: the exact name when it is there, else the first equal up to letter case,
// a link only when it leads somewhere, and an entry even for a link to nothing.
TEST_F(ReadBufferTest, AListedDirectoryFindsWhatTheFileSystemFinds) {
  enum TKind { File, Folder, Fifo, LinkToFile, LinkToNothing };
  // Every spelling of the name in letter cases, the name itself as kind, the others as others.
  const auto EveryCaseOf = [](const std::string& name, TKind kind, TKind others) {
    std::vector<std::pair<std::string, TKind>> entries;
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::isalpha(static_cast<unsigned char>(name[i]))) letters.push_back(i);
    for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
      std::string spelt = name;
      for (std::size_t b = 0; b < letters.size(); ++b)
        if (mask & (1u << b))
          spelt[letters[b]] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelt[letters[b]])));
      entries.emplace_back(spelt, mask == 0 ? kind : others);
    }
    return entries;
  };
  struct TCase {
    const char* What;
    std::vector<std::pair<std::string, TKind>> Entries;
  } cases[] = {
      {"empty", {}},
      {"exact", {{"p01.tpf", File}}},
      {"other case", {{"P01.TPF", File}}},
      {"two other cases", {{"P01.tpf", File}, {"p01.TPF", File}, {"VB.TPF", File}}},
      {"exact link to nothing beside another case", {{"p01.tpf", LinkToNothing}, {"P01.TPF", File}}},
      // The system's order decides which comes first; among all of them, mostly not the link.
      {"exact link to nothing beside every other case", EveryCaseOf("p01.tpf", LinkToNothing, File)},
      {"link to nothing alone", {{"p01.tpf", LinkToNothing}}},
      {"link to a file", {{"p01.tpf", LinkToFile}, {"vb.tpf", LinkToFile}}},
      {"folder and FIFO", {{"p01.tpf", Folder}, {"Vb.Tpf", Fifo}}},
      {"near names", {{"p01.tpf.bak", File}, {"xp01.tpf", File}, {".p01.tpf.new", File}, {"p01.tp", File}}},
  };
  const std::vector<std::string> asked = {"p01.tpf", "vb.tpf", "empshops.dat"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path d = dir_ / "case";
    fs::remove_all(d);
    fs::create_directories(d);
    Write("target", "x");
    for (const auto& [name, kind] : c.Entries) {
      const fs::path p = d / name;
      if (kind == File) Write("case/" + name, "A222");
      if (kind == Folder) fs::create_directory(p);
      if (kind == Fifo) {
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
      }
      if (kind == LinkToFile) fs::create_symlink(dir_ / "target", p);
      if (kind == LinkToNothing) fs::create_symlink(dir_ / "nothing", p);
    }
    TDirNames listed(d), unlisted(d);
    ASSERT_TRUE(listed.List());
    EXPECT_EQ(listed.Names().size(), c.Entries.size());
    for (const std::string& name : asked) {
      const fs::path found = FindFileNoCase(d, name);
      std::error_code ec;
      const bool there = fs::exists(fs::symlink_status(found, ec));
      for (const TDirNames* names : {&listed, &unlisted}) {
        SCOPED_TRACE(name + (names->Listed() ? " listed" : " not listed"));
        EXPECT_EQ(FindFileNoCase(*names, name), found);
        EXPECT_EQ(names->Entry(name), there ? std::optional<fs::path>(found) : std::nullopt);
      }
    }
  }
  // A directory that cannot be listed answers as the plain look-up does.
  TDirNames missing(dir_ / "missing");
  EXPECT_FALSE(missing.List());
  EXPECT_EQ(FindFileNoCase(missing, "p01.tpf"), dir_ / "missing" / "p01.tpf");
  EXPECT_FALSE(missing.Entry("p01.tpf"));
}

// A file that grows past memory while it is read stops there, as a whole-file read
// does, taken through the buffer or straight into place.
TEST_F(ReadBufferTest, AFileGrowingPastTheMemoryBoundFails) {
  for (const bool into_place : {false, true}) {
    SCOPED_TRACE(into_place);
    const fs::path p = Write("grows.tpf", Pattern(1000, 3));
    SetMemoryReadLimit(2000);
    TFileChunks chunks(256);
    ASSERT_TRUE(chunks.Open(p));
    std::ofstream(p, std::ios::binary | std::ios::app) << Pattern(1500, 4);
    std::size_t taken = 0;
    if (into_place) {
      std::vector<char> place(10 * 100);
      for (std::size_t n = 10; n == 10; taken += n * 100) n = chunks.TakeInto(place.data(), 10, 100);
    } else {
      taken = TakeAll(chunks, 100).size();
    }
    EXPECT_LT(taken, 2500u);
    EXPECT_EQ(chunks.Error(), EFBIG);
    SetMemoryReadLimit(0);
  }
}

// A file that reports no size (a pipe-like special file) is still read to its end.
TEST_F(ReadBufferTest, FileWithoutSizeIsReadToTheEnd) {
  if (!fs::exists("/proc/self/status")) GTEST_SKIP() << "no /proc";
  TFileChunks chunks(128);
  ASSERT_TRUE(chunks.Open("/proc/self/status"));
  EXPECT_NE(TakeAll(chunks, 50).find("Name:"), std::string::npos);
}

TEST(LargeBlockTest, BlocksAreAlignedAndWritable) {
  for (const std::size_t bytes : {std::size_t{1}, kLargeBlockAlign, kLargeBlockAlign + 1}) {
    void* p = MapLargeBlock(bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kLargeBlockAlign, 0u);
    std::memset(p, 0x5A, LargeBlockSize(bytes));
    UnmapLargeBlock(p, bytes);
  }
  EXPECT_EQ(LargeBlockSize(kLargeBlockAlign + 1), 2 * kLargeBlockAlign);
}

struct TLive {
  unsigned char* p;
  unsigned char tag;
};

void ExpectApartAndIntact(std::vector<TLive> live, std::size_t size, std::size_t align = alignof(std::max_align_t)) {
  std::sort(live.begin(), live.end(), [](const TLive& a, const TLive& b) { return a.p < b.p; });
  for (std::size_t i = 0; i < live.size(); ++i) {
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(live[i].p) % align, 0u);
    if (i + 1 < live.size()) {
      ASSERT_GE(static_cast<std::size_t>(live[i + 1].p - live[i].p), size);
    }
    for (std::size_t k = 0; k < size; ++k) ASSERT_EQ(live[i].p[k], live[i].tag) << i << " " << k;
  }
}

// Objects over several blocks, freed in a scattered order and taken again: every live
// object is apart from every other, aligned, and keeps what was written into it.
TEST(ObjectPoolTest, LiveObjectsStayApartThroughFreesAndReuse) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{40}, std::size_t{544}, std::size_t{5000}}) {
    TObjectPool pool(size);
    ASSERT_GE(pool.ObjectSize(), size);
    const std::size_t count = 3 * kLargeBlockAlign / pool.ObjectSize() + 7;
    std::vector<TLive> live;
    unsigned char tag = 0;
    auto take = [&] {
      auto* p = static_cast<unsigned char*>(pool.Allocate());
      ++tag;
      std::memset(p, tag, size);
      live.push_back({p, tag});
    };
    for (std::size_t i = 0; i < count; ++i) take();
    std::mt19937 gen(static_cast<unsigned>(size));
    for (int round = 0; round < 3; ++round) {
      std::shuffle(live.begin(), live.end(), gen);
      const std::size_t keep = live.size() / 3;
      for (std::size_t i = keep; i < live.size(); ++i) pool.Free(live[i].p);
      live.resize(keep);
      ExpectApartAndIntact(live, size);
      for (std::size_t i = 0; i < count / 2; ++i) take();
      ExpectApartAndIntact(live, size);
    }
    for (const TLive& l : live) pool.Free(l.p);
    // Emptied blocks went back; the pool still hands out objects.
    void* p = pool.Allocate();
    EXPECT_NE(p, nullptr);
    pool.Free(p);
  }
}

// Packed objects handed out in runs and one by one, freed one by one
// in a scattered order and taken again: a run lies in one piece, no wider than asked,
// and every live object stays apart from the others with what was written into it;
// once all are freed the blocks go back.
TEST(ObjectPoolTest, RunsOfPackedObjectsLieTogetherAndGoBackOneByOne) {
  TObjectPool pool(465, 1);
  ASSERT_EQ(pool.ObjectSize(), 465u);
  std::vector<TLive> live;
  unsigned char tag = 0;
  auto keep = [&](unsigned char* p) {
    std::memset(p, ++tag, 465);
    live.push_back({p, tag});
  };
  std::mt19937 gen(465);
  for (int round = 0; round < 4; ++round) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{2048}, std::size_t{5000}}) {
      std::size_t got = 0;
      auto* run = static_cast<unsigned char*>(pool.AllocateRun(n, got));
      ASSERT_GE(got, 1u);
      ASSERT_LE(got, n);
      for (std::size_t k = 0; k < got; ++k) keep(run + k * 465);
      keep(static_cast<unsigned char*>(pool.Allocate()));
    }
    ExpectApartAndIntact(live, 465, 1);
    std::shuffle(live.begin(), live.end(), gen);
    for (std::size_t i = live.size() / 2; i < live.size(); ++i) pool.Free(live[i].p);
    live.resize(live.size() / 2);
    ExpectApartAndIntact(live, 465, 1);
  }
  for (const TLive& l : live) pool.Free(l.p);
  EXPECT_EQ(pool.KeptBlocks(), 0u);
}

// Blocks emptied while they are to be kept go to the next objects, which keep what is
// written into them; otherwise, and on a trim, they go back to the system.
TEST(ObjectPoolTest, EmptiedBlocksAreKeptOnlyWhenAskedAndUntilTrimmed) {
  TObjectPool pool(4000);
  const std::size_t count = 3 * kLargeBlockAlign / pool.ObjectSize();
  std::vector<void*> objects;
  auto fill = [&] {
    for (std::size_t i = 0; i < count; ++i) objects.push_back(pool.Allocate());
  };
  auto free_all = [&] {
    for (void* p : objects) pool.Free(p);
    objects.clear();
  };
  fill();
  free_all();
  EXPECT_EQ(pool.KeptBlocks(), 0u);
  fill();
  {
    const TKeepEmptiedBlocks keep;
    free_all();
  }
  const std::size_t kept = pool.KeptBlocks();
  EXPECT_GE(kept, 2u);  // the one block left open is not among them
  std::vector<TLive> live;
  for (std::size_t i = 0; i < count; ++i) {
    auto* p = static_cast<unsigned char*>(pool.Allocate());
    const auto tag = static_cast<unsigned char>(i * 7 + 1);
    std::memset(p, tag, 4000);
    live.push_back({p, tag});
  }
  EXPECT_EQ(pool.KeptBlocks(), 0u);  // all taken again
  ExpectApartAndIntact(live, 4000);
  {
    const TKeepEmptiedBlocks keep;
    for (const TLive& l : live) pool.Free(l.p);
  }
  EXPECT_EQ(pool.KeptBlocks(), kept);
  TrimObjectPools();
  EXPECT_EQ(pool.KeptBlocks(), 0u);
}

// The block left open when its last object goes hands its objects out again from its
// start, one after another, whatever order they were given back in.
TEST(ObjectPoolTest, AnEmptiedOpenBlockStartsAfresh) {
  for (const std::size_t align : {std::size_t{1}, alignof(std::max_align_t)}) {
    TObjectPool pool(96, align);
    std::vector<void*> first(1000);
    for (void*& p : first) p = pool.Allocate();
    std::vector<void*> scattered = first;
    std::shuffle(scattered.begin(), scattered.end(), std::mt19937(96));
    for (void* p : scattered) pool.Free(p);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(pool.Allocate(), first[i]) << i;
    for (void* p : first) pool.Free(p);
  }
}

// Threads taking and giving back objects of one pool at once.
TEST(ObjectPoolTest, ThreadsShareOnePool) {
  TObjectPool pool(64);
  std::vector<std::thread> threads;
  std::vector<std::deque<TLive>> kept(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const auto tag = static_cast<unsigned char>(t + 1);
      std::deque<TLive>& mine = kept[static_cast<std::size_t>(t)];
      for (int i = 0; i < 20000; ++i) {
        auto* p = static_cast<unsigned char*>(pool.Allocate());
        std::memset(p, tag, 64);
        mine.push_back({p, tag});
        if (i % 3 == 0) {
          pool.Free(mine.front().p);
          mine.pop_front();
        }
      }
    });
  for (auto& th : threads) th.join();
  std::vector<TLive> all;
  for (const auto& v : kept) all.insert(all.end(), v.begin(), v.end());
  ExpectApartAndIntact(all, 64);
  for (const TLive& l : all) pool.Free(l.p);
}

}  // namespace
}  // namespace tarnel
