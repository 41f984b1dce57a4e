#include "engine/normalize/source_stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/settings.h"
#include "engine/normalize/lexer.h"
#include "engine/normalize/read_ahead.h"
#include "tests/test_support.h"

namespace {

class FileReadingTest : public ::testing::Test {
 protected:
  // A file of exactly `size` bytes of distinct C lines.
  std::string makeFile(const std::string& name, size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i)
      text += "int v" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
    text.resize(size);
    std::ofstream(root + name, std::ios::binary) << text;
    return root + name;
  }

  testing_support::TempDir dir;
  const std::string root = dir.path();
};

}  // namespace

// The reader keeps one stream per thread and takes a short read at the size the file had as its
// end: every file must still be read whole, whatever came before it in the same stream, for sizes
// on either side of the buffer's.
TEST_F(FileReadingTest, ReusedStreamReadsEveryFileWhole) {
  constexpr size_t kBuffer = SourceStream::kBufferSize;
  const size_t sizes[] = {3 * kBuffer + 5, 1,  kBuffer - 1,    kBuffer, kBuffer + 1, 0,
                          2 * kBuffer,     17, kBuffer * 2 - 1};
  Settings settings;
  settings.matchLines = 2;
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string path = makeFile("f" + std::to_string(size) + ".c", size);
    const LexedFile read = lexFile(settings, path, kLangCpp);
    ASSERT_NE(read.buffer, nullptr);
    SourceStream fresh;
    ASSERT_TRUE(fresh.open(path));
    RingBuffer direct(settings, -1);
    ASSERT_EQ(normalizeFile(settings, kLangCpp, direct, fresh), 0);
    EXPECT_EQ(fresh.position(), static_cast<int64_t>(size));
    EXPECT_EQ(read.buffer->fileCrc, direct.fileCrc);
    EXPECT_EQ(read.buffer->fileCrc2, direct.fileCrc2);
    EXPECT_EQ(read.buffer->lastLineNo, direct.lastLineNo);
    EXPECT_EQ(read.buffer->windows.size(), direct.windows.size());
  }
}

// Bytes in memory read as a file of those bytes: the same pieces, the same looks ahead and rewinds,
// so the same lines and windows, on either side of the buffer's size and with a marked region
// past the first piece (the lexer looks for the marker word, then rewinds).
TEST_F(FileReadingTest, BytesReadAsTheirFile) {
  constexpr size_t kBuffer = SourceStream::kBufferSize;
  const std::string marked = "// fragmatch:off\nint hidden = 1;\n// fragmatch:on\n";
  Settings settings;
  settings.matchLines = 2;
  for (size_t size : {size_t{0}, size_t{1}, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 5}) {
    for (bool withMarker : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (withMarker ? " marked" : ""));
      const std::string path = makeFile("f.c", size);
      std::string bytes;
      std::getline(std::ifstream(path, std::ios::binary), bytes, '\0');
      if (withMarker) {
        bytes += marked + "int after = 2;\n";
        std::ofstream(path, std::ios::binary) << bytes;
      }

      SourceStream file, memory;
      ASSERT_TRUE(file.open(path));
      memory.openBytes(bytes);
      EXPECT_TRUE(memory.isOpen());
      EXPECT_EQ(memory.holds("fragmatch:o", 11), file.holds("fragmatch:o", 11));
      for (;;) {
        const SourceStream::Span a = file.fill(), b = memory.fill();
        ASSERT_EQ(std::string(a.next, a.end), std::string(b.next, b.end));
        EXPECT_EQ(file.position(), memory.position());
        if (a.next == a.end)
          break;
      }
      ASSERT_TRUE(memory.rewind());
      EXPECT_EQ(memory.get(), bytes.empty() ? SourceStream::kEnd : bytes[0]);

      RingBuffer fromFile(settings, 0), fromBytes(settings, 0);
      ASSERT_TRUE(file.open(path));
      ASSERT_EQ(normalizeFile(settings, kLangCpp, fromFile, file), 0);
      ASSERT_EQ(normalizeBytes(settings, kLangCpp, fromBytes, bytes), 0);
      EXPECT_EQ(fromBytes.fileCrc, fromFile.fileCrc);
      EXPECT_EQ(fromBytes.fileCrc2, fromFile.fileCrc2);
      EXPECT_EQ(fromBytes.lastLineNo, fromFile.lastLineNo);
      ASSERT_EQ(fromBytes.windows.size(), fromFile.windows.size());
      for (size_t i = 0; i < fromFile.windows.size(); ++i) {
        EXPECT_EQ(fromBytes.windows[i].key, fromFile.windows[i].key);
        EXPECT_EQ(fromBytes.windows[i].lineNo, fromFile.windows[i].lineNo);
        EXPECT_EQ(fromBytes.windows[i].filePos, fromFile.windows[i].filePos);
      }
    }
  }
}

// Bytes written after the file was opened, before it is read, are read too: the size taken at the
// open bounds nothing.
TEST_F(FileReadingTest, FileThatGrewAfterOpeningIsReadToItsEnd) {
  const std::string path = makeFile("grows.c", 10);
  SourceStream s;
  ASSERT_TRUE(s.open(path));
  std::ofstream(path, std::ios::binary | std::ios::app) << "0123456789";
  std::string got;
  for (int c = s.get(); c != SourceStream::kEnd; c = s.get())
    got += static_cast<char>(c);
  EXPECT_EQ(got.size(), 20u);
  EXPECT_EQ(got.substr(10), "0123456789");
}
