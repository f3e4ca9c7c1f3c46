// The host's text-mode reading that the command script and "xtype" use.
#include "host/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks how text-mode reading turns raw bytes into lines and single characters. Each fixture test
// writes its bytes to a scratch file, reopens it through text_file_open, and compares what comes
// back with a literal list. TearDown removes the file, after the test has closed its handle.
class TextFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    TextFile* open_with(const std::string& bytes) {
        std::FILE* stream = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::fclose(stream);
        return text_file_open(path_.c_str());
    }
    // Every line as read, with the end-of-file flag after each read.
    std::vector<std::string> lines_of(const std::string& bytes, size_t size) {
        TextFile* file = open_with(bytes);
        std::vector<std::string> lines;
        std::vector<char> buffer(size);
        // The cap of 50 reads turns a reader that never reports the end into a failed comparison
        // instead of a hang.
        for (int guard = 0; guard < 50; ++guard) {
            bool got = text_file_read_line(file, buffer.data(), size);
            // "(none)|end" matches only if a read that got nothing also leaves an empty string in
            // the buffer.
            lines.push_back(std::string(got ? "" : "(none)") + buffer.data() + (text_file_at_end(file) ? "|end" : ""));
            if (text_file_at_end(file)) break;
        }
        text_file_close(file);
        return lines;
    }
    std::string path_ = "text_file_test_" + std::to_string(getpid()) + ".txt";
};

TEST_F(TextFileTest, CrLfIsOneLineEndAndALoneCrIsData) {
    std::vector<std::string> expected = {"one\n", "two\rthree\n", "(none)|end"};
    EXPECT_EQ(lines_of("one\r\ntwo\rthree\r\n", 126), expected);
}

TEST_F(TextFileTest, EndOfFileAfterALastLineWithoutLineEnd) {
    std::vector<std::string> expected = {"a\n", "b|end"};
    EXPECT_EQ(lines_of("a\nb", 126), expected);
}

TEST_F(TextFileTest, EndOfFileByteEndsTheFile) {
    std::vector<std::string> expected = {"a\n", "b|end"};
    EXPECT_EQ(lines_of("a\r\nb\x1A" "c\r\n", 126), expected);
    std::vector<std::string> at_line_start = {"a\n", "(none)|end"};
    EXPECT_EQ(lines_of("a\n\x1A", 126), at_line_start);
    // The CR is followed by 0x1A, not LF, so it stays data, and the same read already reports the
    // end.
    std::vector<std::string> after_cr = {"a\r|end"};
    EXPECT_EQ(lines_of("a\r\x1A", 126), after_cr);
}

TEST_F(TextFileTest, LongLinesAreSplitAtTheBufferSize) {
    std::string line(130, 'x');
    // A size of 126 leaves room for 125 characters and the NUL, so 130 x's split into 125 and 5.
    std::vector<std::string> expected = {std::string(125, 'x'), "xxxxx\n", "(none)|end"};
    EXPECT_EQ(lines_of(line + "\n", 126), expected);
}

TEST_F(TextFileTest, BytesOneByOne) {
    const char bytes_in_file[] = "a\r\n\r\x00\xFF\x1Az";
    // The explicit length keeps the embedded 0x00 and drops only the literal's own NUL.
    TextFile* file = open_with(std::string(bytes_in_file, sizeof bytes_in_file - 1));
    std::vector<int> bytes;
    // 0xFF must arrive as 255; as a negative value it would end this loop early.
    for (int c = text_file_get(file); c >= 0; c = text_file_get(file)) bytes.push_back(c);
    text_file_close(file);
    std::vector<int> expected = {'a', '\n', '\r', 0x00, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST(TextFile, MissingFileDoesNotOpen) { EXPECT_EQ(text_file_open("/nonexistent/dir/file.txt"), nullptr); }

}  // namespace
