// The host's text-mode reading that the command script and "xtype" use.
#include "host/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each test writes exact bytes to a scratch file, reads them back through TextFile and compares
// the results; TearDown deletes the file.
class TextFileTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path_.c_str()); }
    TextFile* open_with(const std::string& bytes) {
        // Binary mode, so the CR, LF and 0x1A bytes reach the file exactly as the test gives them.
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
        // A reader that never reported the end would loop for ever; after 50 reads the comparison
        // fails instead.
        for (int guard = 0; guard < 50; ++guard) {
            bool got = text_file_read_line(file, buffer.data(), size);
            // The buffer is appended even when nothing was read. It starts zero-filled, so an
            // empty file shows as "(none)|end".
            lines.push_back(std::string(got ? "" : "(none)") + buffer.data() +
                            (text_file_at_end(file) ? "|end" : ""));
            if (text_file_at_end(file)) break;
        }
        text_file_close(file);
        return lines;
    }
    // The process id keeps test processes running in the same directory from sharing a file.
    std::string path_ = "text_file_test_" + std::to_string(getpid()) + ".txt";
};

TEST_F(TextFileTest, CrLfIsOneLineEndAndALoneCrIsData) {
    std::vector<std::string> expected = {"one\n", "two\rthree\n|end"};
    EXPECT_EQ(lines_of("one\r\ntwo\rthree\r\n", 126), expected);
}

TEST_F(TextFileTest, EndOfFileAfterALastLineWithoutLineEnd) {
    std::vector<std::string> expected = {"a\n", "b|end"};
    EXPECT_EQ(lines_of("a\nb", 126), expected);
}

TEST_F(TextFileTest, EndOfFileByteEndsTheFile) {
    // The "c" after the 0x1A byte must not appear. The literal is split before it because "c" is a
    // hex digit and would otherwise join the escape.
    std::vector<std::string> expected = {"a\n", "b|end"};
    // clang-format off
    EXPECT_EQ(lines_of("a\r\nb\x1A" "c\r\n", 126), expected);
    // clang-format on
    std::vector<std::string> at_line_start = {"a\n|end"};
    EXPECT_EQ(lines_of("a\n\x1A", 126), at_line_start);
    // A CR followed by 0x1A has no LF to pair with, so it stays in the line as data.
    std::vector<std::string> after_cr = {"a\r|end"};
    EXPECT_EQ(lines_of("a\r\x1A", 126), after_cr);
}

// A line end that is the last thing in the file is the file's end: no empty
// line follows it.
TEST_F(TextFileTest, ALineEndAtTheEndIsTheEnd) {
    std::vector<std::string> expected = {"a\n", "\n|end"};
    EXPECT_EQ(lines_of("a\n\n", 126), expected);
    std::vector<std::string> only = {"\n|end"};
    EXPECT_EQ(lines_of("\r\n", 126), only);
    std::vector<std::string> empty = {"(none)|end"};
    EXPECT_EQ(lines_of("", 126), empty);
}

TEST_F(TextFileTest, LongLinesAreSplitAtTheBufferSize) {
    // A buffer of 126 holds 125 characters and the terminating zero, so 130 x's split into 125 and
    // 5, the line end going with the second part.
    std::string line(130, 'x');
    std::vector<std::string> expected = {std::string(125, 'x'), "xxxxx\n|end"};
    EXPECT_EQ(lines_of(line + "\n", 126), expected);
}

TEST_F(TextFileTest, SkipLineDropsTheRestOfTheLine) {
    TextFile* file = open_with(std::string(130, 'x') + "\r\nnext\n");
    std::vector<char> buffer(126);
    ASSERT_TRUE(text_file_read_line(file, buffer.data(), buffer.size()));
    EXPECT_EQ(text_file_skip_line(file), 5u);  // the line end is not counted
    EXPECT_FALSE(text_file_at_end(file));
    ASSERT_TRUE(text_file_read_line(file, buffer.data(), buffer.size()));
    EXPECT_STREQ(buffer.data(), "next\n");
    EXPECT_TRUE(text_file_at_end(file));
    // At the end of the file there is nothing to drop, and the count is 0.
    EXPECT_EQ(text_file_skip_line(file), 0u);
    text_file_close(file);

    file = open_with(std::string(128, 'y'));  // no line end at all
    ASSERT_TRUE(text_file_read_line(file, buffer.data(), buffer.size()));
    // 128 bytes less the 125 already read leaves 3; the skip stops at the end of the file when no
    // line end comes.
    EXPECT_EQ(text_file_skip_line(file), 3u);
    EXPECT_TRUE(text_file_at_end(file));
    text_file_close(file);
}

TEST_F(TextFileTest, BytesOneByOne) {
    const char bytes_in_file[] = "a\r\n\r\x00\xFF\x1Az";
    // The size is passed explicitly because of the zero byte inside; the 1 subtracted is the
    // literal's own terminator.
    TextFile* file = open_with(std::string(bytes_in_file, sizeof bytes_in_file - 1));
    std::vector<int> bytes;
    // Bytes come back as 0 to 255 and the end as a negative value, so 0xFF is not mistaken for the
    // end.
    for (int c = text_file_get(file); c >= 0; c = text_file_get(file)) bytes.push_back(c);
    text_file_close(file);
    // CR LF gives one '\n', the lone CR is kept, and 0x1A ends the file, so neither it nor "z" is
    // returned.
    std::vector<int> expected = {'a', '\n', '\r', 0x00, 0xFF};
    EXPECT_EQ(bytes, expected);
}

// Only regular files open, and none of the others blocks the open: a FIFO
// without a writer would otherwise wait for ever.
TEST(TextFile, OnlyRegularFilesOpen) {
    std::string dir = "text_file_test_dir_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        TextFileError error;
    };
    // A directory has an error of its own; a FIFO and a character device share not_regular.
    const Case cases[] = {
        {"/nonexistent/dir/file.txt", TextFileError::missing},
        {dir, TextFileError::directory},
        {fifo, TextFileError::not_regular},
        {"/dev/null", TextFileError::not_regular},
    };
    for (const Case& c : cases) {
        // Reset for each case, so the code compared below was set by this open and not by the one
        // before.
        TextFileError error = TextFileError::none;
        EXPECT_EQ(text_file_open(c.path.c_str(), &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    // The FIFO goes first, since rmdir removes only an empty directory.
    unlink(fifo.c_str());
    rmdir(dir.c_str());
}

}  // namespace
